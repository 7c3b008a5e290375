function renderPageNumbers(page){
  var holder=document.getElementById('page-numbers');
  if(!holder)return;
  var c=page,t=totalPages,html='';
  function button(n){return '<button class="page-btn'+(n===c?' current" aria-current="page':'')+'" data-page='+n+'>'+n+'</button>';}
  var ellipsis='<span class="page-ellipsis">...</span>';
  if(t<=7){
    for(var n=1;n<=t;n++)html+=button(n);
  }else{
    var w=Math.max(1,Math.min(c-2,t-4));
    var e=Math.min(w+4,t);
    w=Math.max(1,e-4);
    for(var i=1;i<=t;i++){
      if(i===1){
        html+=button(1);
        if(w>2)html+=ellipsis;
      }else if(i===t){
        if(e<t-1)html+=ellipsis;
        html+=button(t);
      }else if(i>=w&&i<=e){
        html+=button(i);
      }
    }
  }
  // The row is made anew; a focused number keeps the focus through it, on
  // its replacement, or on the current page's number when it is gone.
  var focused=holder.contains(document.activeElement)?document.activeElement.getAttribute('data-page'):null;
  holder.innerHTML=html;
  if(focused!==null)(holder.querySelector('[data-page="'+focused+'"]')||holder.querySelector('.current')).focus();
}
(function(){
  var holder=document.getElementById('page-numbers');
  if(!holder)return;
  holder.addEventListener('click',function(e){
    var b=e.target.closest('.page-btn');
    if(!b||!b.hasAttribute('data-page'))return;
    showPage(parseInt(b.getAttribute('data-page'),10));
  });
})();
