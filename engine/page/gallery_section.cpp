#include "engine/page/page_fragments.h"
#include "engine/page/page_paths.h"
#include "engine/page/page_sections.h"
#include "engine/page/page_writer.h"

namespace {

// The image's address from the page's folder goes into out.scratch; the
// result is the image path as the reader sees it.
std::string_view BuildImageAddress(PageStream& out, std::string_view image,
                                   char separator) {
  out.scratch.assign(out.imageBase);
  if (AppendWebPath(&out.scratch, image, separator, out.imageBase.empty())) {
    return image;
  }
  return ReadablePath(image, &out.displayScratch);
}

void WriteStaticThumbnails(const EngineState& engine, PageStream& out,
                           const std::vector<ImageEntry>& images, size_t first,
                           size_t last) {
  const char separator = engine.Separator();
  PutLine(out, "<div class='gallery'>");
  for (size_t k = first; k <= last && k < images.size(); ++k) {
    const std::string_view readable =
        BuildImageAddress(out, images[k], separator);
    PutText(out, "<img class='thumb' src='");
    PutHtmlEscaped(out, out.scratch);
    PutText(out, "' data-index='");
    PutNumber(out, static_cast<int64_t>(k));
    PutText(out, "' alt='");
    PutHtmlEscaped(out, ImageDisplayName(readable, separator));
    // Focusable, so a keyboard reader can open it like a click does.
    PutLine(out,
            "' loading='lazy' decoding='async' tabindex='0' role='button'>");
  }
  PutLine(out, "</div>");
}

void WriteManifest(const EngineState& engine, PageStream& out,
                   const std::vector<ImageEntry>& images, size_t first,
                   size_t last) {
  const char separator = engine.Separator();
  const int64_t per_page = engine.options.perPage;
  PutLine(out, "<div class='gallery' id='gallery-container'>");
  PutText(out, "<script>const appTitle = '");
  PutScriptEscaped(out, engine.options.title);
  PutLine(out, "';");
  PutText(out, "const htmlPaginationPage = '");
  PutScriptEscaped(out, engine.Text(Msg::HTMLPaginationPage));
  PutLine(out, "';");
  PutText(out, "const htmlPaginationOf = '");
  PutScriptEscaped(out, engine.Text(Msg::HTMLPaginationOf));
  PutLine(out, "';");
  PutLine(out, "const manifest=[];");
  for (size_t k = first; k <= last && k < images.size(); ++k) {
    const int64_t position = static_cast<int64_t>(k);
    const std::string_view readable =
        BuildImageAddress(out, images[k], separator);
    PutText(out, "manifest.push({s:'");
    PutScriptEscaped(out, out.scratch);
    PutText(out, "',a:'");
    PutScriptEscaped(out, ImageDisplayName(readable, separator));
    PutText(out, "',i:");
    PutNumber(out, position);
    PutText(out, ",p:");
    PutNumber(out, position / per_page + 1);
    PutLine(out, "});");
  }
  PutText(out, "const perPage=");
  PutNumber(out, per_page);
  PutText(out, ";const totalPages=");
  PutNumber(out, PageCount(static_cast<int64_t>(images.size()), per_page));
  PutLine(out, ";");
  PutFragmentLines(out, EMBEDDED_TEXT(page_slot_builder));
  PutLine(out, "</script></div>");
}

}  // namespace

void WriteGallerySection(const EngineState& engine, PageStream& out,
                         const std::vector<ImageEntry>& images, size_t first,
                         size_t last) {
  if (IsPagedLayout(engine)) {
    WriteManifest(engine, out, images, first, last);
  } else {
    WriteStaticThumbnails(engine, out, images, first, last);
  }
}

void WritePaginationBar(const EngineState& engine, PageStream& out,
                        int64_t /*page_count*/) {
  PutText(out,
          "<div class='pagination'><button "
          "onclick='showPage(window.currentPage-1)' id='btn-prev'>");
  PutText(out, engine.Text(Msg::HTMLPaginationPrev));
  PutLine(out, "</button>");
  PutLine(out, "<div id='page-numbers'></div>");
  PutText(out,
          "<button onclick='showPage(window.currentPage+1)' id='btn-next'>");
  PutText(out, engine.Text(Msg::HTMLPaginationNext));
  PutLine(out, "</button></div>");
}
