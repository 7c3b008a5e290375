document.getElementById('file-list-tbody').addEventListener('click',function(e){
  if(navBusy)return;
  var link=e.target.closest('.file-link');
  if(link){
    var index=link.getAttribute('data-index');
    if(index!==null&&index!==''){
      e.preventDefault();
      openByIndex(parseInt(index,10));
      return;
    }
  }
  var dir=e.target.closest('.dir-path');
  if(!dir)return;
  e.preventDefault();
  copyText(resolveFullPath(dir.getAttribute('data-relpath')||''));
});
