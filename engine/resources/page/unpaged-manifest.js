const thumbs=document.querySelectorAll('.thumb');const manifest=[];for(var k=0;k<thumbs.length;k++){manifest.push({s:thumbs[k].src,a:thumbs[k].getAttribute('alt')||'',i:k});}
