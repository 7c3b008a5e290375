#include "engine/page/page_escape.h"
#include "engine/page/page_sections.h"

namespace {

struct ThemeColours {
  std::string_view background;
  std::string_view text;
  std::string_view tableHeading;
};

ThemeColours ColoursOf(const EngineOptions& options) {
  if (options.theme == "dark") return {"#1a1a2e", "#eaeaea", "#2d4a6e"};
  return {options.bgColor, "#333333", "#4a90d9"};
}

// A video's cell takes a picture's box; the length and a play mark sit in
// its corner, and a video the browser cannot draw shows the mark alone in
// the middle. In the viewer a player stands where a picture would, with
// the picture's caption bar and close button.
void WriteVideoStyles(const EngineOptions& options, PageStream& out) {
  PutText(out,
          ".gallery .thumb-video{display:block;position:relative;"
          "overflow:hidden;height:");
  PutNumber(out, options.thumbSize);
  PutText(out, "px;width:");
  PutNumber(out, options.thumbSize);
  PutLine(out,
          "px;margin:8px;border:2px solid #333;border-radius:4px;"
          "cursor:pointer;background:linear-gradient(#3a3a4a,#15151c);"
          "transition:transform 0.2s}"
          ".gallery .thumb-video:hover{transform:scale(1.05);"
          "box-shadow:0 4px 12px rgba(0,0,0,0.3)}"
          ".gallery .thumb-video:focus-visible{transform:scale(1.05);"
          "outline:3px solid #4a90d9;outline-offset:3px}"
          ".thumb-video .thumb-frame{display:block;width:100%;height:100%;"
          "object-fit:cover;pointer-events:none;border:0}"
          ".thumb-length{position:absolute;left:4px;bottom:4px;"
          "max-width:calc(100% - 8px);overflow:hidden;white-space:nowrap;"
          "background:rgba(0,0,0,0.72);color:#fff;font-size:11px;"
          "line-height:14px;padding:1px 5px 1px 4px;border-radius:3px;"
          "pointer-events:none;font-variant-numeric:tabular-nums}"
          ".thumb-length::before{content:'';display:inline-block;"
          "vertical-align:-1px;border-style:solid;border-width:5px 0 5px 8px;"
          "border-color:transparent transparent transparent #fff}"
          ".thumb-length:not(:empty)::before{margin-right:4px}"
          ".thumb-video-none .thumb-length{left:50%;top:50%;bottom:auto;"
          "transform:translate(-50%,-50%)}");
  PutLine(out,
          ".mfp-video-holder .mfp-content{max-width:100%}"
          ".vtn-player{display:block;box-sizing:border-box;max-width:100%;"
          "max-height:100vh;width:auto;height:auto;padding:40px 0;"
          "margin:0 auto}"
          ".mfp-wrap .mfp-video-holder .mfp-close{color:#fff;right:-6px;"
          "text-align:right;padding-right:6px;width:100%}"
          ".mfp-wrap .mfp-video-holder .mfp-close:focus-visible{width:44px}"
          ".vtn-video-none{display:flex;flex-direction:column;"
          "align-items:center;justify-content:center;gap:14px;"
          "min-width:min(480px,80vw);min-height:50vh;padding:56px 16px;"
          "color:#eee;line-height:1.4;text-align:center;font-size:15px}"
          ".vtn-video-none img{max-width:100%;max-height:calc(100vh - 240px)}"
          ".vtn-video-none a{color:#9cd0ff;font-size:16px}");
}

void WriteStyleSheet(const PageInput& input, PageStream& out) {
  const EngineOptions& options = input.options;
  const ThemeColours colours = ColoursOf(options);
  // The top band keeps the first row of thumbnails clear of the fixed search
  // button in the top right corner.
  PutText(out, "*{box-sizing:border-box;margin:0;padding:0}body{background:");
  PutText(out, colours.background);
  PutText(out,
          ";font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,"
          "sans-serif;padding:20px;padding-top:76px;color:");
  PutText(out, colours.text);
  PutLine(out, "}");

  PutText(out,
          ".gallery{text-align:center;display:flex;flex-wrap:wrap;"
          "justify-content:center;gap:8px}.gallery img.thumb{height:");
  PutNumber(out, options.thumbSize);
  PutText(out, "px;width:");
  PutNumber(out, options.thumbSize);
  PutLine(out,
          "px;margin:8px;border:2px solid #333;border-radius:4px;"
          "cursor:pointer;object-fit:cover;transition:transform 0.2s}"
          ".gallery img.thumb:hover{transform:scale(1.05);"
          "box-shadow:0 4px 12px rgba(0,0,0,0.3)}"
          ".gallery img.thumb:focus-visible{transform:scale(1.05);"
          "outline:3px solid #4a90d9;outline-offset:3px}");
  if (input.hasVideos) WriteVideoStyles(options, out);

  PutLine(out,
          ".info-section{margin-top:40px;padding:25px;background:#fff;"
          "border-radius:8px;box-shadow:0 2px 8px rgba(0,0,0,0.1);color:#333}"
          ".info-header{display:flex;justify-content:space-around;"
          "margin-bottom:20px;padding:15px;background:#f8f9fa;"
          "border-radius:6px;font-size:14px;font-weight:600}");

  // Long names break inside the folder and file cells rather than pushing
  // the table past a phone's edge; a touch screen gets 24 px tap targets.
  PutText(out,
          ".file-list{width:100%;border-collapse:collapse;font-size:13px}"
          ".file-list th{background:");
  PutText(out, colours.tableHeading);
  PutLine(out,
          ";color:#fff;padding:12px;text-align:left}"
          ".file-list td{padding:10px;border-bottom:1px solid #eee}"
          ".file-list td+td{overflow-wrap:anywhere}"
          ".dir-path,.file-link{color:inherit;text-decoration:underline;"
          "cursor:pointer;background:none;border:none;padding:0;"
          "font:inherit}@media (max-width:600px),(pointer:coarse){"
          ".dir-path,.file-link{min-height:24px;min-width:24px}}"
          "@media (max-width:600px){body{padding-left:10px;padding-right:10px}"
          ".info-section{padding:12px}.info-header{flex-wrap:wrap;gap:8px}"
          ".file-list th,.file-list td{padding:8px 6px}"
          ".dir-path,.file-link{text-align:left}}");

  // The shown state names the id too: a class alone would lose to the id's
  // opacity:0 and the toast would never appear.
  PutLine(out,
          "#copy-toast{position:fixed;left:50%;bottom:18px;"
          "transform:translateX(-50%);background:rgba(40,40,40,0.92);"
          "color:#fff;padding:8px 14px;border-radius:6px;font-size:12px;"
          "z-index:11000;opacity:0;pointer-events:none;"
          "transition:opacity 0.15s ease}#copy-toast.show-toast{opacity:1}");

  // The page-number row wraps inside the bar, so every button stays within
  // reach on a narrow screen and the page never scrolls sideways.
  PutLine(out,
          ".pagination{display:flex;justify-content:center;gap:8px;"
          "margin:20px 0;flex-wrap:wrap}.pagination button{padding:8px 16px;"
          "background:#4a90d9;color:#fff;border:none;border-radius:4px;"
          "cursor:pointer}.pagination button.current{background:#2e7d32}"
          ".page-row{display:none}.page-ellipsis{padding:8px 4px;color:#aaa;"
          "font-size:14px;user-select:none}#page-numbers{display:flex;"
          "gap:8px;align-items:center;flex-wrap:wrap;justify-content:center;"
          "min-width:0}@media (max-width:600px){.pagination button{"
          "padding:8px 10px}#page-numbers{gap:4px}}");

  // The popup stacks above the fixed search button (z-index 9999): the
  // popup's close button sits at the same corner and must be clickable.
  // The footer follows the page instead of lying over its last lines. In the
  // viewer a sideways swipe belongs to the page's own handler, not to the
  // browser's back gesture.
  PutLine(out,
          ".search-btn{position:fixed;top:20px;right:20px;width:48px;"
          "height:48px;border-radius:50%;background:#4a90d9;color:#fff;"
          "border:none;cursor:pointer;box-shadow:0 4px 12px rgba(0,0,0,0.3);"
          "z-index:9999;font-size:20px;display:flex;align-items:center;"
          "justify-content:center}.search-btn:hover{background:#357abd}"
          ".search-popup{position:fixed;top:0;left:0;width:100%;height:100%;"
          "background:rgba(0,0,0,0.85);z-index:10000;display:none;"
          "align-items:center;justify-content:center}"
          ".search-popup.active{display:flex}.search-container{width:90%;"
          "max-width:600px;background:#fff;border-radius:8px;padding:20px;"
          "max-height:80vh;overflow-y:auto;color:#222}"
          ".search-input-wrap{position:relative;margin-bottom:15px}"
          ".search-input-icon{position:absolute;left:14px;top:50%;"
          "transform:translateY(-50%);color:#4a90d9;font-size:16px;"
          "pointer-events:none}.search-input{width:100%;"
          "padding:12px 12px 12px 42px;font-size:16px;"
          "border:2px solid #4a90d9;border-radius:4px;margin-bottom:0;"
          "color:#222;background:#fff}.search-results{padding:0;"
          "list-style:none;margin:0}.search-results li{padding:10px;"
          "border-bottom:1px solid #eee;cursor:pointer;color:#222}"
          ".search-results li:hover{background:#f5f5f5}"
          ".vtn-lightbox-open .search-btn,.vtn-lightbox-open .search-popup"
          "{display:none!important}.search-close{position:absolute;top:20px;"
          "right:20px;color:#fff;background:none;border:none;cursor:pointer;"
          "font-size:32px}.app-version{margin-top:12px;text-align:right;"
          "font-size:11px;color:#aaa}.mfp-wrap{touch-action:pan-y pinch-zoom}");
  // The result list draws only the rows in view, so every row has one
  // height (a set line height, whatever fonts a name falls back to) and
  // stands at a computed offset inside the list.
  PutLine(out,
          ".search-results{position:relative}.search-results li[data-index]"
          "{position:absolute;left:0;right:0;line-height:1.25;"
          "white-space:nowrap;overflow:hidden;text-overflow:ellipsis}"
          ".search-results li:focus"
          "{background:#e8f0fe;outline:2px solid #4a90d9;"
          "outline-offset:-2px}");
  // A picture that cannot be loaded keeps the viewer's frame: the lightbox
  // would hide its whole content, and the close button, the caption and the
  // counter with it. The picture's box stays, empty, under the lightbox's
  // error text. The viewer's buttons show focus with the thumbnails' ring;
  // the close button's box spans the picture's width, so it is narrowed to
  // its glyph while the ring shows.
  PutLine(out,
          ".mfp-wrap .mfp-s-error .mfp-content{display:inline-block}"
          ".mfp-wrap .mfp-s-error .mfp-figure{display:block}"
          ".mfp-wrap .mfp-s-error img.mfp-img{visibility:hidden;"
          "min-width:min(480px,80vw);min-height:50vh}"
          ".mfp-wrap .mfp-s-error .mfp-preloader{z-index:1046}"
          ".mfp-wrap .mfp-close:focus-visible,"
          ".mfp-wrap .mfp-arrow:focus-visible,"
          ".mfp-wrap .mfp-btn-slideshow:focus-visible{opacity:1;"
          "outline:3px solid #4a90d9;outline-offset:2px}"
          ".mfp-wrap .mfp-image-holder .mfp-close:focus-visible{width:44px}");
  // The caption is as wide as the picture, so a tall picture's long name
  // wrapped into a column that ran below the window, under the counter. It
  // now spans the window's width under the picture and grows upwards from
  // the line it has always stood on, over the picture's foot, where a dark
  // halo keeps it readable; the counter keeps its own room beside it.
  PutLine(out,
          ".mfp-wrap .mfp-bottom-bar{display:flex;align-items:flex-start;"
          "gap:12px;top:auto;bottom:18px;margin-top:0;left:50%;"
          "width:max(100%,min(100vw - 16px,40em));transform:translateX(-50%);"
          "text-shadow:0 0 3px #000,0 0 1px #000}.mfp-wrap .mfp-title{"
          "flex:1 1 auto;"
          "min-width:0;padding-right:0;overflow-wrap:anywhere}"
          ".mfp-wrap .mfp-counter{position:static;flex:none}");
}

}  // namespace

