/*
 * Drives RunEngine from start to finish on a fake platform and checks what a user would see: exit
 * code, console lines, parsed options and the written page. Most tests go through RunWith, which
 * sets up a fixed folder tree, runs once and returns copies of the results. Tests that look at
 * files afterwards use ThumbnailRun instead, because it keeps the platform alive after the run. In
 * both, the run has its own EngineState, whose catalogue is handed to the fixture before the
 * console lines are read.
 */
#include "engine/run/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/version.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/fake_image_codec.h"

namespace {

using Strings = std::vector<std::string>;

const unsigned char kText[] = "x";

// One byte per block is enough: start-up only has to find each block non-empty, and a size of 0
// ends the run before the arguments are parsed. The size of 1 leaves out the terminating NUL of
// kText.
LibraryBlocks SmallBlocks() {
  LibraryBlocks blocks;
  blocks.jquery = {kText, 1};
  blocks.popupScript = {kText, 1};
  blocks.popupStyle = {kText, 1};
  return blocks;
}

// Holds copies, so a test can read them after the fixture and engine inside RunWith are gone. The
// options are those the run ended with, after defaults and language have been applied.
struct RunResult {
  int code;
  Strings lines;
  EngineOptions options;
};

// Runs the engine on the fake machine: source tree /pics with two images.
RunResult RunWith(Strings arguments, uint16_t ui_language = 0x409,
                  LibraryBlocks blocks = SmallBlocks()) {
  EngineFixture f;
  f.platform.arguments = std::move(arguments);
  f.platform.ui_language = ui_language;
  f.platform.working_folder = "/work";
  f.platform.AddFolder("/work", {});
  f.platform.AddFolder("/pics", {{"a.png", false}, {"sub", true}});
  f.platform.AddFolder("/pics/sub", {{"b.png", false}, {"c.txt", false}});
  // Exists but holds no image, so a scan here succeeds and finds nothing, unlike /missing, which
  // is never added and fails the source check.
  f.platform.AddFolder("/none", {{"c.txt", false}});
  EngineState engine;
  engine.platform = &f.platform;
  int code = RunEngine(engine, blocks);
  f.engine.catalogue = engine.catalogue;
  return {code, f.ConsoleLines(), engine.options};
}

// The min keeps the start iterator inside the vector: asking for 16 of 5 lines returns all 5. The
// cast makes the offset signed, as iterator arithmetic expects.
Strings Tail(const Strings& lines, size_t n) {
  return Strings(lines.end() - static_cast<long>(std::min(n, lines.size())),
                 lines.end());
}

}  // namespace

// Only the last console line is compared, so banner and progress output can change without
// touching this table. An unknown option wins over -h even when it comes second, and a list of
// only separators such as " , " matches no extension, so /pics then counts as having no images.
TEST(RunEngine, EndsWithTheExitCodeOfEachOutcome) {
  struct Case {
    Strings arguments;
    int code;
    const char* last_line;
  } cases[] = {
      {{"-s", "/pics", "-o", "/pics/index.html"},
       kExitSuccess,
       "[T] [Success] HTML gallery created successfully: /pics/index.html"},
      {{"-v", "-h"},
       kExitSuccess,
       "  vistrane -e jpg,png,gif --theme dark -p 20"},
      {{"--bogus"}, kExitParamError, "[T] [Error] Unknown option: --bogus"},
      {{"-h", "--bogus"},
       kExitParamError,
       "[T] [Error] Unknown option: --bogus"},
      {{"-s", "/missing"},
       kExitPathError,
       "[T] [Error] Source directory does not exist: /missing/"},
      {{"-s", "/none"}, kExitPathError, "[T] [Warning] No image files found."},
      {{"-s", "/pics", "-e", " , "},
       kExitPathError,
       "[T] [Warning] No image files found."},
      {{"-s", "/pics", "-o", "/nowhere/x.html"},
       kExitOutputError,
       "[T] [Error] Failed to create HTML file."},
  };
  for (const Case& c : cases) {
    RunResult r = RunWith(c.arguments);
    EXPECT_EQ(r.code, c.code) << c.last_line;
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), c.last_line);
  }
}

TEST(RunEngine, LogsTheRunSequence) {
  RunResult r =
      RunWith({"-s", "/pics", "-o", "/pics/g.html", "--title", "Trip"});
  ASSERT_EQ(r.code, kExitSuccess);
  // Sixteen lines reach back exactly to the start of the configuration block. The source gains its
  // trailing slash, the options not given appear with their defaults, and c.txt is left out of the
  // total of 2.
  EXPECT_EQ(Tail(r.lines, 16),
            (Strings{"Active configuration:", "  --src: /pics/",
                     "  --out: /pics/g.html", "  --ext: png",
                     "  --per-page: 10", "  --report-theme: dark",
                     "  --title: Trip", "", "[T] Initializing program.",
                     "[T] Starting image file scan in subdirectories...",
                     "[T] Scanning: (root)", "[T] Scanning: sub/",
                     "[T] Scan complete. Total files found: 2",
                     "[T] Extension stats: png: 2 (Total:  2)",
                     "[T] Starting HTML file generation...",
                     "[T] [Success] HTML gallery created successfully: "
                     "/pics/g.html"}));
  EXPECT_EQ(r.lines[0], std::string("Vistrane v") + kVersionText);
  EXPECT_EQ(r.lines[4], "Detected Language: en");
}

