var toastTimer=0;
var toastEl=null;
// A live region is read out when its text changes, not when it appears
// with its text: it is made, empty, as soon as the page's script runs.
function toastElement(){
  if(!toastEl){
    toastEl=document.createElement('div');
    toastEl.id='copy-toast';
    toastEl.setAttribute('role','status');
    toastEl.setAttribute('aria-live','polite');
    document.body.appendChild(toastEl);
  }
  return toastEl;
}
toastElement();
function showToast(msg){
  toastElement().textContent=msg;
  toastEl.classList.add('show-toast');
  if(toastTimer)clearTimeout(toastTimer);
  toastTimer=setTimeout(function(){toastEl.classList.remove('show-toast');toastTimer=0;},1000);
}
// The source folder is the page's own folder unless the page was written
// elsewhere; imageBase then leads from the page to it. A page made on
// Windows copies Windows paths: a drive path, or a share with its server.
function fullPathFrom(pageHref,relPath){
  var folder;
  try{folder=new URL((typeof imageBase==='string'&&imageBase)||'.',pageHref);}catch(err){return '';}
  var base=folder.pathname;
  try{base=decodeURIComponent(base);}catch(err){}
  var rel=String(relPath||'');
  if(/^\/[A-Za-z]:/.test(base))base=base.substring(1);
  else if(folderSeparator==='\\'&&folder.host)base='//'+folder.host+base;
  if(folderSeparator==='\\'){
    base=base.split('/').join('\\');
    rel=rel.split('/').join('\\');
  }
  return base+rel;
}
function resolveFullPath(relPath){return fullPathFrom(window.location.href,relPath);}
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
