// A page with videos: the fill gives each slot its record (data-index) and
// then its source. A slot whose record is a video gives its place to a cell
// of its own, as an img can hold neither a player's frame nor the length;
// the fill, shared with pages of pictures only, stays as it is, and the
// slot's src is where the two meet.
(function(){
  var imageSrc=Object.getOwnPropertyDescriptor(HTMLImageElement.prototype,'src');
  var slots=Array.prototype.slice.call(document.getElementsByClassName('thumb-slot'));
  slots.forEach(function(img,n){
    var cell=document.createElement('span');
    cell.className='thumb thumb-slot thumb-video';
    cell.tabIndex=0;
    cell.setAttribute('role','button');
    cell.setAttribute('data-slot',n);
    function place(now,value){
      var index=now.getAttribute('data-index');
      var m=manifest[parseInt(index,10)];
      var video=!!m&&m.v!==undefined;
      var next=video?cell:img;
      if(next!==now){
        next.setAttribute('data-index',index);
        next.style.display=now.style.display;
        now.parentNode.replaceChild(next,now);
        if(video)img.removeAttribute('src');else emptyVideoCell(cell);
      }
      if(video){
        cell.setAttribute('aria-label',m.a);
        // The record names the poster; the cell falls back to the browser's
        // frame by itself when the poster cannot be loaded.
        fillVideoCell(cell,m.s,m.g||'',m.v);
      }else{
        if(m)img.alt=m.a;
        imageSrc.set.call(img,value);
      }
    }
    Object.defineProperty(img,'src',{configurable:true,get:function(){return imageSrc.get.call(img);},set:function(value){place(img,value);}});
    Object.defineProperty(cell,'src',{configurable:true,get:function(){return cell.vtnVideo?cell.vtnVideo.src:'';},set:function(value){place(cell,value);}});
  });
})();
