/*
 * Runs the stage that puts small copies of a gallery's images next to its page, against a fake
 * platform that holds files in memory and a fake codec that logs its calls. CopiesFixture::Make
 * does one pass in the needed order: open the copies folder, make the copies, then place page and
 * copies. The fixture keeps its files between calls, so a second Make in a test acts as a later
 * run over the same disk. Tests change files, times or the image list in between, then compare
 * decodes, removals and addresses. The last two tests call DropOwnCopies and GridCopyRequests
 * directly.
 */
#include "engine/thumbnails/image_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/thumbnails/copy_names.h"
#include "engine/thumbnails/decode_budget.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/fake_image_codec.h"

namespace {

using Strings = std::vector<std::string>;

// Where the copies for /pics/index.html go. FolderNames also uses the size of this array to cut
// the folder off a path.
constexpr char kFolder[] = "/pics/index_files";

// Source /pics with a JPEG, a HEIC in a subfolder and a PNG; the page goes
// into the source folder.
struct CopiesFixture : EngineFixture {
  // The codecs that the maker hands out only point here, so calls from several passes gather in
  // one log until a test clears it.
  FakeImageCodec codec;
  CopyFailure failure;
  CopiesFolder folder;
  // Passed to MakeImageCopies for writing and to PlacePageAndCopies afterwards, so those two calls
  // in Make cannot change places.
  CopyNameSet named;
  // Goes up before no_codec is looked at, so attempts that return null count too.
  int codecs_made = 0;

  CopiesFixture() {
    engine.options.sourceDir = "/pics/";
    engine.images = {"a.jpg", "sub/b.heic", "c.png"};
    platform.files["/pics/a.jpg"] = "aaaa";
    platform.files["/pics/sub/b.heic"] = "bbbbbb";
    platform.files["/pics/c.png"] = "cc";
    platform.modified_times["/pics/a.jpg"] = 1000;
    platform.canonical["/pics/index.html"] = "/pics";
  }

  bool no_codec = false;  // the system has none that starts

  // `opened`: the folder was opened, and its listing begun, already.
  bool Make(bool opened = false) {
    // Drops what an earlier pass left, so that a test sees this pass alone. The error stream, the
    // codec's calls and the lists of commits and removals run on, and tests clear them or count
    // from a mark.
    engine.copies.clear();
    platform.console.clear();
    const ImageCodecMaker maker = [this] {
      ++codecs_made;
      return no_codec ? nullptr
                      : std::unique_ptr<ImageCodec>(
                            new SharedFakeImageCodec(&codec));
    };
    int error_code = 0;
    // With `opened` true the short circuit leaves `folder` as the test filled it and does not open
    // it again.
    if (!opened && OpenCopiesFolder(platform, "/pics/index.html", &folder,
                                    &error_code) != CopiesFolderCheck::kReady) {
      failure = CopyFailure{folder.path, error_code};
      return false;
    }
    if (!MakeImageCopies(engine, maker, folder, &failure, &named)) {
      return false;
    }
    bool placed = false;
    std::string failed_path;
    // Both answers are needed: a call that returns true but leaves `placed` false still makes the
    // pass fail.
    return PlacePageAndCopies(
               platform, folder, named, [] { return true; }, &placed,
               &failed_path, &error_code) &&
           placed;
  }

  std::string InFolder(const std::string& address) const {
    return "/pics/" + address;
  }

  // The copies in the folder, without the marker and its lock.
  Strings FolderNames() const {
    Strings names;
    for (const auto& [path, bytes] : platform.files) {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      if (path.rfind(std::string(kFolder) + "/", 0) == 0 &&
          IsCopyName(LastPathComponent(path))) {
        // sizeof counts the closing NUL, which makes up for the slash: 17 characters and the NUL
        // give 18, the length of "/pics/index_files/".
        names.push_back(path.substr(sizeof kFolder));
      }
    }
    return names;
  }
};

}  // namespace

