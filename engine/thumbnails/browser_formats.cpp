#include "engine/thumbnails/browser_formats.h"

#include <string>

#include "common/text.h"
#include "engine/core/scan.h"

namespace {

constexpr std::string_view kUnshowable[] = {"heic", "heif", "hif",
                                            "tif",  "tiff", "jxl"};

}  // namespace

bool BrowsersCanShow(std::string_view extension) {
  for (std::string_view format : kUnshowable) {
    if (extension == format) return false;
  }
  return true;
}

size_t CountUnshowable(const std::vector<ImageEntry>& images) {
  size_t count = 0;
  for (const ImageEntry& image : images) {
    const std::string_view extension = ExtensionOf(LastPathComponent(image));
    // The formats' names are ASCII, so an ASCII lower case is enough to
    // compare them; a name with other letters is no such format.
    if (!extension.empty() && !BrowsersCanShow(AsciiLower(extension))) {
      ++count;
    }
  }
  return count;
}
