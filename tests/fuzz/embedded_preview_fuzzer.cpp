// Any bytes as a photo: every preview found lies inside the file, starts
// like a JPEG and has a size and an orientation; the one chosen for a
// request is one of them, and its bytes are exactly its range.
#include <string>

#include "platform/embedded_preview.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file = FuzzText(data, size);
  const PhotoByteReader read = [file](uint64_t offset, size_t length,
                                      std::string* bytes) {
    FUZZ_CHECK(offset <= file.size());
    *bytes = std::string(file.substr(static_cast<size_t>(offset), length));
    return true;
  };
  PhotoPreviews photo;
  if (!FindEmbeddedPreviews(read, size, &photo)) {
    FUZZ_CHECK(photo.previews.empty());
    return 0;
  }
  FUZZ_CHECK(photo.width > 0 && photo.height > 0);
  FUZZ_CHECK(photo.orientation >= 1 && photo.orientation <= 8);
  for (const EmbeddedPreview& preview : photo.previews) {
    FUZZ_CHECK(preview.offset < size &&
               preview.length <= size - preview.offset);
    FUZZ_CHECK(file.substr(preview.offset, 2) == "\xFF\xD8");
    FUZZ_CHECK(preview.width > 0 && preview.height > 0);
    FUZZ_CHECK(preview.orientation >= 1 && preview.orientation <= 8);
  }
  // A small cover and a large fitted copy, as the grid and the viewer ask.
  const std::vector<ScaledImageRequest> requests = {{100, 100, true},
                                                    {2560, 2560, false}};
  for (size_t n = 1; n <= requests.size(); ++n) {
    const std::vector<ScaledImageRequest> asked(requests.begin(),
                                                requests.begin() + n);
    const EmbeddedPreview* chosen = ServingPreview(photo, asked);
    int orientation = -1;
    const std::string bytes =
        ServingPreviewBytes(read, size, asked, &orientation);
    if (chosen == nullptr) {
      FUZZ_CHECK(bytes.empty());
      continue;
    }
    FUZZ_CHECK(chosen >= photo.previews.data() &&
               chosen < photo.previews.data() + photo.previews.size());
    FUZZ_CHECK(chosen->orientation == photo.orientation);
    FUZZ_CHECK(bytes == file.substr(chosen->offset, chosen->length));
    FUZZ_CHECK(orientation >= 0 && orientation <= 8);
  }
  return 0;
}
