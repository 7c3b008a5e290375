/*
 * Checks FindEmbeddedPreviews, which locates the smaller JPEGs stored inside a photo, and
 * ServingPreview, which picks one that can replace the photo as the source of scaled copies. The
 * helpers build files byte by byte: Segment wraps a payload, Jpeg puts segments before a frame
 * header, and Exif and WithMultiPicture add the two kinds of block that point at previews. Find
 * runs the search over such a string through an in-memory reader. The ServingPreview tests skip
 * the bytes and fill PhotoPreviews directly.
 */
#include "platform/embedded_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Low byte first, as the "II" byte order of the blocks below requires; JPEG segment lengths are
// high byte first and are written by Segment instead.
std::string U16(int v) { return Bytes({v & 0xFF, v >> 8 & 0xFF}); }
std::string U32(uint32_t v) {
  return U16(static_cast<int>(v & 0xFFFF)) + U16(static_cast<int>(v >> 16));
}

std::string Segment(int marker, const std::string& data) {
  // A JPEG segment length counts its own two bytes but not the marker, so 9 bytes of data give 11.
  // The field has 16 bits, which limits data to 65533 bytes.
  const size_t length = data.size() + 2;
  return Bytes({0xFF, marker, static_cast<int>(length >> 8),
                static_cast<int>(length & 0xFF)}) +
         data;
}

// A JPEG of `width` x `height` with `segments` before its frame header.
std::string Jpeg(int width, int height, const std::string& segments = "") {
  // Marker 0xC2 is a progressive frame header, and it stores the height before the width. The scan
  // is only filler, so this suits header parsing and not decoding. Without segments the result is
  // 31 bytes, whatever the picture size.
  return Bytes({0xFF, 0xD8}) + segments +
         Segment(0xC2, Bytes({8, height >> 8, height & 0xFF, width >> 8,
                              width & 0xFF, 1, 1, 0x11, 0})) +
         Segment(0xDA, Bytes({1, 1, 0, 0, 63, 0})) + "scan" +
         Bytes({0xFF, 0xD9});
}

// One little-endian directory entry with one number.
std::string Entry(int tag, int type, uint32_t value) {
  // An entry is 12 bytes: tag, type, count and a 4-byte value. A type 3 number is 16 bits wide and
  // sits in the first half of the value, with padding after it.
  return U16(tag) + U16(type) + U32(1) +
         (type == 3 ? U16(static_cast<int>(value)) + U16(0) : U32(value));
}

