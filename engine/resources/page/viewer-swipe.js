// A horizontal swipe in the viewer is sent as the matching arrow key, so it
// takes the arrow keys' path, lock included; a mostly vertical swipe, a
// short one and a pinch are left alone, and so is a pan across a picture
// the reader has zoomed into.
(function(){
  var startX=0,startY=0,tracking=false;
  function viewerOpen(){
    return !!(window.jQuery&&$.magnificPopup&&$.magnificPopup.instance&&$.magnificPopup.instance.isOpen);
  }
  document.addEventListener('touchstart',function(e){
    var zoomed=!!(window.visualViewport&&window.visualViewport.scale>1.01);
    tracking=e.touches.length===1&&!zoomed&&viewerOpen();
    if(tracking){startX=e.touches[0].clientX;startY=e.touches[0].clientY;}
  },{passive:true});
  document.addEventListener('touchmove',function(e){if(e.touches.length>1)tracking=false;},{passive:true});
  document.addEventListener('touchcancel',function(){tracking=false;},{passive:true});
  document.addEventListener('touchend',function(e){
    if(!tracking||!e.changedTouches.length)return;
    tracking=false;
    var dx=e.changedTouches[0].clientX-startX;
    var dy=e.changedTouches[0].clientY-startY;
    if(Math.abs(dx)<40||Math.abs(dx)<1.5*Math.abs(dy)||!viewerOpen())return;
    var left=dx>0;
    var target=document.activeElement||document.body;
    target.dispatchEvent(new KeyboardEvent('keydown',{key:left?'ArrowLeft':'ArrowRight',code:left?'ArrowLeft':'ArrowRight',keyCode:left?37:39,which:left?37:39,bubbles:true,cancelable:true}));
  },{passive:true});
})();
