#include "engine/thumbnails/copies_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/copies_mark.h"
#include "tests/unit/fake_platform.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kFolder[] = "/p/index_files";
constexpr char kMarker[] = "/p/index_files/vistrane-copies.txt";

const char kCopyA[] = "g0000000000000001.jpg";
const char kCopyB[] = "g0000000000000002.jpg";
const char kCopyC[] = "v0000000000000003.jpg";

std::string InFolder(const char* name) {
  return std::string(kFolder) + "/" + name;
}

struct Machine {
  FakePlatform platform;
  Machine() { platform.canonical["/p/index.html"] = "/p"; }

  CopiesFolder Open(const char* page = "/p/index.html") {
    CopiesFolder folder;
    int error_code = 0;
    EXPECT_EQ(OpenCopiesFolder(platform, page, &folder, &error_code),
              CopiesFolderCheck::kReady);
    return folder;
  }

  // One run of `process`: reserves `names`, makes those missing, and
  // places its page unless `placed` says it failed.
  void Reserve(CopiesFolder* folder, uint64_t process, const Strings& names) {
    platform.process_id = process;
    std::string failed;
    int error_code = 0;
    ASSERT_TRUE(
        ReserveCopies(platform, folder, Set(names), &failed, &error_code));
    for (const std::string& name : names) {
      if (folder->listed.count(name) == 0) {
        platform.files[std::string(kFolder) + "/" + name] = "copy";
      }
    }
  }
  void Place(CopiesFolder& folder, uint64_t process, const Strings& names,
             bool page_written = true) {
    platform.process_id = process;
    bool placed = false;
    std::string failed;
    int error_code = 0;
    ASSERT_TRUE(PlacePageAndCopies(
        platform, folder, Set(names), [&] { return page_written; }, &placed,
        &failed, &error_code));
    EXPECT_EQ(placed, page_written);
  }

  Strings Copies() const {
    Strings names;
    for (const auto& [path, bytes] : platform.files) {
      const std::string prefix = std::string(kFolder) + "/";
      if (path.rfind(prefix, 0) == 0 &&
          IsCopyName(std::string_view(path).substr(prefix.size()))) {
        names.push_back(path.substr(prefix.size()));
      }
    }
    return names;
  }

  static CopyNameSet Set(const Strings& names) {
    return CopyNameSet(names.begin(), names.end());
  }
};

}  // namespace

