/*
 * Compares the library texts built into the engine with the package files they were made from, and
 * checks the decoder at its edges.
 */
#include "engine/core/libraries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Opened in binary mode, so line ends are not translated before the comparison. A file that cannot
// be opened gives an empty string, which then fails the comparison.
std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(VISTRANE_SOURCE_DIR) + "/" + relative,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(BuiltInLibraries, CarryThePinnedTextsByteForByte) {
  LibraryTexts texts;
  ASSERT_TRUE(PrepareEmbeddedLibraries(BuiltInLibraryBlocks(), &texts));
  // Fixed sizes catch a changed package even when the built-in text was renewed along with it.
  EXPECT_EQ(texts.jquery.size(), 87533u);
  EXPECT_EQ(texts.popupScript.size(), 20735u);
  EXPECT_EQ(texts.jquery,
            ReadSourceFile("node_modules/jquery/dist/jquery.min.js"));
  EXPECT_EQ(
      texts.popupScript,
      ReadSourceFile(
          "node_modules/magnific-popup/dist/jquery.magnific-popup.min.js"));
  EXPECT_EQ(
      texts.popupStyle,
      ReadSourceFile("node_modules/magnific-popup/dist/magnific-popup.css"));
}

TEST(DecodeEmbeddedText, IsEmptyForMissingOrEmptyBlocks) {
  const unsigned char bytes[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(DecodeEmbeddedText(nullptr, 5), "");
  EXPECT_EQ(DecodeEmbeddedText(bytes, 0), "");
  EXPECT_EQ(DecodeEmbeddedText(bytes, 2), "ab");
  EXPECT_EQ(DecodeEmbeddedText(bytes, 4), "ab");  // stops at a NUL
}
