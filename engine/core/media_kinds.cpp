#include "engine/core/media_kinds.h"

#include <string>

#include "common/text.h"
#include "engine/core/scan.h"

namespace {

// The containers phones, cameras and the web use. Whether a browser plays
// one depends on the codec inside; the page offers the file either way.
constexpr std::string_view kVideoExtensions[] = {"mp4", "m4v", "mov", "webm",
                                                 "mkv", "3gp", "ogv"};

}  // namespace

bool IsVideoExtension(std::string_view extension) {
  for (std::string_view video : kVideoExtensions) {
    if (extension == video) return true;
  }
  return false;
}

bool IsVideo(const ImageEntry& image) {
  const std::string_view extension = ExtensionOf(LastPathComponent(image));
  // The extensions are ASCII: a name with other letters is no video.
  return !extension.empty() && IsVideoExtension(AsciiLower(extension));
}