TEST(MakeImageCopies,
     MakesAThumbnailOfEachImageAndAViewerCopyOfWhatBrowsersCannotShow) {
  CopiesFixture f;
  f.engine.options.thumbSize = 120;
  ASSERT_TRUE(f.Make());
  ASSERT_EQ(f.engine.copies.size(), 3u);
  // The grid sides are twice and three times the 120 px cell, 240 and 360; the viewer copy uses
  // 2560 instead.
  const ScaledImageRequest grid{240, 240, true, 80};
  const ScaledImageRequest dense{360, 360, true, 80};
  const ScaledImageRequest viewer{2560, 2560, false, 85};
  struct Expected {
    const char* source;
    bool viewer;
  } expected[] = {{"a.jpg", false}, {"sub/b.heic", true}, {"c.png", false}};
  for (size_t k = 0; k < 3; ++k) {
    const ImageCopies& copies = f.engine.copies[k];
    const std::string source = std::string("/pics/") + expected[k].source;
    // An ASSERT, because the address serves as a key next, and operator[] would add an empty file
    // under a wrong one.
    ASSERT_EQ(copies.grid.rfind("index_files/g", 0), 0u) << copies.grid;
    // The expected text is built from the source and the request, so equal bytes show that the
    // right picture was scaled to the right size.
    EXPECT_EQ(f.platform.files[f.InFolder(copies.grid)],
              FakeImageCodec::EncodedText(source, grid));
    ASSERT_EQ(copies.gridDense.rfind("index_files/g", 0), 0u);
    EXPECT_EQ(f.platform.files[f.InFolder(copies.gridDense)],
              FakeImageCodec::EncodedText(source, dense));
    if (expected[k].viewer) {
      ASSERT_EQ(copies.viewer.rfind("index_files/v", 0), 0u) << copies.viewer;
      EXPECT_EQ(f.platform.files[f.InFolder(copies.viewer)],
                FakeImageCodec::EncodedText(source, viewer));
    } else {
      EXPECT_EQ(copies.viewer, "");
    }
  }
  // Two grid copies for three pictures and one viewer copy for the HEIC: 3 * 2 + 1 = 7.
  EXPECT_EQ(f.FolderNames().size(), 7u);
  EXPECT_EQ(f.ConsoleLines().back(), "[T] Thumbnails: 3/3");
  // Each picture is decoded once, for all of its copies.
  ASSERT_EQ(f.codec.calls.size(), 3u);
  // Goes by source and not by index, so the test does not rest on the order of the decodes.
  for (const FakeImageCodec::Call& call : f.codec.calls) {
    const bool heic = call.source == "/pics/sub/b.heic";
    EXPECT_EQ(call.requests.size(), heic ? 3u : 2u) << call.source;
  }
}

TEST(MakeImageCopies, ASecondRunOverUnchangedPicturesWritesNothing) {
  CopiesFixture f;
  ASSERT_TRUE(f.Make());
  const std::vector<ImageCopies> first = f.engine.copies;
  // Counts only files with a copy's name, so that commits of other files do not disturb the
  // comparison.
  const auto copies_written = [&f] {
    return std::count_if(f.platform.commits.begin(), f.platform.commits.end(),
                         [](const std::string& path) {
                           return IsCopyName(LastPathComponent(path));
                         });
  };
  const auto commits = copies_written();
  f.codec.calls.clear();
  ASSERT_TRUE(f.Make());
  EXPECT_TRUE(f.codec.calls.empty());
  EXPECT_EQ(f.codecs_made, 1) << "the codec is made only when there is work";
  EXPECT_EQ(copies_written(), commits);
  EXPECT_TRUE(f.platform.removed.empty());
  ASSERT_EQ(f.engine.copies.size(), first.size());
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(f.engine.copies[k].grid, first[k].grid);
    EXPECT_EQ(f.engine.copies[k].viewer, first[k].viewer);
  }
  // Copies found in place count as done, so progress reaches 3/3 in a single line although nothing
  // was decoded.
  EXPECT_EQ(f.ConsoleLines(), Strings{"[T] Thumbnails: 3/3"});
}

