var toastTimer=0;
var toastEl=null;
function showToast(msg){
  if(!toastEl){
    toastEl=document.createElement('div');
    toastEl.id='copy-toast';
    document.body.appendChild(toastEl);
  }
  toastEl.textContent=msg;
  toastEl.classList.add('show-toast');
  if(toastTimer)clearTimeout(toastTimer);
  toastTimer=setTimeout(function(){toastEl.classList.remove('show-toast');toastTimer=0;},1000);
}
function resolveFullPath(relPath){
  var base=window.location.pathname;
  base=base.substring(0,Math.max(base.lastIndexOf('/'),base.lastIndexOf('\\'))+1);
  try{base=decodeURIComponent(base);}catch(err){}
  if(/^\/[A-Za-z]:/.test(base))base=base.substring(1);
  var rel=String(relPath||'');
  if(folderSeparator==='\\')rel=rel.split('/').join('\\');
  return base+rel;
}
function copyBySelection(v){
  var area=document.createElement('textarea');
  area.value=v;
  area.setAttribute('readonly','');
  area.style.position='fixed';
  area.style.left='-9999px';
  document.body.appendChild(area);
  area.select();
  var copied=false;
  try{copied=document.execCommand('copy');}catch(err){copied=false;}
  showToast(copied?'Path copied':'Copy failed');
  document.body.removeChild(area);
}
function copyText(v){
  if(!v){showToast('Copy failed');return;}
  if(navigator.clipboard&&navigator.clipboard.writeText&&window.isSecureContext){
    navigator.clipboard.writeText(v).then(function(){showToast('Path copied');},function(){copyBySelection(v);});
  }else{
    copyBySelection(v);
  }
}
