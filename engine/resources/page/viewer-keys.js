var navBusy=false;
document.addEventListener('keydown',function(e){
  if(navBusy&&(e.key==='ArrowLeft'||e.key==='ArrowRight')){
    e.preventDefault();
    e.stopPropagation();
  }
},true);
document.addEventListener('keydown',function(e){
  if(!(e.code==='Space'||e.key===' '||e.key==='Spacebar'))return;
  var t=e.target;
  if(t&&t.nodeType===1){
    var tag=t.tagName;
    if(tag==='INPUT'||tag==='TEXTAREA'||tag==='SELECT'||t.isContentEditable)return;
  }
  if(!(window.jQuery&&$.magnificPopup&&$.magnificPopup.instance&&$.magnificPopup.instance.isOpen))return;
  e.preventDefault();
  e.stopPropagation();
  toggleSlideshow(slideshowBtn||document.querySelector('.mfp-btn-slideshow'));
},true);