TEST(MakeImageCopies, AChangedPictureGetsANewCopyAndOnlyStaleCopiesGo) {
  CopiesFixture f;
  ASSERT_TRUE(f.Make());
  const std::string old_grid = f.engine.copies[0].grid;
  const std::string old_heic = f.engine.copies[1].grid;
  // What the user (or a killed run, or another program) keeps there.
  const std::string folder = kFolder;
  f.platform.files[folder + "/notes.txt"] = "mine";
  // This name has too few digits and the next an upper-case G. Neither has the form of a copy's
  // name, so the clean-up has to leave both alone.
  f.platform.files[folder + "/g0123.jpg"] = "not of our form";
  f.platform.files[folder + "/G0123456789ABCDEF.jpg"] = "upper case";
  f.platform.files[folder + "/.vistrane-0123456789abcdef-77-0.tmp"] = "half";
  f.platform.modified_times["/pics/a.jpg"] = 2000;  // the photo was edited
  f.engine.images = {"a.jpg", "c.png"};             // the HEIC was deleted
  f.codec.calls.clear();
  ASSERT_TRUE(f.Make());
  // Only a.jpg is decoded, as its time went from 1000 to 2000; c.png still matches its copies.
  ASSERT_EQ(f.codec.calls.size(), 1u);
  EXPECT_EQ(f.codec.calls[0].source, "/pics/a.jpg");
  EXPECT_NE(f.engine.copies[0].grid, old_grid);
  for (const std::string& gone : {old_grid, old_heic}) {
    EXPECT_EQ(f.platform.files.count(f.InFolder(gone)), 0u) << gone;
  }
  for (const char* kept : {"notes.txt", "g0123.jpg", "G0123456789ABCDEF.jpg"}) {
    EXPECT_EQ(f.platform.files.count(folder + "/" + kept), 1u) << kept;
  }
  EXPECT_EQ(
      f.platform.files.count(folder + "/.vistrane-0123456789abcdef-77-0.tmp"),
      0u);
  EXPECT_EQ(f.platform.files.count(f.InFolder(f.engine.copies[0].grid)), 1u);
  // Index 1 is c.png by now, since the HEIC left the list, so this checks that an unchanged
  // picture kept its copy.
  EXPECT_EQ(f.platform.files.count(f.InFolder(f.engine.copies[1].grid)), 1u);
}

