// Videos in the viewer: a player with the browser's own controls, framed,
// captioned and counted like a picture. Moving on (arrows, swipe, the
// slideshow) and closing stop it; the slideshow plays it to its end; a
// video this browser cannot play offers its poster and the file itself.
var videoRecords=null;
function videoRecordOf(src){
  if(!videoRecords){
    videoRecords=new Map();
    for(var k=0;k<manifest.length;k++)if(manifest[k].v!==undefined)videoRecords.set(manifest[k].s,manifest[k]);
  }
  return videoRecords.get(src);
}
var viewerPlayer=null;
// While the slideshow waits for a video's end its step timer is off.
var showHeldByVideo=false;
function stopViewerPlayer(){
  if(!viewerPlayer)return;
  viewerPlayer.pause();
  viewerPlayer.removeAttribute('src');
  viewerPlayer.load();
  viewerPlayer=null;
}
var toggleShowOfPictures=toggleSlideshow;
function restartShowStep(){
  showHeldByVideo=false;
  if(!slideshowRunning)return;
  slideshowRunning=false;
  toggleShowOfPictures(slideshowBtn||document.querySelector('.mfp-btn-slideshow'));
}
function holdShowForVideo(){
  if(!slideshowRunning||showHeldByVideo)return;
  clearInterval(slideshowTimer);
  slideshowTimer=0;
  showHeldByVideo=true;
}
function playInShow(player){
  var started=player.play();
  if(!started||!started.catch)return;
  // Without a gesture of the reader's near it a browser may refuse sound.
  started.catch(function(){
    if(player!==viewerPlayer||player.muted)return;
    player.muted=true;
    player.play().catch(function(){});
  });
}
toggleSlideshow=function(el){
  toggleShowOfPictures(el);
  if(!slideshowRunning){showHeldByVideo=false;return;}
  if(!viewerPlayer)return;
  if(viewerPlayer.paused)playInShow(viewerPlayer);else holdShowForVideo();
};
function videoCannotPlay(figure,player,m){
  if(player===viewerPlayer)viewerPlayer=null;
  player.removeAttribute('src');
  player.load();
  var panel=document.createElement('div');
  panel.className='vtn-video-none';
  if(m&&m.g){
    var poster=document.createElement('img');
    poster.src=m.g;
    poster.alt='';
    panel.appendChild(poster);
  }
  var text=document.createElement('p');
  text.textContent='This browser cannot play this video.';
  panel.appendChild(text);
  var link=document.createElement('a');
  // Resolved, so the link is always a file or web address of the page's.
  link.href=new URL(player.getAttribute('data-src'),document.baseURI).href;
  link.target='_blank';
  link.rel='noopener';
  link.textContent='Open the video file';
  panel.appendChild(link);
  var hadFocus=document.activeElement===player;
  figure.replaceChild(panel,player);
  if(hadFocus)link.focus();
  if(showHeldByVideo)restartShowStep();
}
$.magnificPopup.registerModule('video',{proto:{
  initVideo:function(){this.types.push('video');},
  getVideo:function(item){
    var mfp=this;
    var m=videoRecordOf(item.src);
    var figure=document.createElement('div');
    figure.className='mfp-figure';
    var close=document.createElement('button');
    close.type='button';
    close.className='mfp-close';
    close.title=mfp.st.tClose;
    close.setAttribute('aria-label','Close');
    close.textContent='\u00d7';
    figure.appendChild(close);
    var player=document.createElement('video');
    player.className='vtn-player';
    player.controls=true;
    player.preload='metadata';
    player.playsInline=true;
    player.setAttribute('data-src',item.src);
    player.setAttribute('aria-label',item.data.title||'');
    figure.appendChild(player);
    var bar=document.createElement('div');
    bar.className='mfp-bottom-bar';
    var title=document.createElement('div');
    title.className='mfp-title';
    title.textContent=item.data.title||'';
    var counter=document.createElement('div');
    counter.className='mfp-counter';
    var total=mfp.items.length;
    if(total>1)counter.textContent=mfp.st.gallery.tCounter.replace(/%curr%/gi,item.index+1).replace(/%total%/gi,total);
    bar.appendChild(title);
    bar.appendChild(counter);
    figure.appendChild(bar);
    viewerPlayer=player;
    player.addEventListener('loadedmetadata',function(){
      navBusy=false;
      // A picture track this browser cannot decode would play as a black box.
      if(!player.videoWidth)videoCannotPlay(figure,player,m);
    });
    player.addEventListener('error',function(){
      // A player stopped on the way out reports its emptied source too.
      if(!player.getAttribute('src'))return;
      navBusy=false;
      videoCannotPlay(figure,player,m);
    });
    player.addEventListener('playing',function(){if(player===viewerPlayer)holdShowForVideo();});
    player.addEventListener('ended',function(){
      if(player!==viewerPlayer||!showHeldByVideo)return;
      showHeldByVideo=false;
      nextImage();
      restartShowStep();
    });
    player.src=item.src;
    if(slideshowRunning)playInShow(player);
    mfp.updateStatus('ready');
    return $(figure);
  }
}});
(function(){
  // Each item is a picture or a video by its record; the lightbox's own
  // preloading then leaves the videos alone.
  $(document).on('mfpElementParse.vtnvideo',function(e,item){if(item&&videoRecordOf(item.src))item.type='video';});
  $(document).on('mfpBeforeChange.vtnvideo',function(){
    var held=showHeldByVideo;
    stopViewerPlayer();
    if(held)restartShowStep();
  });
  // The figure is taken out with its item, and focus inside it (a player
  // clicked to start it, the link of one that cannot play) falls to the
  // page behind; a picture's viewer keeps it on the lightbox.
  $(document).on('mfpChange.vtnvideo',function(){
    var wrap=$.magnificPopup.instance.wrap;
    var focused=document.activeElement;
    if(wrap&&(!focused||focused===document.body))wrap[0].focus({preventScroll:true});
  });
  $(document).on('mfpClose.vtnvideo',function(){stopViewerPlayer();showHeldByVideo=false;});
  // Space on the player is the player's own key, not the slideshow's: the
  // window sees it before the page's handlers on the document do. Browsers
  // differ on whether a focused player takes Space by itself, so the key
  // is taken here, once, for all of them.
  window.addEventListener('keydown',function(e){
    if(!(e.code==='Space'||e.key===' '||e.key==='Spacebar'))return;
    var player=e.target;
    if(!player||player.tagName!=='VIDEO')return;
    e.stopPropagation();
    e.preventDefault();
    if(e.repeat)return;
    if(player.paused)player.play().catch(function(){});else player.pause();
  },true);
})();
