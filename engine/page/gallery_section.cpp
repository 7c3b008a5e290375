#include "engine/page/page_fragments.h"
#include "engine/page/page_paths.h"
#include "engine/page/page_records.h"
#include "engine/page/page_sections.h"
#include "engine/page/page_writer.h"

namespace {

// One image's address from the page's folder, and its path as the reader
// sees it; kept across the images of a section so their buffers are reused.
struct ImageAddress {
  std::string address;
  std::string readableCopy;  // used when the name's bytes are not UTF-8
  std::string_view readable;
};

void BuildImageAddress(ImageAddress* into, std::string_view image_base,
                       std::string_view image, char separator) {
  into->address.assign(image_base);
  into->readable =
      AppendWebPath(&into->address, image, separator, image_base.empty())
          ? image
          : ReadablePath(image, &into->readableCopy);
}

// The copies of image k, or none when the originals serve.
const ImageCopies* CopiesOf(const PageInput& input, size_t k) {
  return k < input.copies.size() ? &input.copies[k] : nullptr;
}

// A copy's address: a path from the page's own folder, so no image base.
void BuildCopyAddress(std::string* into, std::string_view copy,
                      char separator) {
  into->clear();
  AppendWebPath(into, copy, separator);
}

void WriteStaticThumbnails(const PageInput& input, PageStream& out,
                           std::span<const ImageEntry> images) {
  const char separator = input.Separator();
  if (!input.copies.empty()) {
    // Ahead of the thumbnails, so that no copy fails before it listens.
    PutLine(out, "<script>");
    PutFragmentLines(out, EMBEDDED_TEXT(page_copy_fallback));
    PutLine(out, "</script>");
  }
  PutLine(out, "<div class='gallery'>");
  ImageAddress image;
  std::string copy_address;
  for (size_t k = 0; k < images.size(); ++k) {
    BuildImageAddress(&image, input.imageBase, images[k], separator);
    const ImageCopies* copies = CopiesOf(input, k);
    PutText(out, "<img class='thumb' src='");
    if (copies != nullptr && !copies->grid.empty()) {
      // The thumbnail is what the grid loads; what the viewer opens stays
      // in an attribute of its own.
      BuildCopyAddress(&copy_address, copies->grid, separator);
      PutHtmlEscaped(out, copy_address);
      PutText(out, "' data-full='");
      if (!copies->viewer.empty()) {
        BuildCopyAddress(&copy_address, copies->viewer, separator);
        PutHtmlEscaped(out, copy_address);
        PutText(out, "' data-original='");
        PutHtmlEscaped(out, image.address);
      } else {
        PutHtmlEscaped(out, image.address);
      }
    } else {
      PutHtmlEscaped(out, image.address);
    }
    PutText(out, "' data-index='");
    PutNumber(out, static_cast<int64_t>(k));
    PutText(out, "' alt='");
    PutHtmlEscaped(out, ImageDisplayName(image.readable, separator));
    // Focusable, so a keyboard reader can open it like a click does.
    PutLine(out,
            "' loading='lazy' decoding='async' tabindex='0' role='button'>");
  }
  PutLine(out, "</div>");
}

void WriteManifest(const PageInput& input, PageStream& out,
                   std::span<const ImageEntry> images) {
  const char separator = input.Separator();
  const int64_t per_page = input.options.perPage;
  PutLine(out, "<div class='gallery' id='gallery-container'>");
  PutText(out, "<script>const appTitle = '");
  PutScriptEscaped(out, input.options.title);
  PutLine(out, "';");
  PutText(out, "const htmlPaginationPage = '");
  PutScriptEscaped(out, input.Text(Msg::HTMLPaginationPage));
  PutLine(out, "';");
  PutText(out, "const htmlPaginationOf = '");
  PutScriptEscaped(out, input.Text(Msg::HTMLPaginationOf));
  PutLine(out, "';");
  PutLine(out, "const manifest=[];");
  ImageAddress image;
  std::string copy_address;
  for (size_t k = 0; k < images.size(); ++k) {
    const int64_t position = static_cast<int64_t>(k);
    BuildImageAddress(&image, input.imageBase, images[k], separator);
    const ImageCopies* copies = CopiesOf(input, k);
    PutText(out, page_records::kImageOpen);
    // What the viewer opens: the original, or the copy of a picture that
    // browsers cannot show.
    if (copies != nullptr && !copies->viewer.empty()) {
      BuildCopyAddress(&copy_address, copies->viewer, separator);
      PutScriptEscaped(out, copy_address);
      PutText(out, page_records::kImageOriginal);
      PutScriptEscaped(out, image.address);
    } else {
      PutScriptEscaped(out, image.address);
    }
    if (copies != nullptr && !copies->grid.empty()) {
      PutText(out, page_records::kImageThumbnail);
      BuildCopyAddress(&copy_address, copies->grid, separator);
      PutScriptEscaped(out, copy_address);
    }
    PutText(out, page_records::kImageName);
    PutScriptEscaped(out, ImageDisplayName(image.readable, separator));
    PutText(out, page_records::kImagePosition);
    PutNumber(out, position);
    PutText(out, page_records::kImagePage);
    PutNumber(out, position / per_page + 1);
    PutLine(out, page_records::kImageClose);
  }
  PutText(out, "const perPage=");
  PutNumber(out, per_page);
  PutText(out, ";const totalPages=");
  PutNumber(out, PageCount(static_cast<int64_t>(images.size()), per_page));
  PutLine(out, ";");
  PutFragmentLines(out, EMBEDDED_TEXT(page_slot_builder));
  if (input.copies.empty()) {
    PutFragmentLines(out, EMBEDDED_TEXT(page_thumb_fill));
  } else {
    PutFragmentLines(out, EMBEDDED_TEXT(page_copy_fallback));
    PutFragmentLines(out, EMBEDDED_TEXT(page_thumb_fill_copies));
  }
  PutLine(out, "</script></div>");
}

}  // namespace

void WriteGallerySection(const PageInput& input, PageStream& out,
                         std::span<const ImageEntry> images) {
  if (IsPagedLayout(input)) {
    WriteManifest(input, out, images);
  } else {
    WriteStaticThumbnails(input, out, images);
  }
}

void WritePaginationBar(const PageInput& input, PageStream& out) {
  PutText(out,
          "<div class='pagination'><button "
          "onclick='showPage(window.currentPage-1)' id='btn-prev'>");
  PutText(out, input.Text(Msg::HTMLPaginationPrev));
  PutLine(out, "</button>");
  PutLine(out, "<div id='page-numbers'></div>");
  PutText(out,
          "<button onclick='showPage(window.currentPage+1)' id='btn-next'>");
  PutText(out, input.Text(Msg::HTMLPaginationNext));
  PutLine(out, "</button></div>");
}
