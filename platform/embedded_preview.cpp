#include "platform/embedded_preview.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/exif_orientation.h"
#include "platform/jpeg_frame.h"

namespace {

// Reads the TIFF structure inside an EXIF or MPF block in its own byte
// order; every read is checked against the block's end.
struct TiffReader {
  std::string_view bytes;
  bool big_endian = false;

  bool Open() {
    if (bytes.substr(0, 4) == std::string_view("MM\0*", 4)) {
      big_endian = true;
      return true;
    }
    return bytes.substr(0, 4) == std::string_view("II*\0", 4);
  }
  bool U16(uint64_t at, uint32_t* out) const {
    if (at > bytes.size() || bytes.size() - at < 2) return false;
    auto b = [&](uint64_t i) {
      return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i]));
    };
    *out = big_endian ? (b(0) << 8 | b(1)) : (b(1) << 8 | b(0));
    return true;
  }
  bool U32(uint64_t at, uint32_t* out) const {
    uint32_t first = 0, second = 0;
    if (!U16(at, &first) || !U16(at + 2, &second)) return false;
    *out = big_endian ? (first << 16 | second) : (second << 16 | first);
    return true;
  }
};

// One entry of an image directory.
struct TiffEntry {
  uint32_t tag = 0, type = 0, count = 0;
  uint64_t at = 0;  // where the entry starts
};

// Calls `each` with every entry of the directory at `directory`; returns
// the offset of the next directory (0 when there is none or the directory
// runs past the block).
template <typename Each>
uint32_t ForEachEntry(const TiffReader& tiff, uint32_t directory, Each each) {
  uint32_t entries = 0;
  if (!tiff.U16(directory, &entries)) return 0;
  for (uint32_t i = 0; i < entries; ++i) {
    TiffEntry entry;
    entry.at = static_cast<uint64_t>(directory) + 2 + i * 12ull;
    if (!tiff.U16(entry.at, &entry.tag) ||
        !tiff.U16(entry.at + 2, &entry.type) ||
        !tiff.U32(entry.at + 4, &entry.count)) {
      return 0;
    }
    each(entry);
  }
  uint32_t next = 0;
  if (!tiff.U32(static_cast<uint64_t>(directory) + 2 + entries * 12ull,
                &next)) {
    return 0;
  }
  // A directory that points back at itself or before would loop.
  return next > directory ? next : 0;
}

constexpr uint32_t kShort = 3;
constexpr uint32_t kLong = 4;
constexpr uint32_t kUndefined = 7;

// A one-value SHORT or LONG entry.
bool EntryNumber(const TiffReader& tiff, const TiffEntry& entry,
                 uint32_t* value) {
  if (entry.count != 1) return false;
  if (entry.type == kShort) return tiff.U16(entry.at + 8, value);
  if (entry.type == kLong) return tiff.U32(entry.at + 8, value);
  return false;
}

// A preview found in a block, before its own bytes are looked at.
struct Candidate {
  uint64_t offset = 0;
  uint64_t length = 0;
  int orientation = 0;  // the directory's own, 0 when it has none
};

bool ValidOrientation(uint32_t value) { return value >= 1 && value <= 8; }

// The EXIF block: the photo's orientation (first directory) and the
// thumbnail of the second, which lies inside the block.
void ReadExif(std::string_view block, uint64_t block_offset,
              int* photo_orientation, std::vector<Candidate>* found) {
  TiffReader tiff{block};
  uint32_t first = 0;
  if (!tiff.Open() || !tiff.U32(4, &first)) return;
  const uint32_t second =
      ForEachEntry(tiff, first, [&](const TiffEntry& entry) {
        uint32_t value = 0;
        if (entry.tag == 0x0112 && EntryNumber(tiff, entry, &value) &&
            ValidOrientation(value)) {
          *photo_orientation = static_cast<int>(value);
        }
      });
  if (second == 0) return;
  Candidate thumbnail;
  uint32_t start = 0, length = 0;
  bool has_start = false, has_length = false;
  ForEachEntry(tiff, second, [&](const TiffEntry& entry) {
    uint32_t value = 0;
    if (!EntryNumber(tiff, entry, &value)) return;
    if (entry.tag == 0x0201) {
      start = value;
      has_start = true;
    } else if (entry.tag == 0x0202) {
      length = value;
      has_length = true;
    } else if (entry.tag == 0x0112 && ValidOrientation(value)) {
      thumbnail.orientation = static_cast<int>(value);
    }
  });
  if (!has_start || !has_length || start > block.size() ||
      length > block.size() - start) {
    return;
  }
  thumbnail.offset = block_offset + start;
  thumbnail.length = length;
  found->push_back(thumbnail);
}