void WritePageHead(const PageInput& input, PageStream& out,
                   int64_t current_page, int64_t page_count) {
  const EngineOptions& o = input.options;
  PutText(out, "<!DOCTYPE html><html lang='");
  PutText(out, input.catalogue.language);
  PutText(out, "'><head><meta charset='UTF-8'><title>");
  PutHtmlEscaped(out, o.title);
  if (page_count > 1) {
    // The labels go through the same escaping as the title: the whole
    // title element text is one escaped value.
    PutText(out, " - ");
    PutHtmlEscaped(out, input.Text(Msg::HTMLPaginationPage));
    PutText(out, " ");
    PutNumber(out, current_page);
    PutText(out, " ");
    PutHtmlEscaped(out, input.Text(Msg::HTMLPaginationOf));
    PutText(out, " ");
    PutNumber(out, page_count);
  }
  PutLine(out,
          "</title><meta name='viewport' content='width=device-width, "
          "initial-scale=1'><style>");
  WriteStyleSheet(input, out);
  PutLine(out, "</style>");

  PutText(out, "<style>");
  PutText(out, input.libraries.popupStyle);
  PutLine(out, "</style>");
  PutLine(out, "</head><body>");
}

void WriteLibraryScripts(const PageInput& input, PageStream& out) {
  PutLine(out, "<script>");
  PutLine(out, input.libraries.jquery);
  PutLine(out, "</script>");
  PutLine(out, "<script>");
  PutLine(out, input.libraries.popupScript);
  PutLine(out, "</script>");
}