// Covers a failed source check, a finished page and an empty scan, so errors, the success line and
// warnings must all be silenced.
TEST(RunEngine, QuietRunsPrintNothing) {
  for (Strings arguments : {Strings{"-q", "-s", "/missing"},
                            Strings{"-q", "-s", "/pics", "-o", "/pics/i.html"},
                            Strings{"-q", "-s", "/none"}}) {
    RunResult r = RunWith(arguments);
    EXPECT_TRUE(r.lines.empty()) << r.code;
  }
}

TEST(RunEngine, EmptyLibraryBlockStopsStartUpBeforeTheCommandLine) {
  for (int which = 0; which < 3; ++which) {
    LibraryBlocks blocks = SmallBlocks();
    // Points into the local copy, so each pass empties one block and leaves the other two filled.
    EmbeddedBlock* block[] = {&blocks.jquery, &blocks.popupScript,
                              &blocks.popupStyle};
    block[which]->size = 0;
    // Even a help request or quiet mode ends here: nothing is parsed yet.
    RunResult r = RunWith({"-q", "-h"}, 0x409, blocks);
    EXPECT_EQ(r.code, kExitOutputError);
    // Compares the whole output, so not even the banner may come first. The message also lacks the
    // "[T]" mark that the same text carries once a run is under way.
    EXPECT_EQ(r.lines, Strings{"[Error] Failed to create HTML file."});
  }
}

// The --lang value comes first on the line, yet the unknown option is still reported in the
// system's language: 0x409 gives English and 0x412 Korean, whichever language was asked for.
TEST(RunEngine, ErrorsBeforeTheSecondLoadUseTheDetectedLanguage) {
  RunResult english_system = RunWith({"--lang", "ko", "--bogus"}, 0x409);
  EXPECT_EQ(english_system.lines.back(), "[T] [Error] Unknown option: --bogus");
  RunResult korean_system = RunWith({"--lang", "en", "--bogus"}, 0x412);
  EXPECT_EQ(korean_system.lines.back(),
            "[T] [오류] 존재하지 않는 옵션: --bogus");
}

// A title equal to the English default is replaced by the Korean one even when typed on the
// command line. The comparison is case-sensitive, so "image gallery" stays as given.
TEST(RunEngine, ChosenLanguageShowsInTheBannerAndDefaultTitle) {
  RunResult ko =
      RunWith({"--lang", "ko", "-s", "/none", "--title", "Image Gallery"});
  EXPECT_EQ(ko.options.title, "이미지 갤러리");
  EXPECT_EQ(ko.lines[4], "선택된 언어: ko");
  EXPECT_EQ(ko.lines.back(), "[T] [경고] 발견된 이미지 파일이 없습니다.");

  RunResult detected = RunWith({"-s", "/none"}, 0x412);
  EXPECT_EQ(detected.lines[4], "감지된 언어: ko");
  RunResult kept =
      RunWith({"--lang", "ko", "-s", "/none", "--title", "image gallery"});
  EXPECT_EQ(kept.options.title, "image gallery");
}

// With no arguments the source is the working folder plus a separator; /work is empty, hence the
// path error.
TEST(RunEngine, DefaultsScanTheWorkingFolder) {
  RunResult r = RunWith({});
  EXPECT_EQ(r.code, kExitPathError);
  EXPECT_EQ(r.options.sourceDir, "/work/");
  EXPECT_EQ(r.options.title, "Image Gallery");
}

// Major versions above 11 still count as win11, while 6.0 and 4.0 have no name of their own and
// give "unknown".
TEST(WindowsVersionName, NamesTheGenerations) {
  struct Case {
    bool known;
    uint32_t major, minor;
    const char* name;
  } cases[] = {
      {false, 0, 0, "unknown"}, {true, 12, 0, "win11"},  {true, 11, 0, "win11"},
      {true, 10, 0, "win10"},   {true, 6, 3, "win8.1"},  {true, 6, 2, "win8"},
      {true, 6, 1, "win7"},     {true, 6, 0, "unknown"}, {true, 5, 1, "winxp"},
      {true, 5, 2, "winxp"},    {true, 4, 0, "unknown"},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.version_known = c.known;
    p.os_major = c.major;
    p.os_minor = c.minor;
    EXPECT_EQ(WindowsVersionName(p), c.name);
  }
}

// Neither -q nor -h gets round this check: the message is printed and help is not. The blocks are
// filled so that the empty-block check cannot end the run instead.
TEST(RunEngine, RefusesWindowsXp) {
  EngineFixture f;
  f.platform.version_known = true;
  f.platform.os_major = 5;
  f.platform.arguments = {"-q", "-h"};
  EngineState engine;
  engine.platform = &f.platform;
  EXPECT_EQ(RunEngine(engine, SmallBlocks()), kExitParamError);
  EXPECT_EQ(f.ConsoleLines(),
            Strings{"[Error] Windows XP is not supported. Please use Windows "
                    "7 or later."});
}