// Hundreds of pictures in folders of many sizes (some larger than one
// batch of looks), their sizes and times read by one thread or several
// while the folder is listed: every copy is named after its own picture's
// size and time, and a second run makes and removes exactly what changed.
TEST(MakeImageCopies, ASecondRunMakesAndRemovesOnlyWhatChanged) {
  enum class Change {
    kNothing,
    kTouched,       // two photos saved again: a new time
    kDeleted,       // one photo deleted before the scan
    kGone,          // one photo deleted after the scan
    kCopyMissing,   // one copy deleted from the folder
    kSameSizeTime,  // replaced by another of the same size and time
  };
  struct Case {
    Change change;
    // Pictures decoded in the second pass. One decode serves all copies of a picture, so a single
    // missing copy costs one decode.
    size_t decodes;
    size_t removed;  // copies
  } cases[] = {
      {Change::kNothing, 0, 0},
      {Change::kTouched, 2, 4},
      {Change::kDeleted, 0, 2},
      {Change::kGone, 0, 2},
      {Change::kCopyMissing, 1, 0},
      // The known limit: a picture is known by its size and time.
      {Change::kSameSizeTime, 0, 0},
  };
  for (const unsigned readers : {1u, 4u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << readers << " readers, change "
                                      << static_cast<int>(c.change));
      CopiesFixture f;
      f.platform.folder_readers = readers;
      f.engine.images.clear();
      // The limit is tested only between folders. Their sizes run 1, 38, 75, 112, 149, 36, 73,
      // 110, 147, so nine folders give 741 images, enough for the positions changed below, up to
      // 650.
      for (size_t folder = 0; f.engine.images.size() < 700; ++folder) {
        for (size_t i = 0; i < (folder * 37) % 150 + 1; ++i) {
          std::string image = "f";
          image.append(std::to_string(folder)).append("/");
          image.append(std::to_string(i)).append(".jpg");
          // The place in the whole list gives a length of 1 to 97 bytes and a time no other
          // picture shares, so a status mixed up between two pictures would show in a copy's name.
          const size_t k = f.engine.images.size();
          f.engine.images.push_back(image);
          f.platform.files["/pics/" + image] = std::string(k % 97 + 1, 'x');
          f.platform.modified_times["/pics/" + image] =
              1000 + static_cast<int64_t>(k);
        }
      }
      // CopyName takes the request as well, so the expected one is given the run's own preview
      // setting before names are compared.
      ScaledImageRequest grid = GridCopyRequest(f.engine.options.thumbSize);
      grid.allowPreview = f.engine.options.usePreviews;
      ASSERT_TRUE(f.Make());
      // Taken before the change, so that path_of keeps its numbering after entry 300 is erased
      // from engine.images.
      const std::vector<ImageEntry> images = f.engine.images;
      const std::vector<ImageCopies> first = f.engine.copies;
      const auto path_of = [&](size_t k) { return "/pics/" + images[k]; };
      switch (c.change) {
        case Change::kNothing:
          break;
        case Change::kTouched:
          f.platform.modified_times[path_of(3)] = 5;
          f.platform.modified_times[path_of(650)] = 6;
          break;
        case Change::kDeleted:
          f.platform.files.erase(path_of(300));
          f.engine.images.erase(f.engine.images.begin() + 300);
          break;
        case Change::kGone:
          // The entry stays in engine.images, so the stage meets a name without a file and has to
          // leave its addresses empty.
          f.platform.files.erase(path_of(400));
          break;
        case Change::kCopyMissing:
          // The dense copy stays on disk and nothing turns stale, hence one decode and no removal.
          f.platform.files.erase(f.InFolder(first[5].grid));
          break;
        case Change::kSameSizeTime:
          // Picture 9 had 9 % 97 + 1 = 10 bytes and gets ten other bytes under the same time, so
          // its copy's name does not change and the old copy is kept.
          f.platform.files[path_of(9)].assign(9 % 97 + 1, 'y');
          break;
      }
      f.codec.calls.clear();
      const size_t removed_before = f.platform.removed.size();
      ASSERT_TRUE(f.Make());
      EXPECT_EQ(f.codec.calls.size(), c.decodes);
      // A JPEG has two grid copies: two touched photos leave 2 * 2 = 4 stale files, one deleted or
      // vanished photo leaves 2.
      EXPECT_EQ(f.platform.removed.size() - removed_before, c.removed);
      // Copies run parallel to images, with an empty entry for a vanished photo. That is why kGone
      // expects 2 * 741 - 2 names below, but kDeleted 2 * 740.
      ASSERT_EQ(f.engine.copies.size(), f.engine.images.size());
      for (size_t k = 0; k < f.engine.images.size(); ++k) {
        const std::string& image = f.engine.images[k];
        const ImageCopies& copies = f.engine.copies[k];
        if (f.platform.files.count("/pics/" + image) == 0) {
          EXPECT_EQ(copies.grid, "") << image;
          continue;
        }
        FileStatus status;
        ASSERT_TRUE(f.platform.ReadFileStatus("/pics/" + image, &status));
        EXPECT_EQ(copies.grid, "index_files/" + CopyName(CopyKind::kGrid, image,
                                                         status, grid))
            << image;
        EXPECT_EQ(f.platform.files.count(f.InFolder(copies.grid)), 1u) << image;
      }
      // What no page names any more is gone; nothing else went.
      EXPECT_EQ(
          f.FolderNames().size(),
          2 * f.engine.images.size() - (c.change == Change::kGone ? 2 : 0));
    }
  }
}

