(function(){
  var table=document.querySelector('.file-list');
  if(!table)return;
  table.addEventListener('click',function(e){
    var dir=e.target.closest('.dir-path');
    if(!dir)return;
    e.preventDefault();
    copyText(resolveFullPath(dir.getAttribute('data-relpath')||''));
  });
})();
