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
  // A focused button is pressed by Space, as by Enter.
  if(t&&t.nodeType===1&&t.tagName==='BUTTON')return;
  e.preventDefault();
  e.stopPropagation();
  // A held key (the one that opened the viewer, say) toggles the show once.
  if(e.repeat)return;
  toggleSlideshow(slideshowBtn||document.querySelector('.mfp-btn-slideshow'));
},true);
