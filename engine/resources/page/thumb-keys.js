// Thumbnails are Tab stops; Enter or Space on one opens it through the same
// click handler a pointer uses, so the loading lock holds for keys too.
(function(){
  var gallery=document.querySelector('.gallery');
  if(!gallery)return;
  gallery.addEventListener('keydown',function(e){
    if(!(e.key==='Enter'||e.key===' '||e.key==='Spacebar'))return;
    var thumb=e.target;
    if(!thumb||!thumb.classList||!thumb.classList.contains('thumb'))return;
    e.preventDefault();
    if(!e.repeat)thumb.click();
  });
})();
