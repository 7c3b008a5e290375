window.currentPage=1;window.showPage=swapPage;swapPage(1);