TEST(OpenCopiesFolder, TakesOnlyAFolderTheEngineMadeAndTouchesNoOther) {
  struct Case {
    const char* what;
    std::vector<FakePlatform::Entry> entries;  // none: the folder is missing
    bool exists;
    const char* marker;  // the file of the marker's name, when not null
    CopiesFolderCheck check;
    // Written by another run after the marker was first looked for, just
    // before the folder is listed.
    const char* marked_meanwhile = nullptr;
  } cases[] = {
      {"missing: made now", {}, false, nullptr, CopiesFolderCheck::kReady},
      {"marked",
       {{kCopyA, false}, {"notes.txt", false}, {"vistrane-copies.txt", false}},
       true,
       "vistrane copies folder 1\nwrites 1\n",
       CopiesFolderCheck::kReady},
      {"an older run's: copies and a killed run's leftover",
       {{kCopyA, false}, {".vistrane-0123456789abcdef-7-0.tmp", false}},
       true,
       nullptr,
       CopiesFolderCheck::kReady},
      {"empty", {}, true, nullptr, CopiesFolderCheck::kReady},
      {"the user's: a copy's name beside a note",
       {{kCopyA, false}, {"notes.txt", false}},
       true,
       nullptr,
       CopiesFolderCheck::kNotOurs},
      {"the user's: a folder inside",
       {{"sub", true}},
       true,
       nullptr,
       CopiesFolderCheck::kNotOurs},
      {"a file of the marker's name that is none",
       {{kCopyA, false}, {"vistrane-copies.txt", false}},
       true,
       "my own list\n",
       CopiesFolderCheck::kNotOurs},
      {"made and marked by a run that started at the same moment",
       {{"vistrane-copies.lock", false}, {"vistrane-copies.txt", false}},
       true,
       nullptr,
       CopiesFolderCheck::kReady,
       "vistrane copies folder 1\nwrites 1\n"},
      {"a file of the marker's name put there meanwhile",
       {{"vistrane-copies.txt", false}},
       true,
       nullptr,
       CopiesFolderCheck::kNotOurs,
       "my own list\n"},
  };
  for (const Case& c : cases) {
    Machine m;
    if (c.exists) m.platform.AddFolder(kFolder, c.entries);
    if (c.marker != nullptr) m.platform.files[kMarker] = c.marker;
    if (c.marked_meanwhile != nullptr) {
      m.platform.before_listing = [&](std::string_view) {
        m.platform.files[kMarker] = c.marked_meanwhile;
      };
    }
    CopiesFolder folder;
    int error_code = 0;
    EXPECT_EQ(
        OpenCopiesFolder(m.platform, "/p/index.html", &folder, &error_code),
        c.check)
        << c.what;
    EXPECT_EQ(folder.path, kFolder) << c.what;
    EXPECT_EQ(folder.fromPage, "index_files/") << c.what;
    EXPECT_TRUE(m.platform.commits.empty()) << c.what;
    EXPECT_TRUE(m.platform.removed.empty()) << c.what;

    // Before the scan only a folder that is there and the engine's is
    // opened (and listed meanwhile); a missing one is not made yet. With
    // another run holding the lock, the listing is left to its finish.
    for (const bool busy : {false, true}) {
      Machine early;
      early.platform.folder_readers = 4;
      if (busy)
        early.platform.busy_locks.insert(std::string(kFolder) +
                                         "/vistrane-copies.lock");
      if (c.exists) early.platform.AddFolder(kFolder, c.entries);
      if (c.marker != nullptr) early.platform.files[kMarker] = c.marker;
      if (c.marked_meanwhile != nullptr) {
        early.platform.before_listing = [&](std::string_view) {
          early.platform.files[kMarker] = c.marked_meanwhile;
        };
      }
      const bool opens = c.exists && c.check == CopiesFolderCheck::kReady;
      CopiesFolder opened;
      ASSERT_EQ(
          OpenExistingCopiesFolder(early.platform, "/p/index.html", &opened),
          opens)
          << c.what;
      EXPECT_EQ(early.platform.FolderExists(kFolder), c.exists) << c.what;
      if (opens) {
        std::string failed_path;
        EXPECT_TRUE(FinishCopiesListing(&opened, &failed_path, &error_code))
            << c.what;
        EXPECT_EQ(opened.listed.count(kCopyA),
                  static_cast<size_t>(
                      std::count_if(c.entries.begin(), c.entries.end(),
                                    [](const FakePlatform::Entry& entry) {
                                      return entry.name == kCopyA;
                                    })))
            << c.what;
        EXPECT_NE(opened.heldLock, nullptr) << c.what;
      } else {
        EXPECT_EQ(opened.listing, nullptr) << c.what;
      }
      EXPECT_TRUE(early.platform.commits.empty()) << c.what;
    }
  }
}

TEST(OpenCopiesFolder, APageThatIsNoFileAndALinkToNowhereHaveNoFolder) {
  Machine m;
  CopiesFolder folder;
  int error_code = 0;
  // The fake knows no folder for this page: a device or a pipe.
  EXPECT_EQ(OpenCopiesFolder(m.platform, "/dev/null", &folder, &error_code),
            CopiesFolderCheck::kNoPlace);
  m.platform.create_folder_error = FakePlatform::kDiskFull;
  m.platform.links_to_nowhere.insert(kFolder);
  EXPECT_EQ(OpenCopiesFolder(m.platform, "/p/index.html", &folder, &error_code),
            CopiesFolderCheck::kLinkToNowhere);
  m.platform.links_to_nowhere.clear();
  EXPECT_EQ(OpenCopiesFolder(m.platform, "/p/index.html", &folder, &error_code),
            CopiesFolderCheck::kFailed);
  EXPECT_EQ(error_code, FakePlatform::kDiskFull);
  EXPECT_TRUE(m.platform.commits.empty());
}

