function nextImage(){
  var inst=$.magnificPopup.instance;
  if(inst&&inst.isOpen){inst.next();return;}
  if(!thumbs.length)return;
  currentIndex=(currentIndex+1)%thumbs.length;
  openByIndex(currentIndex);
}
function openByIndex(i){
  if(!(i>=0&&i<thumbs.length))return;
  openGallery(allViewerItems(),i);
}
(function(){
  var gallery=document.querySelector('.gallery');
  if(gallery)gallery.addEventListener('click',function(e){
    if(navBusy)return;
    var thumb=e.target.closest('.thumb');
    if(!thumb)return;
    openByIndex(parseInt(thumb.getAttribute('data-index'),10));
  });
  var table=document.querySelector('.file-list');
  if(table)table.addEventListener('click',function(e){
    if(navBusy)return;
    var link=e.target.closest('.file-link');
    if(!link)return;
    e.preventDefault();
    openByIndex(parseInt(link.getAttribute('data-index'),10));
  });
})();
