/*
 * Feeds engine output to the front end's reader and checks the counts, the error line and the
 * reason taken from it. A pipe may cut the bytes anywhere, so the same text goes in at several
 * piece sizes and has to give the same result each time. Finishing the output matters for a last
 * line that has no line break. The final test bounds how much of an unfinished line is held.
 */
#include "frontend/core/engine_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a failed and a finished run print, as the engine logs them.
constexpr char kNoImages[] =
    "[2024-05-01 14:03:59] Initializing program.\r\n"
    "[2024-05-01 14:03:59] Starting image file scan in subdirectories...\r\n"
    "[2024-05-01 14:03:59] Scan complete. Total files found: 0\r\n"
    "[2024-05-01 14:03:59] [Warning] No image files found.\r\n";
constexpr char kKoreanRun[] =
    "[2024-05-01 14:03:59] 스캔: C:\\사진\\\r\n"
    "[2024-05-01 14:03:59] 스캔: C:\\사진\\바다\\\r\n"
    "[2024-05-01 14:04:00] 검색 완료. 총 발견된 파일 수: 12345\r\n"
    "[2024-05-01 14:04:01] [성공] HTML 갤러리가 생성되었습니다: index.html\r\n";

EngineOutput FedInPiecesOf(std::string_view bytes, size_t piece) {
  EngineOutput output;
  for (size_t i = 0; i < bytes.size(); i += piece) {
    FeedEngineOutput(&output, bytes.substr(i, piece));
  }
  // Without this call the third "Scanning" line of the cut-off sample, which has no line break,
  // would still be waiting and the folder count would be 2.
  FinishEngineOutput(&output);
  return output;
}

TEST(EngineOutput, SameResultHoweverThePipeCutsTheBytes) {
  struct Case {
    const char* bytes;
    int64_t folders;
    // Stays -1 until a scan total is read, so a run that found 0 images differs from one that
    // never reported a total.
    int64_t images;
    // A line with a bracketed tag after its stamp is preferred. Without one, the last line that is
    // not blank is taken, less its stamp.
    const char* error_line;
  } cases[] = {
      {kNoImages, 0, 0, "[Warning] No image files found."},
      {kKoreanRun, 2, 12345, "[성공] HTML 갤러리가 생성되었습니다: index.html"},
      {"[2024-05-01 14:03:59] Scanning: C:\\A\\\r\n"
       "[2024-05-01 14:03:59] Scanning: C:\\A\\B\\\r\n"
       "[2024-05-01 14:03:59] Scanning: C:\\A\\C\\",
       3, -1, "Scanning: C:\\A\\C\\"},
      // Without any tag the last line is the best the engine said.
      {"Usage: vistrane.exe [options]\r\n\r\n  -v  Print version\r\n\r\n", 0,
       -1, "-v  Print version"},
      {"", 0, -1, ""},
  };
  for (const Case& c : cases) {
    // Size 1 splits each line break and each Korean letter, while 4096 takes each sample whole.
    for (size_t piece : {1, 2, 7, 4096}) {
      const EngineOutput output = FedInPiecesOf(c.bytes, piece);
      EXPECT_EQ(output.folders, c.folders) << c.bytes << " by " << piece;
      EXPECT_EQ(output.images, c.images) << c.bytes << " by " << piece;
      EXPECT_EQ(EngineErrorLine(output), c.error_line) << piece;
    }
  }
}

TEST(EngineOutput, ThumbnailCountsAndTheErrorStreamsReasonInAnyPieces) {
  constexpr char kOutput[] =
      "[2024-05-01 14:04:00] Thumbnails: 1/2040\r\n"
      "[2024-05-01 14:04:01] \xEC\x8D\xB8\xEB\x84\xA4\xEC\x9D\xBC: "
      "120/2040\r\n"
      // Not a count: the opening alone, or without a total.
      "[2024-05-01 14:04:02] Thumbnails: done\r\n"
      "vistrane: cannot write index.html: Access is denied. (error 5)\r\n"
      "[2024-05-01 14:04:02] [Error] Failed to create HTML file.\r\n"
      // A log line is no reason, even one that reads like it.
      "[2024-05-01 14:04:02] vistrane: a name\r\n";
  for (size_t piece : {1, 3, 4096}) {
    const EngineOutput output = FedInPiecesOf(kOutput, piece);
    // The later 120 replaces the earlier 1, and the line that ends in "done" changes neither
    // number.
    EXPECT_EQ(output.thumbnails_done, 120) << piece;
    EXPECT_EQ(output.thumbnails_total, 2040) << piece;
    EXPECT_EQ(EngineReasonLine(output),
              "cannot write index.html: Access is denied. (error 5)")
        << piece;
    EXPECT_EQ(EngineErrorLine(output), "[Error] Failed to create HTML file.");
  }
  EXPECT_EQ(EngineReasonLine(FedInPiecesOf("[x] y\r\n", 1)), "");
}

TEST(EngineOutput, KeepsOnlyTheLastLinesOfAHugeRun) {
  EngineOutput output;
  const std::string line =
      "[2024-05-01 14:03:59] Scanning: C:\\Photos\\x\\\r\n";
  for (int i = 0; i < 50000; ++i) FeedEngineOutput(&output, line);
  EXPECT_EQ(output.folders, 50000);
  // Each line fed above ends in a line break, so nothing may be left waiting.
  EXPECT_TRUE(output.pending.empty());
  // A "line" that never ends is cut, not collected.
  FeedEngineOutput(&output, std::string(100000, 'x'));
  EXPECT_LE(output.pending.size(), 4096u);
}

}  // namespace
