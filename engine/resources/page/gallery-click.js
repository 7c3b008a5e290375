document.getElementById('gallery-container').addEventListener('click',function(e){
  if(navBusy)return;
  var slot=e.target.closest('.thumb-slot');
  if(!slot)return;
  var index=slot.getAttribute('data-index');
  if(index===null||index==='')return;
  openByIndex(parseInt(index,10));
});
