(function(){for(var k=0;k<thumbs.length;k++){var m=manifest[k];if(m.v!==undefined)fillVideoCell(thumbs[k],m.s,m.g||'',m.v);}})();
