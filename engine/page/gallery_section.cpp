#include "engine/core/media_kinds.h"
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

// A copy's address: a path from the folder the page lands in, after the
// base that leads there.
void BuildCopyAddress(std::string* into, std::string_view copies_base,
                      std::string_view copy, char separator) {
  into->assign(copies_base);
  AppendWebPath(into, copy, separator, copies_base.empty());
}

// The length the engine read from a video when it made its poster, or -1:
// the browser reads it then.
int64_t KnownLength(const ImageCopies* copies) {
  return copies != nullptr && copies->durationSeconds >= 0
             ? copies->durationSeconds
             : -1;
}

// A video's static cell: a span, as an img cannot hold a player's frame and
// the length over it; the page's script fills it in when it comes into view.
void WriteStaticVideoCell(PageStream& out, const ImageAddress& image,
                          const ImageCopies* copies,
                          std::string_view copies_base,
                          std::string* copy_address, size_t k, char separator) {
  PutText(out, "<span class='thumb thumb-video' src='");
  PutHtmlEscaped(out, image.address);
  PutText(out, "' data-index='");
  PutNumber(out, static_cast<int64_t>(k));
  PutText(out, "' aria-label='");
  PutHtmlEscaped(out, ImageDisplayName(image.readable, separator));
  if (copies != nullptr && !copies->grid.empty()) {
    BuildCopyAddress(copy_address, copies_base, copies->grid, separator);
    PutText(out, "' data-poster='");
    PutHtmlEscaped(out, *copy_address);
  }
  const int64_t length = KnownLength(copies);
  if (length >= 0) {
    PutText(out, "' data-length='");
    PutNumber(out, length);
  }
  PutLine(out, "' tabindex='0' role='button'></span>");
}

// The grid's copies as a srcset value: the thumbnail for up to two device
// pixels per CSS pixel, the denser copy above that (phones). The list is
// split at spaces and read up to commas, so an address holding either has
// them percent-encoded, which leads to the same file.
void BuildSourceSet(std::string* into, const ImageCopies& copies,
                    std::string_view copies_base, char separator) {
  into->clear();
  std::string address;
  const auto add = [&](const std::string& copy, std::string_view density) {
    BuildCopyAddress(&address, copies_base, copy, separator);
    for (const char c : address) {
      if (c == ' ') {
        into->append("%20");
      } else if (c == ',') {
        into->append("%2C");
      } else {
        into->push_back(c);
      }
    }
    into->append(density);
  };
  add(copies.grid, " 2x, ");
  add(copies.gridDense, " 3x");
}

bool HasDenseCopy(const ImageCopies* copies) {
  return copies != nullptr && !copies->grid.empty() &&
         !copies->gridDense.empty();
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
    if (input.hasVideos && IsVideo(images[k])) {
      WriteStaticVideoCell(out, image, copies, input.copiesBase, &copy_address,
                           k, separator);
      continue;
    }
    PutText(out, "<img class='thumb' src='");
    if (copies != nullptr && !copies->grid.empty()) {
      // The thumbnail is what the grid loads; what the viewer opens stays
      // in an attribute of its own.
      BuildCopyAddress(&copy_address, input.copiesBase, copies->grid,
                       separator);
      PutHtmlEscaped(out, copy_address);
      if (HasDenseCopy(copies)) {
        PutText(out, "' srcset='");
        BuildSourceSet(&copy_address, *copies, input.copiesBase, separator);
        PutHtmlEscaped(out, copy_address);
      }
      PutText(out, "' data-full='");
      if (!copies->viewer.empty()) {
        BuildCopyAddress(&copy_address, input.copiesBase, copies->viewer,
                         separator);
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
  // The video cells are filled right away, as the pictures start loading
  // while the rest of the page is read.
  if (input.hasVideos) {
    PutLine(out, "<script>");
    PutFragmentLines(out, EMBEDDED_TEXT(page_video_cells));
    PutFragmentLines(out, EMBEDDED_TEXT(page_video_cells_unpaged));
    PutLine(out, "</script>");
  }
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
      BuildCopyAddress(&copy_address, input.copiesBase, copies->viewer,
                       separator);
      PutScriptEscaped(out, copy_address);
      PutText(out, page_records::kImageOriginal);
      PutScriptEscaped(out, image.address);
    } else {
      PutScriptEscaped(out, image.address);
    }
    if (copies != nullptr && !copies->grid.empty()) {
      PutText(out, page_records::kImageThumbnail);
      BuildCopyAddress(&copy_address, input.copiesBase, copies->grid,
                       separator);
      PutScriptEscaped(out, copy_address);
      if (HasDenseCopy(copies)) {
        PutText(out, page_records::kImageSourceSet);
        BuildSourceSet(&copy_address, *copies, input.copiesBase, separator);
        PutScriptEscaped(out, copy_address);
      }
    }
    PutText(out, page_records::kImageName);
    PutScriptEscaped(out, ImageDisplayName(image.readable, separator));
    PutText(out, page_records::kImagePosition);
    PutNumber(out, position);
    PutText(out, page_records::kImagePage);
    PutNumber(out, position / per_page + 1);
    if (input.hasVideos && IsVideo(images[k])) {
      PutText(out, page_records::kImageLength);
      PutNumber(out, KnownLength(copies));
    }
    PutLine(out, page_records::kImageClose);
  }
  PutText(out, "const perPage=");
  PutNumber(out, per_page);
  PutText(out, ";const totalPages=");
  PutNumber(out, PageCount(static_cast<int64_t>(images.size()), per_page));
  PutLine(out, ";");
  PutFragmentLines(out, EMBEDDED_TEXT(page_slot_builder));
  // Before the fill, which gives page 1 its sources at once.
  if (input.hasVideos) {
    PutFragmentLines(out, EMBEDDED_TEXT(page_video_cells));
    PutFragmentLines(out, EMBEDDED_TEXT(page_video_slots));
  }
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
