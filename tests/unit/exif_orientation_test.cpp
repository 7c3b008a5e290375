/*
 * Builds small JPEG files in memory and checks which orientation is read from them, then turns a
 * grid of 3 by 2 pixels for each orientation. The helpers nest: a TIFF directory goes into an EXIF
 * block, the block into a segment, and the segment between the start marker and the scan. Reading
 * gives 1 to 8, or 0 when there is no valid entry. Turning treats 0 like 1 and leaves the pixels
 * as they are.
 */
#include "platform/exif_orientation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// A TIFF structure with one directory holding one entry.
std::string Tiff(bool big_endian, int tag, int type, int count, int value) {
  auto u16 = [&](int v) {
    return big_endian ? Bytes({v >> 8 & 0xFF, v & 0xFF})
                      : Bytes({v & 0xFF, v >> 8 & 0xFF});
  };
  // The upper half is written as zero, so this holds only values below 65,536, which is enough for
  // the offset and counts used here.
  auto u32 = [&](int v) {
    return big_endian ? u16(0) + u16(v) : u16(v) + u16(0);
  };
  // The explicit length keeps the null byte inside the mark. The directory offset is 8 because the
  // directory follows the 8-byte header directly. The value fills the first two bytes of a
  // four-byte field in either byte order, and the closing zero means that no further directory
  // follows.
  return (big_endian ? std::string("MM\0*", 4) : std::string("II*\0", 4)) +
         u32(8) + u16(1) + u16(tag) + u16(type) + u32(count) + u16(value) +
         u16(0) + u32(0);
}

std::string Segment(int marker, const std::string& data) {
  // The length field counts its own two bytes, so "xx" gives 4.
  size_t length = data.size() + 2;
  return Bytes({0xFF, marker, static_cast<int>(length >> 8),
                static_cast<int>(length & 0xFF)}) +
         data;
}

std::string Exif(const std::string& tiff) {
  return Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

const std::string kStart = Bytes({0xFF, 0xD8});
const std::string kJfif =
    Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
const std::string kScan = Segment(0xDA, "xx") + "picture data";

}  // namespace

TEST(JpegExifOrientation, ReadsTheEntryInEitherByteOrderAfterOtherSegments) {
  for (bool big_endian : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      std::string jpeg = kStart + kJfif +
                         Exif(Tiff(big_endian, 0x112, 3, 1, orientation)) +
                         kScan;
      EXPECT_EQ(JpegExifOrientation(jpeg), orientation) << big_endian;
    }
  }
  // Fill bytes may stand before a marker.
  EXPECT_EQ(JpegExifOrientation(kStart + Bytes({0xFF}) +
                                Exif(Tiff(false, 0x112, 3, 1, 6)) + kScan),
            6);
}

TEST(JpegExifOrientation, FindsNoneWhereThereIsNoValidOne) {
  // A valid block, so the rows that use it fail only because of where it stands or what was cut.
  // Its last 8 bytes are the value, its padding and the offset of the next directory.
  const std::string six = Exif(Tiff(true, 0x112, 3, 1, 6));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a JPEG", "plain text that is not a picture at all"},
      {"no EXIF block", kStart + kJfif + kScan},
      {"EXIF after the picture data", kStart + kScan + six},
      {"another tag", kStart + Exif(Tiff(false, 0x100, 3, 1, 6)) + kScan},
      {"value out of range",
       kStart + Exif(Tiff(false, 0x112, 3, 1, 9)) + kScan},
      {"value zero", kStart + Exif(Tiff(false, 0x112, 3, 1, 0)) + kScan},
      {"wrong type", kStart + Exif(Tiff(false, 0x112, 4, 1, 6)) + kScan},
      {"bad TIFF mark",
       kStart + Exif("II+\0" + Tiff(false, 0x112, 3, 1, 6).substr(4)) + kScan},
      {"APP1 that is not EXIF",
       kStart + Segment(0xE1, "http://ns.adobe.com/xap/1.0/") + kScan},
      {"block cut short", kStart + six.substr(0, six.size() - 8)},
      {"directory beyond the block",
       kStart + Exif(std::string("II*\0", 4) + Bytes({0xFF, 0xFF, 0, 0})) +
           kScan},
      {"segment length below two", kStart + Bytes({0xFF, 0xE1, 0, 1}) + six},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JpegExifOrientation(c.bytes), 0) << c.what;
  }
}

TEST(TurnUpright, TurnsAndMirrorsEachOrientation) {
  // a b c
  // d e f
  const PixelGrid stored{"abcdef", 3, 2, 1};
  struct Case {
    int orientation;
    // Orientation 6 reads each column from the bottom up: "da", "eb", "fc". From 5 to 8 width and
    // height change places.
    const char* upright;
    unsigned width, height;
  } cases[] = {
      {1, "abcdef", 3, 2}, {2, "cbafed", 3, 2}, {3, "fedcba", 3, 2},
      {4, "defabc", 3, 2}, {5, "adbecf", 2, 3}, {6, "daebfc", 2, 3},
      {7, "fcebda", 2, 3}, {8, "cfbead", 2, 3}, {0, "abcdef", 3, 2},
  };
  for (const Case& c : cases) {
    PixelGrid upright = TurnUpright(stored, c.orientation);
    EXPECT_EQ(upright.bytes, c.upright) << c.orientation;
    EXPECT_EQ(upright.width, c.width) << c.orientation;
    EXPECT_EQ(upright.height, c.height) << c.orientation;
  }
  // A pixel's bytes move together.
  EXPECT_EQ(TurnUpright(PixelGrid{"aAbBcCdDeEfF", 3, 2, 2}, 6).bytes,
            "dDaAeEbBfFcC");
}

TEST(TurnUpright, RefusesPixelsThatDoNotFillTheGrid) {
  // The grid needs 3 * 2 * 1 = 6 bytes. Five are refused, and so are seven, even for orientation
  // 1, where nothing has to move.
  EXPECT_TRUE(TurnUpright(PixelGrid{"abcde", 3, 2, 1}, 6).bytes.empty());
  EXPECT_TRUE(TurnUpright(PixelGrid{"abcdefg", 3, 2, 1}, 1).bytes.empty());
}
