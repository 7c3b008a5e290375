// The manifest's fields: engine/page/page_records.h.
var slideshowTimer=0;
var slideshowRunning=false;
var currentIndex=0;
var slideshowBtn=null;
function updateSlideshowButton(el){
  if(!el)return;
  el.textContent=slideshowRunning?'||':'>';
  el.title=slideshowRunning?'Stop':'Play';
  // The glyphs alone would be read out as punctuation.
  el.setAttribute('aria-label',el.title);
}
function stopSlideshowTimer(){
  clearInterval(slideshowTimer);
  slideshowTimer=0;
  slideshowRunning=false;
}
function toggleSlideshow(el){
  if(slideshowRunning){
    stopSlideshowTimer();
  }else{
    slideshowTimer=setInterval(nextImage,5000);
    slideshowRunning=true;
  }
  updateSlideshowButton(el);
}
function closeSlideshow(){
  if(slideshowRunning)stopSlideshowTimer();
  updateSlideshowButton(document.querySelector('.mfp-btn-slideshow'));
}
function addSlideshowButton(){
  var wrap=document.querySelector('.mfp-wrap');
  if(wrap){wrap.setAttribute('tabindex','-1');wrap.focus();}
  var btn=document.createElement('button');
  btn.type='button';
  btn.className='mfp-btn-slideshow';
  btn.textContent='>';
  btn.title='Play';
  // In the empty band above the picture, beside the close button: lower
  // down it would cover the bottom of a portrait picture.
  btn.setAttribute('style','position:absolute;top:2px;left:50%;transform:translateX(-50%);z-index:2000;background:rgba(0,0,0,0.7);color:#fff;border:none;padding:8px 16px;border-radius:4px;cursor:pointer;font-size:16px;');
  slideshowBtn=btn;
  btn.addEventListener('click',function(e){e.stopPropagation();toggleSlideshow(btn);});
  var container=document.querySelector('.mfp-container');
  if(container)container.appendChild(btn);
  updateSlideshowButton(btn);
}
// The lightbox gives the focus back to what had it when the viewer opened.
// A viewer a link opened had nothing to give it back to: the focus goes to
// the thumbnail of the picture it showed (or the first one shown, when that
// picture is on another page), not to the page's start. The search, when it
// comes back, takes the focus itself.
var viewerLastShown=-1;
function focusShownThumbnail(k){
  var active=document.activeElement;
  if(active&&active!==document.body&&active.isConnected)return;
  var popup=document.getElementById('search-popup');
  if(popup&&popup.classList.contains('active'))return;
  var gallery=document.querySelector('.gallery');
  if(!gallery)return;
  var thumb=k>=0?gallery.querySelector('.thumb[data-index="'+k+'"]'):null;
  if(!thumb||thumb.style.display==='none')thumb=gallery.querySelector('.thumb:not([style*="display: none"])');
  if(thumb)thumb.focus();
}
// Viewer items are made by a constructor, not as object literals: the
// lightbox deep-copies its options on every open, and jQuery copies only
// plain objects deeply, so a list of 100,000 images is then copied by
// reference instead of object by object.
function ViewerItem(src,title){this.src=src;this.title=title;}
function openGallery(items,startAt){
  if(navBusy||!items||!items.length)return;
  navBusy=true;
  openLightbox(items,{
    type:'image',
    gallery:{enabled:true,arrows:true,navigateByImgClick:true,tPrev:'Prev',tNext:'Next',tCounter:'%curr% / %total%'},
    closeOnContentClick:false,
    mainClass:'mfp-fade',
    allowHTMLInTemplate:false,
    closeMarkup:'<button title="%title%" aria-label="Close" type="button" class="mfp-close">&#215;</button>',
    callbacks:{
      open:function(){
        navBusy=true;
        currentIndex=startAt;
        document.body.classList.add('vtn-lightbox-open');
        var popup=document.getElementById('search-popup');
        if(popup){
          popup.classList.remove('active');
          if(document.activeElement&&popup.contains(document.activeElement))document.activeElement.blur();
        }
        setTimeout(addSlideshowButton,100);
      },
      beforeChange:function(){currentIndex=$.magnificPopup.instance.index;},
      markupParse:function(template,values){
        if(values&&values.img_replaceWith&&values.img_replaceWith[0])values.img_replaceWith[0].alt=String(values.title||'');
      },
      change:function(){placeViewerChanged();},
      imageLoadComplete:function(){navBusy=false;},
      updateStatus:function(data){if(data&&data.status==='error')navBusy=false;},
      close:function(){
        document.body.classList.remove('vtn-lightbox-open');
        closeSlideshow();
        navBusy=false;
        viewerLastShown=placeViewerIndex();
        placeViewerClosed();
      },
      afterClose:function(){focusShownThumbnail(viewerLastShown);}
    }
  },startAt);
}
// One item per image, made on the first open and kept, so that a click
// costs the same at a million images as at ten.
var viewerItems=null;
function allViewerItems(){
  if(!viewerItems){
    viewerItems=new Array(manifest.length);
    for(var k=0;k<manifest.length;k++)viewerItems[k]=new ViewerItem(manifest[k].s,manifest[k].a);
  }
  return viewerItems;
}
// The lightbox deep-copies its options twice per open, and jQuery copies an
// array entry by entry: over half a second at a million images. The list
// is handed to the instance as a property the copy does not see, and as a
// fresh array, because the lightbox writes its parsed items back into it.
function openLightbox(items,options,startAt){
  var inst=$.magnificPopup.instance;
  if(!inst||typeof inst.open!=='function'){
    options.items=items.slice();
    $.magnificPopup.open(options,startAt);
    return;
  }
  Object.defineProperty(options,'items',{value:items.slice(),enumerable:false});
  options.isObj=true;
  options.index=startAt;
  inst.open(options);
}
function openBySearchResults(list,startIdx){
  if(!list||!list.length)return;
  var all=allViewerItems();
  var items=new Array(list.length);
  var startAt=-1;
  for(var k=0;k<list.length;k++){
    var m=list[k];
    items[k]=manifest[m.i]===m?all[m.i]:new ViewerItem(m.s,m.a);
    if(startAt<0&&m.i===startIdx)startAt=k;
  }
  openGallery(items,startAt<0?0:startAt);
}