// A second run lists its folder of copies while it scans the tree: copies
// removed by hand meanwhile, with the marker or the whole folder, are made
// again before the page names them.
TEST(MakeImageCopies, ASecondRunRemakesCopiesRemovedDuringItsScan) {
  enum class Change { kNothing, kEmptied };
  struct Case {
    Change change;
    size_t decodes;
  } cases[] = {{Change::kNothing, 0}, {Change::kEmptied, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    CopiesFixture f;
    f.platform.folder_readers = 4;
    ASSERT_TRUE(f.Make());
    const Strings made = f.FolderNames();
    ASSERT_EQ(made.size(), 7u);
    std::atomic<bool> done{false};
    f.platform.after_listing = [&](std::string_view path) {
      // The path is checked before the exchange, so listing another folder does not use up the one
      // removal. The exchange returns false to the first caller only, even if several threads list
      // folders.
      if (c.change == Change::kNothing || path != kFolder ||
          done.exchange(true))
        return;
      for (const std::string& name : made) {
        f.platform.RemoveFile(std::string(kFolder) + "/" + name);
      }
      f.platform.RemoveFile(std::string(kFolder) + "/vistrane-copies.txt");
    };
    f.codec.calls.clear();
    // Begins as a later run does, with a folder that is already there; Make(true) then uses
    // f.folder as it stands.
    ASSERT_TRUE(
        OpenExistingCopiesFolder(f.platform, "/pics/index.html", &f.folder));
    ASSERT_TRUE(f.Make(true));
    // Going by the listing alone would give no decodes in the emptied case and leave the page
    // naming files that are gone.
    EXPECT_EQ(f.codec.calls.size(), c.decodes);
    for (const ImageCopies& copies : f.engine.copies) {
      for (const std::string* address :
           {&copies.grid, &copies.gridDense, &copies.viewer}) {
        if (address->empty()) continue;
        EXPECT_EQ(f.platform.files.count(f.InFolder(*address)), 1u)
            << "the page names a missing " << *address;
      }
    }
  }
}

TEST(MakeImageCopies, APictureThatCannotBeDecodedKeepsItsOriginal) {
  CopiesFixture f;
  // Two ways to fail: a `broken` picture counts as work and fails on its own, while an
  // `undecodable` format is ruled out before any decode.
  f.codec.broken = {"/pics/sub/b.heic"};
  f.codec.undecodable = {"png"};
  f.engine.images.push_back("d.png");
  f.platform.files["/pics/d.png"] = "d";
  ASSERT_TRUE(f.Make());
  EXPECT_NE(f.engine.copies[0].grid, "");
  for (size_t k : {1, 2, 3}) {
    EXPECT_EQ(f.engine.copies[k].grid, "") << k;
    EXPECT_EQ(f.engine.copies[k].gridDense, "") << k;
    EXPECT_EQ(f.engine.copies[k].viewer, "") << k;
  }
  for (const FakeImageCodec::Call& call : f.codec.calls) {
    EXPECT_NE(call.source.substr(call.source.size() - 4), ".png");
  }
  EXPECT_EQ(f.FolderNames().size(), 2u);
  // How many progress lines come before the last depends on the workers.
  Strings lines = f.ConsoleLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(),
            "[T] [Warning] No decoder on this system, originals are shown "
            "(HEIC/HEIF on Windows needs the HEIF Image Extensions): png: 2");
  // The total is 2 and not 4: the two PNGs never became work, while the HEIC counts as done
  // although it failed.
  EXPECT_EQ(Strings(lines.end() - 2, lines.end()),
            (Strings{"[T] Thumbnails: 2/2",
                     "[T] [Warning] No thumbnail, the original is shown: "
                     "sub/b.heic (not a picture)"}));
}

