function nextImage(){
  var inst=$.magnificPopup.instance;
  if(inst&&inst.isOpen){inst.next();return;}
  if(!manifest.length)return;
  currentIndex=(currentIndex+1)%manifest.length;
  openByIndex(currentIndex);
}
function openByIndex(i){
  if(!(i>=0&&i<manifest.length))return;
  openGallery(allViewerItems(),i);
}
