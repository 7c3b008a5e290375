window.currentPage=1;window.showPage=swapPage;swapPage(placeAtStart.page||1);
