// The place in the address on a page with copies beside it, written ahead
// of the place script, so that its start-up already reads the address this
// way (the place script's functions exist from the start of the script).
// The address names the original's path, never a copy's, so a link sent
// to someone still names the picture when the next run renames the copies.
placeImagePath=function(k){
  if(typeof thumbs==='undefined')return manifest[k].o||manifest[k].s;
  var thumb=thumbs[k];
  return thumb.getAttribute('data-original')||thumb.getAttribute('data-full')||thumb.getAttribute('src');
};
// An address written when it named a copy: the grid's on a page without
// paging, the viewer's on any page.
function placeNamesCopy(k,path){
  if(typeof thumbs==='undefined')return manifest[k].o!==undefined&&manifest[k].s===path;
  var thumb=thumbs[k];
  if(thumb.getAttribute('data-full')===null)return false;
  return thumb.getAttribute('src')===path||(thumb.getAttribute('data-original')!==null&&thumb.getAttribute('data-full')===path);
}
var placeCopyPath=/^[^/]+_files\/[gv][0-9a-f]{16}\.jpg$/;
var placeFindOriginal=placeFindImage;
// A copy's name holds no path, and a run with other settings names the
// copies anew: the position stands for a copy that is no longer there.
placeFindImage=function(position,path){
  var found=placeFindOriginal(position,path);
  if(found>=0||path===null||!placeCopyPath.test(path))return found;
  var inRange=position>=0&&position<manifest.length;
  if(inRange&&placeNamesCopy(position,path))return position;
  for(var k=0;k<manifest.length;k++){if(placeNamesCopy(k,path))return k;}
  return inRange?position:-1;
};
