document.addEventListener('DOMContentLoaded',function(){
  var button=document.querySelector('.search-btn');
  var popup=document.getElementById('search-popup');
  var closer=document.getElementById('search-close');
  var field=document.getElementById('search-input');
  var list=document.getElementById('search-results');
  if(!window.vtnSearch)window.vtnSearch={reopen:false};
  if(!button||!popup||!closer||!field||!list)return;
  // The button stands at the top of the screen, so it is the first Tab stop
  // and the first thing a screen reader meets. It is written after the file
  // table and moved only now, so it is never shown before it works.
  if(document.body.firstElementChild!==button)document.body.insertBefore(button,document.body.firstChild);
  var scroller=list.closest('.search-container')||popup;
  var searchQuery='';
  // The manifest's fields: engine/page/page_records.h.
  var lowerNames=null;
  var lowered=0;
  var preparing=false;
  // Manifest positions of the matches: a query that matches a million names
  // costs one typed array, and list items exist only for the rows in view.
  var hits=null;
  var hitCount=0;
  var hitQuery='';
  var rowHeight=0;
  var focusAt=-1;
  var keptScroll=0;
  var drawPending=0;
  // Rows drawn above and below the visible ones, so that a scroll shows
  // drawn rows before the next frame redraws.
  var rowMargin=10;
  // Browsers cap an element's height (Chromium near 33.5 million pixels);
  // a longer list is drawn in a shorter box whose scroll range is mapped
  // onto the whole list.
  var maxListHeight=8000000;
  function isShown(){return popup.classList.contains('active');}
  function restoreList(){
    prepareNames();
    scroller.scrollTop=keptScroll;
    drawRows();
  }
  function showPopup(){
    popup.classList.add('active');
    restoreList();
  }
  // A hidden popup loses its scroll position, and the viewer hides it
  // without asking, so the position is kept whenever it may be lost.
  function keepScroll(){if(isShown())keptScroll=scroller.scrollTop;}
  function closePopup(returnFocus){
    keepScroll();
    var hadFocus=popup.contains(document.activeElement);
    popup.classList.remove('active');
    if(returnFocus&&hadFocus)button.focus();
  }
  // The lightbox raises its close event while it still hides the popup, so
  // the list is laid out again only once the popup can be shown.
  if(window.jQuery)jQuery(document).on('mfpClose',function(){if(window.vtnSearch.reopen){popup.classList.add('active');window.vtnSearch.reopen=false;setTimeout(function(){field.focus({preventScroll:true});restoreList();},0);}});
  button.addEventListener('click',function(){showPopup();field.focus({preventScroll:true});});
  closer.addEventListener('click',function(){closePopup(true);});
  popup.addEventListener('click',function(e){if(e.target===popup)closePopup(true);});
  // Names and query are compared lower-cased and composed, so a name stored
  // decomposed (made on macOS, unpacked from some archives) is found by the
  // composed text a keyboard types, and the other way round. A name is put
  // in this form once; the shown name stays as stored. Text below U+0300,
  // Hangul syllables, CJK ideographs and kana are composed already and
  // compose with nothing before them (a Hangul name meets the composing
  // only with a conjoining jamo, which is how a decomposed one is stored),
  // so most names skip the composing step, which costs four times the
  // lowering; a name with nothing to lower either (no letter of the Latin
  // blocks, where every capital below U+0300 is) is its own search form. A name
  // is read once, a character at a time, which costs less than a test by a
  // regular expression and far less than the lowering, which for Hangul
  // asks the system's Unicode library.
  function composedLetter(c){return (c>=0xac00&&c<=0xd7a3)||(c>=0x4e00&&c<=0x9fff)||(c>=0x3041&&c<=0x3096)||(c>=0x30a1&&c<=0x30fa)||(c>=0x3400&&c<=0x4dbf);}
  // A name that starts with a capital, as a camera's does, is lowered in
  // any case, and one test tells whether anything in it may compose (the
  // test fails at once on text the browser holds one byte a character).
  var beyondLatin=/[\u0300-\uffff]/;
  function searchForm(text){
    var name=String(text);
    var first=name.charCodeAt(0);
    if(first>=0x41&&first<=0x5a&&!beyondLatin.test(name))return name.toLowerCase();
    var capital=false;
    for(var i=0;i<name.length;i++){
      var c=name.charCodeAt(i);
      if(c<0x41||(c>0x5a&&c<0xc0))continue;
      if(c<0x300){capital=true;continue;}
      if(!composedLetter(c))return name.toLowerCase().normalize('NFC');
    }
    return capital?name.toLowerCase():name;
  }
  function lowerUpTo(end){
    if(!lowerNames){lowerNames=new Array(manifest.length);hits=new Int32Array(manifest.length);}
    // Local names in the loop: a million loads and stores of the closure's
    // own variables cost as much as the test each name gets.
    var names=lowerNames,records=manifest,k=lowered;
    for(;k<end;k++)names[k]=searchForm(records[k].a);
    lowered=k;
  }
  function lowerCaseNames(){
    lowerUpTo(manifest.length);
    return lowerNames;
  }
  // Opening the popup prepares the names in slices of a few milliseconds
  // between frames: at a million names that is a tenth of a second the
  // opening does not wait for, and a key typed before the end finishes the
  // rest itself. A slice hands over to the next through a message, as a
  // chain of timers is held back 4 ms a link and would leave most names to
  // the first key.
  var sliceChannel=typeof MessageChannel==='function'?new MessageChannel():null;
  function nextSlice(){if(sliceChannel)sliceChannel.port2.postMessage(0);else setTimeout(prepareSlice,0);}
  function prepareSlice(){
    var until=performance.now()+4;
    while(lowered<manifest.length&&performance.now()<until)lowerUpTo(Math.min(manifest.length,lowered+2000));
    preparing=lowered<manifest.length;
    if(preparing)nextSlice();
  }
  if(sliceChannel)sliceChannel.port1.onmessage=prepareSlice;
  function prepareNames(){
    if(preparing||lowered===manifest.length)return;
    preparing=true;
    nextSlice();
  }
  // A query that contains the previous one can only narrow its matches, so
  // typing on scans the last matches rather than every name.
  function findMatches(){
    var names=lowerCaseNames();
    var count=0;
    if(hitQuery&&searchQuery.indexOf(hitQuery)!==-1){
      for(var k=0;k<hitCount;k++){if(names[hits[k]].indexOf(searchQuery)!==-1)hits[count++]=hits[k];}
    }else{
      for(var i=0;i<names.length;i++){if(names[i].indexOf(searchQuery)!==-1)hits[count++]=i;}
    }
    hitCount=count;
    hitQuery=searchQuery;
  }
  function matchedRecords(){
    var records=new Array(hitCount);
    for(var k=0;k<hitCount;k++)records[k]=manifest[hits[k]];
    return records;
  }
  // Where the rows stand for the current scroll position. Row `at` is drawn
  // at at*rowHeight-virtual+scrolled inside the list.
  function geometry(){
    var total=hitCount*rowHeight;
    var height=Math.min(total,maxListHeight);
    var view=scroller.clientHeight;
    var listTop=list.getBoundingClientRect().top-scroller.getBoundingClientRect().top+scroller.scrollTop;
    var scrolled=Math.max(0,scroller.scrollTop-listTop);
    var factor=height<total&&height>view?(total-view)/(height-view):1;
    return {height:height,view:view,listTop:listTop,scrolled:scrolled,factor:factor,virtual:scrolled*factor};
  }
  function rowTop(g,at){return Math.max(0,Math.min(g.height-rowHeight,g.scrolled+at*rowHeight-g.virtual));}
  function makeRow(at){
    var record=manifest[hits[at]];
    var li=document.createElement('li');
    li.setAttribute('data-index',record.i);
    li.setAttribute('role','option');
    li.setAttribute('aria-setsize',hitCount);
    li.setAttribute('aria-posinset',at+1);
    li.setAttribute('aria-selected',at===focusAt?'true':'false');
    li.tabIndex=-1;
    li.title=record.a;
    li.textContent=record.a;
    li.vtnAt=at;
    return li;
  }
  function rowOf(at){
    for(var li=list.firstElementChild;li;li=li.nextElementSibling){if(li.vtnAt===at)return li;}
    return null;
  }
  // Keeps the drawn rows to the visible range plus a margin, and the row
  // holding the focus wherever it is, in list order, without moving a row
  // that stays (moving the focused one would drop the focus).
  function drawRows(){
    drawPending=0;
    if(!hitCount||!isShown())return;
    if(!rowHeight)rowHeight=measureRow();
    // The list's height first: the popup grows with it, and the rows to
    // draw depend on the popup's height.
    list.style.height=Math.min(hitCount*rowHeight,maxListHeight)+'px';
    var g=geometry();
    var first=Math.max(0,Math.floor(g.virtual/rowHeight)-rowMargin);
    var last=Math.min(hitCount-1,Math.floor((g.virtual+g.view)/rowHeight)+rowMargin);
    var li=list.firstElementChild;
    while(li){
      var next=li.nextElementSibling;
      if((li.vtnAt<first||li.vtnAt>last)&&li.vtnAt!==focusAt)list.removeChild(li);
      li=next;
    }
    var cursor=list.firstElementChild;
    for(var at=first;at<=last;at++){
      while(cursor&&cursor.vtnAt<at)cursor=cursor.nextElementSibling;
      if(cursor&&cursor.vtnAt===at){cursor=cursor.nextElementSibling;continue;}
      list.insertBefore(makeRow(at),cursor);
    }
    for(li=list.firstElementChild;li;li=li.nextElementSibling)li.style.top=rowTop(g,li.vtnAt)+'px';
  }
  function measureRow(){
    var probe=makeRow(0);
    list.appendChild(probe);
    var height=probe.getBoundingClientRect().height;
    list.removeChild(probe);
    return height||40;
  }
  function scheduleDraw(){if(!drawPending)drawPending=requestAnimationFrame(drawRows);}
  scroller.addEventListener('scroll',scheduleDraw,{passive:true});
  window.addEventListener('resize',scheduleDraw);
  function renderResults(){
    list.textContent='';
    list.style.height='';
    focusAt=-1;
    if(!searchQuery){hitQuery='';hitCount=0;return;}
    findMatches();
    if(!hitCount){
      var none=document.createElement('li');
      none.setAttribute('role','option');
      none.textContent='No results found';
      list.appendChild(none);
      return;
    }
    drawRows();
  }
  field.addEventListener('input',function(){searchQuery=searchForm(field.value);renderResults();});
  // Scrolls the least distance that shows row `at` whole.
  function revealRow(at){
    var g=geometry();
    var shownTop=at*rowHeight-g.virtual+g.listTop+g.scrolled-scroller.scrollTop;
    if(shownTop<0){
      scroller.scrollTop=g.listTop+at*rowHeight/g.factor;
    }else if(shownTop+rowHeight>g.view){
      var over=at*rowHeight+rowHeight-g.view;
      scroller.scrollTop=g.listTop+(over<=0?over:over/g.factor);
    }
  }
  function focusResult(at){
    var old=rowOf(focusAt);
    if(old)old.setAttribute('aria-selected','false');
    focusAt=at;
    revealRow(at);
    drawRows();
    var li=rowOf(at);
    if(!li)return;
    li.setAttribute('aria-selected','true');
    li.focus({preventScroll:true});
  }
  function openResult(li){
    var index=parseInt(li.getAttribute('data-index'),10);
    window.vtnSearch.reopen=true;
    keepScroll();
    if(typeof openBySearchResults==='function')openBySearchResults(matchedRecords(),index);else openByIndex(index);
    closePopup(false);
  }
  // While the popup is shown, Tab and Shift+Tab go round the close button,
  // the field and every result, and never leave the popup.
  function tabFrom(target,back){
    var at=target&&typeof target.vtnAt==='number'?target.vtnAt:-1;
    if(at>=0){
      if(!back&&at+1<hitCount)focusResult(at+1);
      else if(back&&at>0)focusResult(at-1);
      else if(back)field.focus();
      else closer.focus();
    }else if(target===field){
      if(!back&&hitCount)focusResult(0);
      else closer.focus();
    }else if(target===closer&&back){
      if(hitCount)focusResult(hitCount-1);
      else field.focus();
    }else{
      field.focus();
    }
  }
  function stepResults(e,at){
    var page=Math.max(1,Math.floor(scroller.clientHeight/rowHeight)-1);
    var to={ArrowDown:at+1,ArrowUp:at-1,Home:0,End:hitCount-1,PageDown:at+page,PageUp:at-page}[e.key];
    if(to===undefined)return false;
    if(to<0&&e.key==='ArrowUp')field.focus();
    else focusResult(Math.max(0,Math.min(hitCount-1,to)));
    return true;
  }
  document.addEventListener('keydown',function(e){
    if(!isShown())return;
    if(e.key==='Escape'){closePopup(true);return;}
    if(e.key==='Tab'){
      e.preventDefault();
      tabFrom(popup.contains(e.target)?e.target:null,e.shiftKey);
      return;
    }
    if(e.target===field){
      if(e.key==='ArrowDown'&&hitCount){e.preventDefault();focusResult(0);}
      return;
    }
    if(typeof e.target.vtnAt!=='number'||e.target.parentNode!==list)return;
    if(e.key==='Enter'||e.key===' '||e.key==='Spacebar'){e.preventDefault();if(!e.repeat)openResult(e.target);return;}
    if(stepResults(e,e.target.vtnAt))e.preventDefault();
  });
  list.addEventListener('click',function(e){
    var li=e.target.closest('li');
    if(!li||!li.hasAttribute('data-index'))return;
    openResult(li);
  });
});
