// The form of the fill for a page with copies beside it: a slot loads the
// picture's thumbnail (g) where one was made, else the original, and a
// screen denser than 2 device pixels per CSS pixel the denser copy in x;
// it keeps the original for a copy that does not load (copy-fallback.js).
// The slots hold one page's pictures at a time; filling them again with the
// page they already show would only fetch the same pictures anew.
var thumbsPage=0;
function fillThumbs(page){
  if(page===thumbsPage)return;
  thumbsPage=page;
  var start=(page-1)*perPage;
  var shown=Math.min(start+perPage,manifest.length)-start;
  var slots=document.getElementsByClassName('thumb-slot');
  for(var i=0;i<slots.length;i++){
    var slot=slots[i];
    if(i<shown){
      var m=manifest[start+i];
      slot.removeAttribute('src');
      slot.removeAttribute('srcset');
      slot.alt=m.a;
      slot.setAttribute('data-index',m.i);
      slot.style.display='';
      if(m.x)slot.srcset=m.x;
      slot.vtnOriginal=m.g&&m.v===undefined?m.o||m.s:null;
      slot.src=m.g||m.s;
    }else{
      slot.style.display='none';
      slot.setAttribute('data-index','');
    }
  }
}
// Page 1's pictures are asked for as soon as the slots exist, before the
// file table, the libraries and the behaviour are read. An address naming
// a place leaves the slots to the start-up, which goes there: page 1 shown
// now would stand on screen, wrongly, while the rest of the page is read.
if(!/(?:^#|&)(?:page|image|path)=/.test(location.hash))fillThumbs(1);
