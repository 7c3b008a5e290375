// With copies beside the page, a thumbnail's src is its small copy; what the
// viewer opens is in data-full, resolved as src is so both forms compare.
const thumbs=document.querySelectorAll('.thumb');const manifest=[];for(var k=0;k<thumbs.length;k++){var full=thumbs[k].getAttribute('data-full');manifest.push({s:full===null?thumbs[k].src:new URL(full,document.baseURI).href,a:thumbs[k].getAttribute('alt')||'',i:k});}
