// The manifest's fields: engine/page/page_records.h (v: a video's length).
// A video's cell in the grid: its poster where the engine made one, else a
// frame the browser draws from the start of the file, with the length and a
// play mark over it. The browser's frame is asked for only when the cell
// comes near the view, so a long page of videos reads the first bytes of
// the few files in sight, not of every file.
function videoLengthText(seconds){
  if(!(seconds>=0)||!isFinite(seconds))return '';
  var s=Math.round(seconds);
  var h=Math.floor(s/3600),m=Math.floor(s/60)%60,r=s%60;
  return (h?h+':'+(m<10?'0':''):'')+m+':'+(r<10?'0':'')+r;
}
var videoFrameWatch=null;
function releaseVideoFrame(cell){
  var frame=cell.querySelector('.thumb-frame');
  if(!frame)return;
  // A player left with its source keeps its file open and its decoder alive.
  if(frame.tagName==='VIDEO'){frame.removeAttribute('src');frame.load();}
  cell.removeChild(frame);
}
function videoCannotBeDrawn(cell){
  releaseVideoFrame(cell);
  cell.classList.add('thumb-video-none');
}
function drawVideoFrame(cell){
  var shown=cell.vtnVideo;
  if(!shown)return;
  releaseVideoFrame(cell);
  var v=document.createElement('video');
  v.className='thumb-frame';
  v.muted=true;
  v.preload='metadata';
  v.playsInline=true;
  v.tabIndex=-1;
  v.disablePictureInPicture=true;
  v.setAttribute('aria-hidden','true');
  v.addEventListener('loadedmetadata',function(){
    if(cell.vtnVideo!==shown)return;
    // A file whose picture this browser cannot decode may still give its
    // length, and would stand as a black box.
    if(!v.videoWidth){videoCannotBeDrawn(cell);return;}
    if(!(shown.length>=0))cell.querySelector('.thumb-length').textContent=videoLengthText(v.duration);
  });
  v.addEventListener('error',function(){if(cell.vtnVideo===shown)videoCannotBeDrawn(cell);});
  v.src=shown.src;
  cell.insertBefore(v,cell.firstChild);
}
function watchVideoFrame(cell){
  if(!window.IntersectionObserver){drawVideoFrame(cell);return;}
  if(!videoFrameWatch){
    videoFrameWatch=new IntersectionObserver(function(entries){
      for(var k=0;k<entries.length;k++){
        if(!entries[k].isIntersecting)continue;
        videoFrameWatch.unobserve(entries[k].target);
        drawVideoFrame(entries[k].target);
      }
    },{rootMargin:'200px'});
  }
  videoFrameWatch.observe(cell);
}
function emptyVideoCell(cell){
  if(videoFrameWatch)videoFrameWatch.unobserve(cell);
  releaseVideoFrame(cell);
  cell.vtnVideo=null;
}
// src: the video's address; poster: its poster frame or ''; length: whole
// seconds, -1 when the browser is to read it.
function fillVideoCell(cell,src,poster,length){
  emptyVideoCell(cell);
  cell.classList.remove('thumb-video-none');
  var shown={src:src,length:length};
  cell.vtnVideo=shown;
  var label=cell.querySelector('.thumb-length');
  if(!label){
    label=document.createElement('span');
    label.className='thumb-length';
    label.setAttribute('aria-hidden','true');
    cell.appendChild(label);
  }
  label.textContent=videoLengthText(length);
  if(!poster){watchVideoFrame(cell);return;}
  var img=document.createElement('img');
  img.className='thumb-frame';
  img.alt='';
  // As the pictures' own cells: a long unpaged page asks only for what is near.
  img.loading='lazy';
  img.decoding='async';
  // A poster that went missing leaves the browser's own frame.
  img.addEventListener('error',function(){if(cell.vtnVideo===shown)watchVideoFrame(cell);});
  img.src=poster;
  cell.insertBefore(img,label);
}