// The Multi-Picture index: its large thumbnails (attribute type 0x010001
// and 0x010002, JPEG data); offsets count from the index's TIFF header.
// The primary image and other views (disparity, panorama) are no preview.
void ReadMultiPicture(std::string_view block, uint64_t block_offset,
                      std::vector<Candidate>* found) {
  TiffReader tiff{block};
  uint32_t first = 0;
  if (!tiff.Open() || !tiff.U32(4, &first)) return;
  uint32_t table = 0, table_bytes = 0;
  ForEachEntry(tiff, first, [&](const TiffEntry& entry) {
    if (entry.tag != 0xB002 || entry.type != kUndefined ||
        entry.count % 16 != 0 || entry.count <= 4) {
      return;
    }
    if (tiff.U32(entry.at + 8, &table)) table_bytes = entry.count;
  });
  if (table_bytes == 0 || table > block.size() ||
      table_bytes > block.size() - table) {
    return;
  }
  for (uint64_t at = table; at < static_cast<uint64_t>(table) + table_bytes;
       at += 16) {
    uint32_t attribute = 0, size = 0, offset = 0;
    if (!tiff.U32(at, &attribute) || !tiff.U32(at + 4, &size) ||
        !tiff.U32(at + 8, &offset)) {
      return;
    }
    const uint32_t type = attribute & 0xFFFFFF;
    const uint32_t format = attribute >> 24 & 0x7;
    if (format != 0 || (type != 0x010001 && type != 0x010002) || offset == 0) {
      continue;
    }
    found->push_back(Candidate{block_offset + offset, size, 0});
  }
}

bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
         marker != 0xCC;
}

// What the segments of a JPEG's start tell; `each` sees every segment
// before the frame header as (marker, payload, payload's offset).
struct JpegStart {
  int width = 0;
  int height = 0;
  bool colourProfile = false;
};

template <typename Each>
bool ReadJpegStart(std::string_view bytes, JpegStart* start, Each each) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (byte(at) != 0xFF) return false;
    const uint8_t marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    // Picture data or the end before any frame header: not a picture.
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8) return false;
    const size_t length = static_cast<size_t>(byte(at + 2)) << 8 | byte(at + 3);
    if (length < 2 || bytes.size() - at - 2 < length) return false;
    const std::string_view payload = bytes.substr(at + 4, length - 2);
    if (IsFrameMarker(marker)) {
      if (payload.size() < 5) return false;
      start->height = static_cast<uint8_t>(payload[1]) << 8 |
                      static_cast<uint8_t>(payload[2]);
      start->width = static_cast<uint8_t>(payload[3]) << 8 |
                     static_cast<uint8_t>(payload[4]);
      return start->width > 0 && start->height > 0;
    }
    if (marker == 0xE2 &&
        payload.substr(0, 12) == std::string_view("ICC_PROFILE\0", 12)) {
      start->colourProfile = true;
    }
    each(marker, payload, at + 4);
    at += 2 + length;
  }
  return false;
}

// How much of a preview is read to find its frame header: its own EXIF
// block may stand before it.
constexpr size_t kPreviewHeadBytes = 70 * 1024;

// The size a copy has when made from a picture of `width` x `height`
// upright pixels: never larger than the picture.
double CopyScale(const ScaledImageRequest& request, double width,
                 double height) {
  const double across = std::max(request.width, 1) / width;
  const double down = std::max(request.height, 1) / height;
  return std::min(
      1.0, request.crop ? std::max(across, down) : std::min(across, down));
}

// A progressive JPEG's coefficients, which its decoder holds whatever the
// size asked of it; 0 for a baseline one, `unread` where the frame header
// cannot be read.
uint64_t CoefficientBytes(std::string_view jpeg, uint64_t unread) {
  JpegFrame frame;
  if (!ReadJpegFrame(jpeg, &frame)) return unread;
  return frame.progressive ? ProgressiveCoefficientBytes(frame) : 0;
}

}  // namespace