// An EXIF block whose second directory points at `thumbnail`, placed
// right after the directories; `shift` moves the pointer.
std::string Exif(int orientation, const std::string& thumbnail,
                 int thumbnail_orientation = 0, int64_t shift = 0,
                 int64_t length_shift = 0) {
  const std::string first =
      U16(1) + Entry(0x0112, 3, static_cast<uint32_t>(orientation));
  // Offsets count from the "II" header, not from the start of the file. The first directory takes
  // 2 + 12 = 14 bytes after the 8-byte header, and its link to the next takes 4, so the second
  // starts at 26.
  const uint32_t second_at = 8 + static_cast<uint32_t>(first.size()) + 4;
  const int entries = thumbnail_orientation != 0 ? 3 : 2;
  // Two entries put the thumbnail at 26 + 2 + 24 + 4 = 56, three at 68. This must match the order
  // in which tiff is joined below.
  const uint32_t data_at = second_at + 2 + entries * 12 + 4;
  std::string second =
      U16(entries) + Entry(0x0201, 4, static_cast<uint32_t>(data_at + shift)) +
      Entry(0x0202, 4,
            static_cast<uint32_t>(static_cast<int64_t>(thumbnail.size()) +
                                  length_shift));
  if (thumbnail_orientation != 0) {
    second += Entry(0x0112, 3, static_cast<uint32_t>(thumbnail_orientation));
  }
  // The explicit lengths here and below keep the zero bytes, at which a plain literal would end.
  // The zero after the second directory ends the chain.
  const std::string tiff = std::string("II*\0", 4) + U32(8) + first +
                           U32(second_at) + second + U32(0) + thumbnail;
  return Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// A Multi-Picture index of the primary image and `previews`, each with
// its attribute, appended after the photo; `shift` moves every pointer.
struct MpEntry {
  uint32_t attribute;
  std::string bytes;
};
std::string WithMultiPicture(int width, int height,
                             const std::vector<MpEntry>& previews,
                             int64_t shift = 0) {
  // The primary image has a row in the table too, so the count is one more than the previews.
  const uint32_t count = static_cast<uint32_t>(previews.size() + 1);
  // Header, entry count, one 12-byte entry and the link to the next directory: the table starts at
  // 26 from the TIFF header.
  const uint32_t table_at = 8 + 2 + 12 + 4;
  const size_t block_size = 4 + table_at + 16 * count;
  // The TIFF header's place in the file: start marker, segment head, "MPF\0".
  const size_t tiff_at = 2 + 4 + 4;
  const std::string photo = Jpeg(width, height);
  // Where the first preview lands in the finished file. The 2 subtracted is the photo's start
  // marker, which goes ahead of the new segment. With one preview the block is 4 + 26 + 32 = 62
  // bytes and the photo 31, so it lands at 2 + 4 + 62 + 31 - 2 = 97, and its row stores 97 - 10 =
  // 87.
  size_t data_at = 2 + 4 + block_size + photo.size() - 2;
  std::string table = U32(0x20030000) + U32(0) + U32(0) + U32(0);
  std::string appended;
  for (const MpEntry& preview : previews) {
    table += U32(preview.attribute) +
             U32(static_cast<uint32_t>(preview.bytes.size())) +
             U32(static_cast<uint32_t>(static_cast<int64_t>(data_at - tiff_at) +
                                       shift)) +
             U32(0);
    data_at += preview.bytes.size();
    appended += preview.bytes;
  }
  const std::string block = std::string("MPF\0II*\0", 8) + U32(8) + U16(1) +
                            U16(0xB002) + U16(7) + U32(16 * count) +
                            U32(table_at) + U32(0) + table;
  return photo.substr(0, 2) + Segment(0xE2, block) + photo.substr(2) + appended;
}

PhotoPreviews Find(const std::string& file, bool* found = nullptr) {
  // A read past the end succeeds with fewer bytes or none, so the parser must check what it got
  // and not only the result. The test on offset is needed because substr throws when the position
  // is beyond the string.
  const PhotoByteReader read = [&file](uint64_t offset, size_t length,
                                       std::string* bytes) {
    *bytes = offset < file.size() ? file.substr(offset, length) : "";
    return true;
  };
  PhotoPreviews photo;
  const bool ok = FindEmbeddedPreviews(read, file.size(), &photo);
  if (found != nullptr) *found = ok;
  return photo;
}

constexpr uint32_t kLargeThumbnail = 0x010001;

}  // namespace

TEST(FindEmbeddedPreviews, ExifThumbnailHasItsRangeSizeAndOrientation) {
  const std::string thumbnail = Jpeg(640, 360);
  // 0 leaves the orientation tag out of the thumbnail's directory; 3 writes one that differs from
  // the photo's 6.
  for (int thumbnail_orientation : {0, 3}) {
    const std::string file =
        Jpeg(5120, 2880, Exif(6, thumbnail, thumbnail_orientation));
    const PhotoPreviews photo = Find(file);
    EXPECT_EQ(photo.width, 5120);
    EXPECT_EQ(photo.height, 2880);
    EXPECT_EQ(photo.orientation, 6);
    ASSERT_EQ(photo.previews.size(), 1u);
    const EmbeddedPreview& preview = photo.previews[0];
    // The reported offset counts from the start of the file, although the block stores it relative
    // to its TIFF header.
    EXPECT_EQ(file.substr(preview.offset, preview.length), thumbnail);
    EXPECT_EQ(preview.width, 640);
    EXPECT_EQ(preview.height, 360);
    // Without an orientation of its own it is stored as the photo is.
    EXPECT_EQ(preview.orientation,
              thumbnail_orientation != 0 ? thumbnail_orientation : 6);
    // This holds in both rounds, so an orientation given by the thumbnail's directory does not set
    // it.
    EXPECT_FALSE(preview.ownOrientation);
  }
}

