// The one seam between the engine and the system's picture codecs: libvips
// on POSIX, the Windows Imaging Component on Windows, an in-memory fake in
// the unit tests. The engine never decodes a picture itself; it asks for a
// small JPEG and gets its bytes, which it writes like any other output file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codec_failure.h"

// What a scaled copy should look like. The copy is never larger than the
// source: a small picture keeps its own size.
struct ScaledImageRequest {
  int width = 0;   // the box, in pixels
  int height = 0;  //
  // True: the copy covers the box and what overflows is cut away evenly on
  // both sides (a square grid cell). False: the copy fits inside the box.
  bool crop = false;
  int quality = 80;  // JPEG quality, 1 to 100
  // True: a preview the photo carries is decoded instead of the photo when
  // the copy comes out the same from it (see embedded_preview.h).
  bool allowPreview = true;
};

// What decoding one picture takes, read from its header alone.
struct DecodeCost {
  // The most memory the decode holds at once, estimated: a progressive
  // JPEG's coefficients, a whole picture for formats that are decoded in
  // one piece, a few lines for those that stream.
  uint64_t bytes = 0;
  // False for a name that is no regular file (a folder, a FIFO, a device
  // or a link to one): such a name is never decoded.
  bool regularFile = true;
};

class ImageCodec {
 public:
  virtual ~ImageCodec() = default;

  // Opens `source` without blocking, checks that the opened file is a
  // regular one and reads its header into *cost. False when it is no
  // regular file (then cost->regularFile is false) or its header cannot be
  // read, with why in *failure. Safe to call from several threads at once.
  virtual bool MeasureDecode(std::string_view source, DecodeCost* cost,
                             CodecFailure* failure) = 0;

  // Decodes the picture at `source` once (with the codec's own
  // reduced-size decoding where it has one, at the size the largest request
  // needs), turns it upright by its EXIF orientation, converts it to sRGB
  // and makes one baseline JPEG per request: (*jpegs)[i] answers
  // requests[i]. False on any failure (unreadable, truncated, not a
  // picture, no codec for its format, not a regular file), with why in
  // *failure; *jpegs is then empty. Safe to call from several threads at
  // once.
  virtual bool EncodeScaledJpegs(
      std::string_view source, const std::vector<ScaledImageRequest>& requests,
      std::vector<std::string>* jpegs, CodecFailure* failure) = 0;

  // One copy: the same as a list of one request.
  bool EncodeScaledJpeg(std::string_view source,
                        const ScaledImageRequest& request, std::string* jpeg,
                        CodecFailure* failure) {
    std::vector<std::string> jpegs;
    if (!EncodeScaledJpegs(source, {request}, &jpegs, failure) ||
        jpegs.size() != 1) {
      jpeg->clear();
      return false;
    }
    *jpeg = std::move(jpegs[0]);
    return true;
  }

  // Whether this system has a decoder for files with this extension (lower
  // case, no dot). On Windows this is how a missing HEIF extension shows.
  virtual bool CanDecode(std::string_view extension) const = 0;
};

// The codec of the system the program runs on; null when the system has
// none that can be started (libvips missing on POSIX).
std::unique_ptr<ImageCodec> CreateSystemImageCodec();
