document.addEventListener('DOMContentLoaded',function(){
  var button=document.querySelector('.search-btn');
  var popup=document.getElementById('search-popup');
  var closer=document.getElementById('search-close');
  var field=document.getElementById('search-input');
  var list=document.getElementById('search-results');
  if(!window.vtnSearch)window.vtnSearch={reopen:false};
  if(!button||!popup||!closer||!field||!list)return;
  var searchQuery='';
  var matches=[];
  var lowerNames=null;
  function closePopup(){popup.classList.remove('active');}
  if(window.jQuery)jQuery(document).on('mfpClose',function(){if(window.vtnSearch.reopen){popup.classList.add('active');window.vtnSearch.reopen=false;setTimeout(function(){field.focus();},0);}});
  button.addEventListener('click',function(){popup.classList.add('active');field.focus();});
  closer.addEventListener('click',closePopup);
  popup.addEventListener('click',function(e){if(e.target===popup)closePopup();});
  document.addEventListener('keydown',function(e){if(e.key==='Escape'&&popup.classList.contains('active'))closePopup();});
  function findMatches(){
    if(!lowerNames){lowerNames=new Array(manifest.length);for(var k=0;k<manifest.length;k++)lowerNames[k]=String(manifest[k].a).toLowerCase();}
    var found=[];
    for(var i=0;i<lowerNames.length;i++){if(lowerNames[i].indexOf(searchQuery)!==-1)found.push(manifest[i]);}
    return found;
  }
  function renderResults(){
    list.textContent='';
    matches=[];
    if(!searchQuery)return;
    matches=findMatches();
    var items=document.createDocumentFragment();
    if(!matches.length){
      var none=document.createElement('li');
      none.textContent='No results found';
      items.appendChild(none);
    }
    for(var i=0;i<matches.length;i++){
      var li=document.createElement('li');
      li.setAttribute('data-index',matches[i].i);
      li.textContent=matches[i].a;
      items.appendChild(li);
    }
    list.appendChild(items);
  }
  field.addEventListener('input',function(){searchQuery=field.value.toLowerCase();renderResults();});
  list.addEventListener('click',function(e){
    var li=e.target.closest('li');
    if(!li||!li.hasAttribute('data-index'))return;
    var index=parseInt(li.getAttribute('data-index'),10);
    window.vtnSearch.reopen=true;
    if(typeof openBySearchResults==='function')openBySearchResults(matches,index);else openByIndex(index);
    closePopup();
  });
});