bool FindEmbeddedPreviews(const PhotoByteReader& read, uint64_t file_size,
                          PhotoPreviews* photo) {
  *photo = PhotoPreviews();
  std::string head;
  if (!read(0,
            static_cast<size_t>(std::min<uint64_t>(file_size, kPhotoHeadBytes)),
            &head)) {
    return false;
  }
  std::vector<Candidate> found;
  int orientation = 0;
  JpegStart start;
  if (!ReadJpegStart(
          head, &start,
          [&](uint8_t marker, std::string_view payload, uint64_t offset) {
            if (marker == 0xE1 &&
                payload.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
              ReadExif(payload.substr(6), offset + 6, &orientation, &found);
            } else if (marker == 0xE2 &&
                       payload.substr(0, 4) == std::string_view("MPF\0", 4)) {
              ReadMultiPicture(payload.substr(4), offset + 4, &found);
            }
          })) {
    return false;
  }
  photo->width = start.width;
  photo->height = start.height;
  photo->orientation = orientation != 0 ? orientation : 1;
  photo->colourProfile = start.colourProfile;
  // Unread, the photo is taken for one that streams, and its previews for
  // ones that never serve unless they stream too.
  photo->coefficientBytes = CoefficientBytes(head, 0);
  for (const Candidate& candidate : found) {
    if (candidate.length < 4 || candidate.offset >= file_size ||
        candidate.length > file_size - candidate.offset) {
      continue;
    }
    std::string own_bytes;
    std::string_view bytes;
    if (candidate.offset + candidate.length <= head.size()) {
      bytes =
          std::string_view(head).substr(static_cast<size_t>(candidate.offset),
                                        static_cast<size_t>(candidate.length));
    } else {
      const size_t want = static_cast<size_t>(
          std::min<uint64_t>(candidate.length, kPreviewHeadBytes));
      if (!read(candidate.offset, want, &own_bytes)) continue;
      bytes = own_bytes;
    }
    JpegStart own;
    if (!ReadJpegStart(bytes, &own,
                       [](uint8_t, std::string_view, uint64_t) {})) {
      continue;
    }
    EmbeddedPreview preview;
    preview.offset = candidate.offset;
    preview.length = candidate.length;
    preview.width = own.width;
    preview.height = own.height;
    preview.colourProfile = own.colourProfile;
    preview.coefficientBytes = CoefficientBytes(bytes, UINT64_MAX);
    const int own_orientation = JpegExifOrientation(bytes);
    preview.ownOrientation = own_orientation != 0;
    preview.orientation = own_orientation != 0         ? own_orientation
                          : candidate.orientation != 0 ? candidate.orientation
                                                       : photo->orientation;
    photo->previews.push_back(preview);
  }
  return true;
}

const EmbeddedPreview* ServingPreview(
    const PhotoPreviews& photo,
    const std::vector<ScaledImageRequest>& requests) {
  if (photo.width <= 0 || photo.height <= 0 || requests.empty()) return nullptr;
  const bool turned = photo.orientation >= 5;
  const double upright_width = turned ? photo.height : photo.width;
  const double upright_height = turned ? photo.width : photo.height;
  const double photo_aspect = static_cast<double>(photo.width) / photo.height;
  const EmbeddedPreview* best = nullptr;
  for (const EmbeddedPreview& preview : photo.previews) {
    if (preview.orientation != photo.orientation) continue;
    if (photo.colourProfile && !preview.colourProfile) continue;
    // The budget counted the photo's decode; a header that lies must not
    // make its preview cost more.
    if (preview.width > photo.width || preview.height > photo.height ||
        preview.coefficientBytes > photo.coefficientBytes) {
      continue;
    }
    const double aspect = static_cast<double>(preview.width) / preview.height;
    if (std::fabs(aspect / photo_aspect - 1.0) > 0.01) continue;
    const double width = turned ? preview.height : preview.width;
    const double height = turned ? preview.width : preview.height;
    const bool large_enough =
        std::all_of(requests.begin(), requests.end(),
                    [&](const ScaledImageRequest& request) {
                      const double scale =
                          CopyScale(request, upright_width, upright_height);
                      // Half a pixel: the copy's sides are whole pixels.
                      return width + 0.5 >= upright_width * scale &&
                             height + 0.5 >= upright_height * scale;
                    });
    if (!large_enough) continue;
    if (best == nullptr ||
        static_cast<int64_t>(preview.width) * preview.height <
            static_cast<int64_t>(best->width) * best->height) {
      best = &preview;
    }
  }
  return best;
}

std::string ServingPreviewBytes(const PhotoByteReader& read, uint64_t file_size,
                                const std::vector<ScaledImageRequest>& requests,
                                int* orientation) {
  *orientation = 0;
  PhotoPreviews photo;
  if (!FindEmbeddedPreviews(read, file_size, &photo)) return {};
  const EmbeddedPreview* preview = ServingPreview(photo, requests);
  if (preview == nullptr) return {};
  std::string bytes;
  if (!read(preview->offset, static_cast<size_t>(preview->length), &bytes) ||
      bytes.size() != preview->length) {
    return {};
  }
  *orientation = preview->ownOrientation ? 0 : preview->orientation;
  return bytes;
}
