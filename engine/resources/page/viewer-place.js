// The manifest's fields: engine/page/page_records.h.
// The reader's place is kept in the address's fragment, "#page=3" and, while
// the viewer is open, "&image=27&path=trip/a.png" (1-based position and
// relative path), so a reload, the back button or a link sent to someone
// lands on the same page and picture. The path finds the picture again when
// the gallery was made anew with more images; a fragment that names no page
// and no picture is ignored. Changes the reader makes add history entries
// (pages, opening the viewer); moving inside the viewer replaces the entry.
var placeApplying=false;
var placeViewerShown=false;
var placeAwaitingBack=false;
var placeSourceIndex=null;
function placeIsPaged(){return typeof totalPages!=='undefined';}
// The relative path as the page wrote it: the static thumbnails carry it in
// their attribute, their resolved address is an absolute URL.
function placeImagePath(k){return typeof thumbs!=='undefined'?thumbs[k].getAttribute('src'):manifest[k].s;}
function placeFragment(k){
  var parts=[];
  if(placeIsPaged())parts.push('page='+window.currentPage);
  if(k>=0)parts.push('image='+(k+1),'path='+encodeURIComponent(placeImagePath(k)).replace(/%2F/g,'/'));
  return parts.length?'#'+parts.join('&'):'';
}
// An entry the viewer's opening added is marked in its state, which
// survives a reload, so closing knows it can step back over it.
var placeViewerState={vtnPlace:'viewer'};
function placeInViewerEntry(){return !!(history.state&&history.state.vtnPlace==='viewer');}
// Writes wait for the end of the task, so a page switch is not slowed by
// the history, and moves inside the viewer are gathered for a quarter of a
// second: the browser ignores a flood of history writes (a held arrow key).
// A write still waiting when the page is left is made at once.
var placePending=null;
function placeFlush(){
  var w=placePending;
  placePending=null;
  if(!w||(!w.push&&w.url===location.href))return;
  try{
    if(w.push)history.pushState(w.state,'',w.url);else history.replaceState(history.state,'',w.url);
  }catch(err){}
}
function placeWrite(fragment,push,state){
  if(placeApplying)return;
  var url=location.href.split('#')[0]+fragment;
  // Within one wait a later place replaces an earlier one, and an entry
  // still to be added takes the later place with it.
  if(placePending&&(placePending.push||!push)){
    placePending.url=url;
    if(push)placePending.state=state||null;
    return;
  }
  placeFlush();
  if(url===location.href)return;
  placePending={url:url,push:push,state:state||null};
  setTimeout(placeFlush,push?0:250);
}
function placeFindImage(position,path){
  var count=manifest.length;
  if(path===null)return position>=0&&position<count?position:-1;
  if(position>=0&&position<count&&placeImagePath(position)===path)return position;
  for(var k=0;k<count;k++){if(placeImagePath(k)===path)return k;}
  return -1;
}
function placeRead(hash){
  var page=0,position=-1,path=null;
  var fields=hash.replace(/^#/,'').split('&');
  for(var f=0;f<fields.length;f++){
    var eq=fields[f].indexOf('=');
    if(eq<0)continue;
    var key=fields[f].substring(0,eq),value=fields[f].substring(eq+1);
    // Undecodable text stays as it is, and so names no picture.
    try{value=decodeURIComponent(value);}catch(err){}
    if(key==='page'&&/^[0-9]{1,15}$/.test(value))page=parseInt(value,10);
    else if(key==='image'&&/^[0-9]{1,15}$/.test(value))position=parseInt(value,10)-1;
    else if(key==='path')path=value;
  }
  if(!(placeIsPaged()&&page>=1&&page<=totalPages))page=0;
  var image=placeFindImage(position,path);
  // A picture found at another position has moved pages with it.
  if(placeIsPaged()&&image>=0&&(!page||image!==position))page=Math.floor(image/perPage)+1;
  return {page:page,image:image};
}
// The manifest position of the picture the viewer shows; the viewer may
// hold only the search matches, so its own index is only a first guess.
function placeViewerIndex(){
  var inst=$.magnificPopup.instance;
  var item=inst&&inst.currItem;
  if(!item)return -1;
  var k=inst.index;
  if(k>=0&&k<manifest.length&&manifest[k].s===item.src)return k;
  if(!placeSourceIndex){
    placeSourceIndex=new Map();
    for(var j=0;j<manifest.length;j++)placeSourceIndex.set(manifest[j].s,j);
  }
  var found=placeSourceIndex.get(item.src);
  return found===undefined?-1:found;
}
function placeViewerChanged(){
  var first=!placeViewerShown;
  placeViewerShown=true;
  if(placeApplying)return;
  var k=placeViewerIndex();
  if(k<0)return;
  placeWrite(placeFragment(k),first,placeViewerState);
}
function placeViewerClosed(){
  placeViewerShown=false;
  if(placeApplying)return;
  // Closing steps back over the opening's own entry, so back then goes to
  // the previous page instead of opening the picture again. A viewer opened
  // by a link sent to someone has no such entry: its picture is dropped
  // from the address instead.
  placeFlush();
  if(placeInViewerEntry()){placeAwaitingBack=true;history.back();}
  else placeWrite(placeFragment(-1),false);
}
function placeApply(place){
  placeApplying=true;
  try{
    if(placeIsPaged()&&place.page&&place.page!==window.currentPage)swapPage(place.page);
    var inst=$.magnificPopup.instance;
    var open=!!(inst&&inst.isOpen);
    if(place.image<0){
      if(open)$.magnificPopup.close();
    }else if(!open){
      openByIndex(place.image);
    }else if(placeViewerIndex()!==place.image&&inst.items.length===manifest.length){
      inst.goTo(place.image);
    }
  }finally{
    placeApplying=false;
  }
}
window.addEventListener('popstate',function(){
  // A write still waiting belongs to the entry just left.
  placePending=null;
  if(placeAwaitingBack){placeAwaitingBack=false;return;}
  var hash=location.hash;
  // The entry the page was opened with, before any place was written.
  if(hash===''||hash==='#'){placeApply({page:1,image:-1});return;}
  var place=placeRead(hash);
  if(place.page||place.image>=0)placeApply(place);
});
window.addEventListener('pagehide',placeFlush);
// The place the page was opened at, read once, before the first page is
// filled: a link to page 3 fetches page 3's pictures, not page 1's first.
var placeAtStart=placeRead(location.hash);
document.addEventListener('DOMContentLoaded',function(){
  // The buttons change pages through window.showPage: those changes are
  // the reader's, and each one becomes a history entry.
  if(placeIsPaged()&&typeof window.showPage==='function'){
    var show=window.showPage;
    window.showPage=function(p){
      var before=window.currentPage;
      show(p);
      if(window.currentPage!==before)placeWrite(placeFragment(-1),true);
    };
  }
  var place=placeAtStart;
  if(place.page||place.image>=0)placeApply(place);
});
