// The smaller JPEGs cameras and phones store inside a photo: the EXIF
// thumbnail (the second image directory's JPEGInterchangeFormat) and the
// large thumbnails of a Multi-Picture Format index. A copy made from one
// costs a fraction of a decode of the whole photo. Parsed here by hand
// because no library gives a preview's byte range without decoding or
// copying it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image_codec.h"

// Reads up to `length` bytes at `offset` of the photo into *bytes (fewer
// where the file ends); false when they cannot be read.
using PhotoByteReader =
    std::function<bool(uint64_t offset, size_t length, std::string* bytes)>;

// One embedded JPEG: where its bytes are in the file and what its own frame
// header says of it.
struct EmbeddedPreview {
  uint64_t offset = 0;
  uint64_t length = 0;
  int width = 0;  // stored pixels, before any turn
  int height = 0;
  int orientation = 1;          // its own EXIF one, else the photo's
  bool ownOrientation = false;  // its own EXIF block says it
  bool colourProfile = false;   // it carries a colour profile
  // What a progressive preview holds until its last scan (0 for a baseline
  // one, which streams), from its own frame header.
  uint64_t coefficientBytes = 0;
};

// What a photo's first bytes say of it and of the previews it carries.
struct PhotoPreviews {
  int width = 0;  // the photo's stored pixels, from its frame header
  int height = 0;
  int orientation = 1;
  // A photo with a colour profile of its own shows colours a preview
  // without one cannot be trusted to share.
  bool colourProfile = false;
  uint64_t coefficientBytes = 0;  // as a preview's, for the photo itself
  std::vector<EmbeddedPreview> previews;  // each checked to be a JPEG
};

// How much of the photo's start is read at once: its markers, the EXIF
// block (at most 64 KB) and the rest of the segments before its frame.
constexpr size_t kPhotoHeadBytes = 256 * 1024;

// The previews of the JPEG read through `read`, whose file is `file_size`
// bytes long. False when it is no JPEG or its frame header is not found
// near its start; a preview that points outside the file, does not start
// like a JPEG or has no frame header is left out.
bool FindEmbeddedPreviews(const PhotoByteReader& read, uint64_t file_size,
                          PhotoPreviews* photo);

// The smallest preview from which every copy in `requests` comes out as
// it would from the photo: the photo's aspect ratio and orientation
// (within 1 %), and at least the size each copy has when made from the
// photo. A preview never takes more to decode than the photo whose decode
// was measured: none larger than the photo, and a progressive one only
// where its coefficients take no more than the photo's own. Null when none
// serves.
const EmbeddedPreview* ServingPreview(
    const PhotoPreviews& photo,
    const std::vector<ScaledImageRequest>& requests);

// The bytes of the preview that serves `requests` for the photo read
// through `read`; empty when there is none or it cannot be read.
// *orientation gets the turn its pixels need that no EXIF block of its own
// tells its decoder (0 when its own block says it, or none is needed).
std::string ServingPreviewBytes(const PhotoByteReader& read, uint64_t file_size,
                                const std::vector<ScaledImageRequest>& requests,
                                int* orientation);
