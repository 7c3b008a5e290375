function fillSlots(page){
  // The manifest's and tableManifest's fields: engine/page/page_records.h.
  var start=(page-1)*perPage;
  var end=Math.min(start+perPage,manifest.length);
  var shown=end-start;
  fillThumbs(page);
  var rows=document.getElementsByClassName('page-row');
  for(var j=0;j<rows.length;j++){
    var row=rows[j];
    if(j<shown){
      var r=tableManifest[start+j];
      row.style.display='table-row';
      row.cells[0].textContent=String(r.i+1);
      var dir=row.querySelector('.dir-path');
      dir.textContent=r.d||ownFolderLabel;
      dir.setAttribute('data-relpath',r.r);
      dir.title=r.t;
      var file=row.querySelector('.file-link');
      file.textContent=r.n;
      file.setAttribute('data-index',r.i);
    }else{
      row.style.display='none';
    }
  }
  renderPageNumbers(page);
}
function swapPage(p){if(!(p>=1&&p<=totalPages))return;fillSlots(p);window.currentPage=p;renderPageNumbers(p);document.title=appTitle+' - '+htmlPaginationPage+' '+p+' '+htmlPaginationOf+' '+totalPages;}