TEST(MakeImageCopies,
     WithoutACodecEveryPictureKeepsItsOriginalAndStderrSaysWhy) {
  CopiesFixture f;
  // Make still has to succeed here, since the page can show the originals.
  f.no_codec = true;
  ASSERT_TRUE(f.Make());
  for (const ImageCopies& copies : f.engine.copies) {
    EXPECT_EQ(copies.grid, "");
    EXPECT_EQ(copies.viewer, "");
  }
  EXPECT_TRUE(f.FolderNames().empty());
  EXPECT_EQ(f.platform.error_stream,
            "vistrane: no picture codec could be started; the originals are "
            "shown\n");
  EXPECT_EQ(f.ConsoleLines().front(),
            "[T] [Warning] No decoder on this system, originals are shown "
            "(HEIC/HEIF on Windows needs the HEIF Image Extensions): jpg: 1, "
            "heic: 1, png: 1");
  // Make does not clear this stream, so the text of the first pass would fail the next check.
  f.platform.error_stream.clear();
  f.engine.options.quiet = true;
  ASSERT_TRUE(f.Make());
  EXPECT_EQ(f.platform.error_stream, "") << "-q prints nothing anywhere";
  // The reason speaks the catalogue's language, as the console does.
  f.engine.options.quiet = false;
  LoadCatalogue(&f.engine.catalogue, "ko", CatalogueReload::kAlways);
  ASSERT_TRUE(f.Make());
  EXPECT_EQ(f.platform.error_stream,
            "vistrane: 그림 코덱을 시작할 수 없어 원본을 표시합니다\n");
}

TEST(MakeImageCopies, BigDecodesShareTheBudgetAndOnlyRegularFilesAreDecoded) {
  // Big decodes of a third, half and the whole budget at once: each waits
  // until the others leave it room, so the running decodes never hold more
  // than the budget, and every copy is still made. One that alone would pass
  // it, and a name that is no regular file, keep their originals with one
  // warning each.
  CopiesFixture f;
  f.engine.images.clear();
  // Twelve pictures go through these costs three times. A decode of the whole budget has to run
  // alone, and three of the last kind together would pass it, so the mix forces waiting.
  const uint64_t costs[] = {kDecodeBudgetBytes / 3, kDecodeBudgetBytes / 2,
                            kDecodeBudgetBytes, kDecodeBudgetBytes / 3 + 1};
  for (int k = 0; k < 12; ++k) {
    const std::string name = "big" + std::to_string(k) + ".jpg";
    f.engine.images.push_back(name);
    f.platform.files["/pics/" + name] = "b";
    f.codec.decode_bytes["/pics/" + name] = costs[k % 4];
  }
  f.engine.images.push_back("huge.jpg");
  f.platform.files["/pics/huge.jpg"] = "h";
  // One byte over, which the message rounds up to 1025 MB. Waiting could never make room for it,
  // so it has to be turned away, not queued.
  f.codec.decode_bytes["/pics/huge.jpg"] = kDecodeBudgetBytes + 1;
  f.engine.images.push_back("fifo.jpg");
  f.platform.files["/pics/fifo.jpg"] = "";
  f.codec.not_regular = {"/pics/fifo.jpg"};
  f.codec.hold_ms = 5;
  ASSERT_TRUE(f.Make());
  for (size_t k = 0; k < 12; ++k) {
    EXPECT_NE(f.engine.copies[k].grid, "") << f.engine.images[k];
  }
  for (size_t k : {12, 13}) {
    EXPECT_EQ(f.engine.copies[k].grid, "") << f.engine.images[k];
  }
  ASSERT_EQ(f.codec.running_bytes.size(), 12u) << "huge and fifo: not decoded";
  for (uint64_t running : f.codec.running_bytes) {
    // Equality is allowed: a decode of the whole budget running alone sits exactly at the limit.
    EXPECT_LE(running, kDecodeBudgetBytes);
  }
  const Strings lines = f.ConsoleLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Strings(lines.end() - 2, lines.end()),
            (Strings{"[T] [Warning] Too large to decode within the memory "
                     "budget, the original is shown: huge.jpg (1025 MB > "
                     "1024 MB)",
                     "[T] [Warning] Not a regular file, the original is "
                     "shown: fifo.jpg"}));
}