namespace {

// /pics with a PNG and a HEIC, both readable, and a page from an earlier
// run in place.
struct ThumbnailRun : EngineFixture {
  // Borrowed pointer: the unique_ptr returned by the factory owns the codec, so this must not be
  // used beyond that owner's life. It stays null if the run never asks for a codec.
  FakeImageCodec* codec = nullptr;
  int code = -1;

  ThumbnailRun() {
    platform.AddFolder("/work", {});
    platform.AddFolder("/pics", {{"a.png", false}, {"b.heic", false}});
    platform.files["/pics/a.png"] = "a";
    platform.files["/pics/b.heic"] = "b";
    platform.files["/pics/index.html"] = "old page";
    platform.canonical["/pics/index.html"] = "/pics";
  }

  void Run(Strings arguments) {
    platform.arguments = std::move(arguments);
    EngineState run;
    run.platform = &platform;
    run.makeImageCodec = [this] {
      auto made = std::make_unique<FakeImageCodec>();
      // Taken before the return, which moves ownership out and leaves made empty.
      codec = made.get();
      return made;
    };
    code = RunEngine(run, SmallBlocks());
    engine.catalogue = run.catalogue;
  }
};

}  // namespace

TEST(RunEngine, CopiesAreMadeBeforeThePageThatShowsThem) {
  ThumbnailRun r;
  r.Run({"-s", "/pics", "-o", "/pics/index.html", "-e", "png,heic",
         "--thumbnails"});
  ASSERT_EQ(r.code, kExitSuccess);
  const std::string& page = r.platform.files["/pics/index.html"];
  // For the PNG, s names the original and g a copy. For the HEIC, s itself has to name a copy,
  // since browsers cannot show the original.
  EXPECT_NE(page.find("manifest.push({s:'a.png',g:'index_files/g"),
            std::string::npos);
  EXPECT_NE(page.find("manifest.push({s:'index_files/v"), std::string::npos);
  const Strings lines = r.ConsoleLines();
  // The thumbnail count has to come before the line that starts the page, which pins the order of
  // the two steps.
  EXPECT_EQ(
      Tail(lines, 3),
      (Strings{"[T] Thumbnails: 2/2", "[T] Starting HTML file generation...",
               "[T] [Success] HTML gallery created successfully: "
               "/pics/index.html"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  --thumbnails"), 1);
}

TEST(RunEngine, AFullDiskUnderTheCopiesKeepsTheOldPage) {
  ThumbnailRun r;
  r.platform.fail_writes = true;
  r.Run({"-s", "/pics", "-o", "/pics/index.html", "-e", "png,heic",
         "--thumbnails"});
  EXPECT_EQ(r.code, kExitOutputError);
  // The page must not be touched once the copies have failed, so the earlier run's content
  // survives.
  EXPECT_EQ(r.platform.files["/pics/index.html"], "old page");
  EXPECT_EQ(r.ConsoleLines().back(), "[T] [Error] Failed to create HTML file.");
  // rfind with position 0 only tests for a prefix, which leaves the copy's file name open. The
  // folder in the message shows that a copy failed, not the page.
  EXPECT_EQ(r.platform.error_stream.rfind(
                "vistrane: cannot write /pics/index_files/", 0),
            0u)
      << r.platform.error_stream;
}

// Of the two images only b.heic counts, hence "Files: 1".
TEST(RunEngine, WithoutCopiesOneLineCountsWhatBrowsersCannotShow) {
  struct Case {
    Strings extra;
    uint16_t language;
    const char* line;  // nullptr: no such line
  } cases[] = {
      {{},
       0x409,
       "[T] [Warning] Browsers cannot show some files found (HEIC, HEIF, "
       "TIFF, JPEG XL); --thumbnails makes copies they show. Files: 1"},
      {{},
       0x412,
       "[T] [경고] 브라우저가 표시할 수 없는 파일이 있습니다 (HEIC, HEIF, "
       "TIFF, JPEG XL). --thumbnails 옵션이 표시 가능한 사본을 만듭니다. "
       "파일 수: 1"},
      {{"--thumbnails"}, 0x409, nullptr},
  };
  for (const Case& c : cases) {
    ThumbnailRun r;
    r.platform.ui_language = c.language;
    Strings arguments = {"-s", "/pics",   "-o", "/pics/index.html",
                         "-e", "png,heic"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    r.Run(arguments);
    ASSERT_EQ(r.code, kExitSuccess);
    const Strings lines = r.ConsoleLines();
    const auto warning =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
          // The trailing space tells the warning from the configuration line "  --thumbnails",
          // which ends right after the word.
          return line.find("--thumbnails ") != std::string::npos;
        });
    if (c.line == nullptr) {
      EXPECT_EQ(warning, lines.end());
    } else {
      // Ends the test before the end iterator could be dereferenced below.
      ASSERT_NE(warning, lines.end()) << c.line;
      EXPECT_EQ(*warning, c.line);
    }
  }
}
