// The unpaged manifest of a page with videos (fields: engine/page/page_records.h).
// A picture gives the same record as in the other forms; a video's span
// gives its address (src), its poster and its known length.
const thumbs=document.querySelectorAll('.thumb');const manifest=[];
(function(){
  function resolved(address){return new URL(address,document.baseURI).href;}
  for(var k=0;k<thumbs.length;k++){
    var t=thumbs[k];
    if(t.classList.contains('thumb-video')){
      var length=t.getAttribute('data-length');
      var poster=t.getAttribute('data-poster');
      var m={s:resolved(t.getAttribute('src')),a:t.getAttribute('aria-label')||'',i:k,v:length===null?-1:parseInt(length,10)};
      if(poster!==null)m.g=resolved(poster);
      manifest.push(m);
    }else{
      var full=t.getAttribute('data-full');
      manifest.push({s:full===null?t.src:resolved(full),a:t.getAttribute('alt')||'',i:k});
    }
  }
})();
