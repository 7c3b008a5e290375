// The unpaged gallery's video cells (page_records.h), filled right after
// the gallery, as its pictures start loading while the rest is read.
(function(){
  var cells=document.querySelectorAll('.gallery .thumb-video');
  for(var k=0;k<cells.length;k++){
    var cell=cells[k];
    var length=cell.getAttribute('data-length');
    fillVideoCell(cell,cell.getAttribute('src'),cell.getAttribute('data-poster')||'',length===null?-1:parseInt(length,10));
  }
})();