TEST(MakeImageCopies, AnOutputFailureStopsTheStage) {
  struct Case {
    const char* what;
    bool fail_writes;
    // Zero lets the folder be created; any other value has to come back unchanged as errorCode.
    int folder_error;
    const char* path_start;
    int code;
  } cases[] = {
      {"disk full", true, 0, "/pics/index_files", FakePlatform::kDiskFull},
      {"no folder", false, 13, "/pics/index_files", 13},
  };
  for (const Case& c : cases) {
    CopiesFixture f;
    f.platform.fail_writes = c.fail_writes;
    f.platform.create_folder_error = c.folder_error;
    EXPECT_FALSE(f.Make()) << c.what;
    EXPECT_EQ(f.failure.errorCode, c.code) << c.what;
    // Only the start is compared, because a failed write may name a file inside the folder.
    EXPECT_EQ(f.failure.path.rfind(c.path_start, 0), 0u) << c.what;
    EXPECT_TRUE(f.FolderNames().empty()) << c.what;
  }
}

TEST(MakeImageCopies, QuietRunsShowNoProgress) {
  CopiesFixture f;
  f.engine.options.quiet = true;
  ASSERT_TRUE(f.Make());
  EXPECT_EQ(f.platform.console, "");
}

TEST(DropOwnCopies, TakesOnlyOwnCopiesInThePagesFolderOutOfTheImages) {
  struct Case {
    const char* page;
    const char* page_folder;
    Strings kept;
  } cases[] = {
      {"/pics/index.html",
       "/pics",
       {"a.jpg", "index_files/own.jpg", "other_files/g0123456789abcdef.jpg",
        "sub/index_files/g0123456789abcdef.jpg"}},
      // A page outside the source folder has its copies outside it too.
      {"/out/index.html",
       "/out",
       {"a.jpg", "index_files/g0123456789abcdef.jpg", "index_files/own.jpg",
        "other_files/g0123456789abcdef.jpg",
        "sub/index_files/g0123456789abcdef.jpg"}},
      {"/pics/sub/index.html",
       "/pics/sub",
       {"a.jpg", "index_files/g0123456789abcdef.jpg", "index_files/own.jpg",
        "other_files/g0123456789abcdef.jpg"}},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine.options.sourceDir = "/pics/";
    f.platform.canonical["/pics/"] = "/pics";
    f.platform.canonical[c.page] = c.page_folder;
    // For /pics/sub/index.html the copies folder is sub/index_files, so only the last entry goes.
    // The own.jpg entry stays in each case, as its name is not a copy's, and other_files belongs
    // to none of the pages.
    f.engine.images = {"a.jpg", "index_files/g0123456789abcdef.jpg",
                       "index_files/own.jpg",
                       "other_files/g0123456789abcdef.jpg",
                       "sub/index_files/g0123456789abcdef.jpg"};
    DropOwnCopies(f.engine, c.page);
    EXPECT_EQ(f.engine.images, c.kept) << c.page;
  }
}

TEST(GridCopyRequests, TwiceAndThreeTimesTheCellUntilTheyMeetTheLargestCopy) {
  struct Case {
    int64_t thumb_size;
    std::vector<int> sides;
  } cases[] = {
      {100, {200, 300}},          {1, {2, 3}},
      {900, {1800, 2560}},        {1280, {2560}},
      {int64_t{1} << 40, {2560}},
  };
  for (const Case& c : cases) {
    std::vector<int> sides;
    // 900 gives 1800 and 2700, which is cut to 2560. 1280 gives 2560 and 3840; both end at 2560,
    // so one request is left. 2^40 fits no int side, so the limit has to apply before the value is
    // narrowed.
    for (const ScaledImageRequest& request : GridCopyRequests(c.thumb_size)) {
      EXPECT_TRUE(request.crop && request.width == request.height);
      sides.push_back(request.width);
    }
    EXPECT_EQ(sides, c.sides) << c.thumb_size;
  }
}
