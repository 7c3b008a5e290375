// A page moved, mailed or synced without its _files folder still has its
// pictures beside it: a thumbnail whose copy does not load gives way to the
// original once, and one whose original fails as well stays as it is. The
// listener is on the document, in the capture phase, before the first
// thumbnail exists, as a load error does not bubble. A filled slot carries
// its original in vtnOriginal (null once used, or without a copy); a static
// thumbnail in its attributes.
document.addEventListener('error',function(e){
  var img=e.target;
  if(!img.classList||!img.classList.contains('thumb'))return;
  var original=img.vtnOriginal;
  if(original===undefined)original=img.getAttribute('data-full')===null?null:img.getAttribute('data-original')||img.getAttribute('data-full');
  img.vtnOriginal=null;
  if(!original)return;
  img.removeAttribute('srcset');
  img.src=original;
},true);