TEST(PlacePageAndCopies, RemovesOnlyWhatNoPageInPlaceAndNoLiveRunNames) {
  // Two runs at once on one page, then a run that ended without placing.
  Machine m;
  CopiesFolder a = m.Open();
  m.Reserve(&a, 1, {kCopyA});
  m.platform.other_live_processes = {1, 2};
  CopiesFolder b = m.Open();
  m.Reserve(&b, 2, {kCopyB});
  // The second run's page goes first; the first run's copy is its own
  // reservation's until that run is done.
  m.Place(b, 2, {kCopyB});
  EXPECT_EQ(m.Copies(), (Strings{kCopyA, kCopyB}));
  m.platform.other_live_processes = {1};
  m.Place(a, 1, {kCopyA});
  EXPECT_EQ(m.Copies(), (Strings{kCopyA})) << "the page in place names A";

  // A run that was killed after making its copy: its reservation ends
  // with its process, and the next run removes the copy.
  CopiesFolder killed = m.Open();
  m.Reserve(&killed, 3, {kCopyC});
  m.platform.other_live_processes = {};
  CopiesFolder next = m.Open();
  m.Reserve(&next, 4, {kCopyA});
  m.Place(next, 4, {kCopyA});
  EXPECT_EQ(m.Copies(), (Strings{kCopyA}));
  EXPECT_EQ(m.platform.files[kMarker].find("run "), std::string::npos)
      << m.platform.files[kMarker];
}

TEST(PlacePageAndCopies, APageThatWasNotWrittenKeepsWhatTheOldPageNames) {
  Machine m;
  CopiesFolder first = m.Open();
  m.Reserve(&first, 1, {kCopyA});
  m.Place(first, 1, {kCopyA});
  CopiesFolder failed = m.Open();
  m.Reserve(&failed, 1, {kCopyB});
  m.Place(failed, 1, {kCopyB}, false);
  // The old page still stands and names A.
  EXPECT_EQ(m.platform.files.count(InFolder(kCopyA)), 1u);
}

TEST(PlacePageAndCopies, PagesSharingTheFolderKeepEachOthersCopies) {
  // On POSIX "index.html" and "index.HTML" are two pages with one folder.
  Machine m;
  m.platform.canonical["/p/index.HTML"] = "/p";
  CopiesFolder lower = m.Open("/p/index.html");
  m.Reserve(&lower, 1, {kCopyA});
  m.Place(lower, 1, {kCopyA});
  CopiesFolder upper = m.Open("/p/index.HTML");
  m.Reserve(&upper, 1, {kCopyB});
  m.Place(upper, 1, {kCopyB});
  CopiesFolder again = m.Open("/p/index.html");
  m.Reserve(&again, 1, {kCopyC});
  m.Place(again, 1, {kCopyC});
  EXPECT_EQ(m.Copies(), (Strings{kCopyB, kCopyC}));
}

TEST(PlacePageAndCopies, APageNameOfAnyBytesIsRecordedIntact) {
  Machine m;
  // Written raw, its second line would read as a run that has ended.
  const char odd_page[] = "/p/x%0A\nrun 5\nindex.HTML";
  m.platform.canonical[odd_page] = "/p";
  // A page whose name holds a line end and the escape sign, made to share
  // the folder: the other page's runs must read its record back.
  m.Open();
  CopiesFolder odd = m.Open(odd_page);
  odd.path = kFolder;
  m.Reserve(&odd, 1, {kCopyA});
  m.Place(odd, 1, {kCopyA});
  for (int round = 0; round < 2; ++round) {
    CopiesFolder plain = m.Open();
    m.Reserve(&plain, 1, {kCopyB});
    m.Place(plain, 1, {kCopyB});
  }
  EXPECT_EQ(m.Copies(), (Strings{kCopyA, kCopyB})) << m.platform.files[kMarker];
}