TEST(FindEmbeddedPreviews, MultiPictureKeepsOnlyLargeThumbnails) {
  const std::string large = Jpeg(1920, 1080);
  const std::string other_view = Jpeg(5120, 2880);
  // The middle image is a valid JPEG with a correct range, so only its attribute can exclude it.
  const std::string file = WithMultiPicture(
      5120, 2880,
      {{kLargeThumbnail, large}, {0x020002, other_view}, {0x010002, large}});
  const PhotoPreviews photo = Find(file);
  ASSERT_EQ(photo.previews.size(), 2u);
  for (const EmbeddedPreview& preview : photo.previews) {
    EXPECT_EQ(file.substr(preview.offset, preview.length), large);
    EXPECT_EQ(preview.width, 1920);
    // The photo has no EXIF block here, so the orientation falls back to 1.
    EXPECT_EQ(preview.orientation, 1);
  }
}

TEST(FindEmbeddedPreviews, HostileFilesGiveNoPreview) {
  const std::string thumbnail = Jpeg(640, 360);
  const std::string photo_only = Jpeg(5120, 2880);
  struct Case {
    const char* name;
    std::string file;
    bool is_photo;
  };
  // A broken preview must not cost the photo: where is_photo is true, the photo's own header is
  // still read and just the preview is dropped. In the cut-off case 20 of the thumbnail's 31 bytes
  // remain, so its start lies inside the file and its end does not.
  const Case cases[] = {
      {"thumbnail pointing past its block",
       Jpeg(5120, 2880, Exif(1, thumbnail, 0, 1 << 20)), true},
      {"thumbnail length past its block",
       Jpeg(5120, 2880, Exif(1, thumbnail, 0, 0, 1000)), true},
      {"thumbnail that is no JPEG",
       Jpeg(5120, 2880, Exif(1, "not a picture at all")), true},
      {"thumbnail without a frame header",
       Jpeg(5120, 2880, Exif(1, Bytes({0xFF, 0xD8, 0xFF, 0xD9}))), true},
      {"large thumbnail past the file's end",
       WithMultiPicture(5120, 2880, {{kLargeThumbnail, thumbnail}}, 1 << 20),
       true},
      {"large thumbnail cut off by the file's end",
       WithMultiPicture(5120, 2880, {{kLargeThumbnail, thumbnail}})
           .substr(
               0, WithMultiPicture(5120, 2880, {{kLargeThumbnail, ""}}).size() +
                      20),
       true},
      {"no start marker", photo_only.substr(2), false},
      {"segment longer than the file",
       photo_only.substr(0, 2) + Bytes({0xFF, 0xE1, 0xFF, 0xFF}) + "short",
       false},
      {"no frame header", Bytes({0xFF, 0xD8, 0xFF, 0xD9}), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    bool found = false;
    const PhotoPreviews photo = Find(c.file, &found);
    EXPECT_EQ(found, c.is_photo) << c.name;
    EXPECT_TRUE(photo.previews.empty()) << c.name;
  }
}

TEST(ServingPreview, ChoosesTheSmallestThatServesEveryRequest) {
  auto with = [](int width, int height, int orientation = 1,
                 uint64_t coefficient_bytes = 0) {
    EmbeddedPreview preview;
    preview.width = width;
    preview.height = height;
    preview.orientation = orientation;
    preview.coefficientBytes = coefficient_bytes;
    return preview;
  };
  // For the 5120 x 2880 photo a 300 px cover needs 2880 scaled to 300, which makes the width 5120
  // * 300 / 2880 = 533. The fitted 2560 copy comes out at 2560 x 1440.
  const ScaledImageRequest cover200{200, 200, true};
  const ScaledImageRequest cover300{300, 300, true};
  const ScaledImageRequest fit2560{2560, 2560, false};
  struct Case {
    const char* name;
    std::vector<EmbeddedPreview> previews;
    std::vector<ScaledImageRequest> requests;
    int chosen_width;                      // 0: none serves
    uint64_t photo_coefficient_bytes = 0;  // 0: a baseline photo
  };
  // Where several previews serve, the list starts with the largest, so taking the first match
  // would fail. 640 x 362 is about 0.6 % off the photo's shape and passes; 640 x 368 is about 2.2
  // % off and does not. The last case allows one byte less than the 691200 the preview needs.
  const Case cases[] = {
      {"as large as the cover needs", {with(533, 300)}, {cover300}, 533},
      {"a pixel short of it", {with(530, 298)}, {cover300}, 0},
      {"the smallest of several",
       {with(1920, 1080), with(640, 360), with(320, 180)},
       {cover200, cover300},
       640},
      {"too small for the larger request",
       {with(320, 180)},
       {cover200, cover300},
       0},
      {"aspect ratio within 1 %", {with(640, 362)}, {cover300}, 640},
      {"aspect ratio off by 2 %", {with(640, 368)}, {cover300}, 0},
      {"another orientation", {with(640, 360, 3)}, {cover300}, 0},
      {"a fitted copy needs the photo's copy size",
       {with(1920, 1080), with(2560, 1440)},
       {fit2560},
       2560},
      // A header that lies must not cost more memory than the photo's own
      // decode, which the budget counted.
      {"larger than the photo", {with(10240, 5760)}, {cover300}, 0},
      {"progressive in a baseline photo",
       {with(640, 360, 1, 640 * 360 * 3)},
       {cover300},
       0},
      {"progressive within a progressive photo's coefficients",
       {with(640, 360, 1, 640 * 360 * 3)},
       {cover300},
       640,
       5120 * 2880 * 3},
      {"progressive past a progressive photo's coefficients",
       {with(640, 360, 1, 640 * 360 * 3)},
       {cover300},
       0,
       640 * 360 * 3 - 1},
  };
  for (const Case& c : cases) {
    PhotoPreviews photo;
    photo.width = 5120;
    photo.height = 2880;
    photo.coefficientBytes = c.photo_coefficient_bytes;
    photo.previews = c.previews;
    const EmbeddedPreview* chosen = ServingPreview(photo, c.requests);
    // A null result, meaning that the photo itself has to be used, is compared as width 0.
    EXPECT_EQ(chosen == nullptr ? 0 : chosen->width, c.chosen_width) << c.name;
  }
}

TEST(ServingPreview, TurnedPhotoAndColourProfile) {
  PhotoPreviews photo;
  // Orientation 6 is a quarter turn, so width and height swap for the photo and the preview before
  // sizes are compared.
  photo.width = 4000;  // stored landscape, shown portrait
  photo.height = 3000;
  photo.orientation = 6;
  EmbeddedPreview preview;
  preview.width = 640;
  preview.height = 480;
  preview.orientation = 6;
  photo.previews = {preview};
  // Upright the photo is 3000 x 4000: a 480 px wide cover needs 480 x 640.
  EXPECT_NE(ServingPreview(photo, {{480, 480, true}}), nullptr);
  // One pixel more needs 481 x 641, which the upright 480 x 640 preview cannot give.
  EXPECT_EQ(ServingPreview(photo, {{481, 481, true}}), nullptr);
  // A photo's own colour profile is not trusted to a preview without one.
  photo.colourProfile = true;
  // A 200 px cover is well within the preview's size, so the colour profile alone decides this
  // check and the next.
  EXPECT_EQ(ServingPreview(photo, {{200, 200, true}}), nullptr);
  photo.previews[0].colourProfile = true;
  EXPECT_NE(ServingPreview(photo, {{200, 200, true}}), nullptr);
}
