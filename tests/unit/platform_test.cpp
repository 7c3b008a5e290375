// The real platform of the machine the tests run on (natively, or the Win32
// side under Wine), on a temporary folder.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "platform/temporary_name.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "platform/name_order.h"
#include "platform/user_environment.h"
#ifdef _WIN32
#include <windows.h>
// Both systems then spell the process id call the same way, so the tests that build names from the
// running process need no branch of their own.
#define getpid GetCurrentProcessId
#else
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_file-posix.h"
#endif

namespace fs = std::filesystem;

namespace {

// The platform interface takes and returns paths as UTF-8 bytes. u8string() gives those on both
// systems, while string() on Windows would go through the current code page. The copy is needed
// because char8_t text does not convert to std::string by itself.
std::string Utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The reverse of Utf8. Building the path from plain char text would make Windows read the bytes in
// its code page and garble names such as those in HandlesNonAsciiNames.
fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// Each test starts with a folder of its own that holds exactly a.png, one byte long, and the empty
// folder sub. Expected listings and file counts below include these two, so a change to SetUp
// changes those numbers.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps test processes that run side by side out of each other's folder.
    root_ = fs::temp_directory_path() /
            ("vistrane-platform-" + std::to_string(random()));
    fs::create_directories(root_ / "sub");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the platform or a test looks at it.
    std::ofstream(root_ / "a.png") << "x";
    platform_ = CreateSystemPlatform(0, nullptr);
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that cannot be removed does not
    // fail a test that has already passed.
    fs::remove_all(root_, ignored);
  }

  // An empty argument gives the root with a separator at its end, because path's operator/ adds
  // one. A slash inside the argument stays as written, so on Windows a result can mix both kinds
  // of separator.
  std::string Path(const std::string& relative) const {
    return Utf8(root_ / FromUtf8(relative));
  }
  // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
  // empty string, so a comparison with expected text also fails when the file is missing.
  static std::string Read(const std::string& path) {
    std::ifstream in(FromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Folders are listed along with files. A directory iterator promises no order, hence the sort by
  // bytes, which lets tests compare whole lists and catch any stray temporary file.
  std::vector<std::string> FilesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(Utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace

TEST_F(PlatformTest, ListsEntriesWithKindAndFolderIdentity) {
  FolderListing listing;
  ASSERT_TRUE(platform_->Files().ListFolder(Path(""), &listing));
  std::vector<std::pair<std::string, bool>> entries;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    entries.emplace_back(std::string(listing.Name(i)),
                         listing.entries[i].is_folder);
  }
  // This test is about names and kinds only, so sorting here makes it independent of the order
  // ListFolder gives.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{
                         {"a.png", false}, {"sub", true}}));
  EXPECT_TRUE(listing.identity.known);

  FolderListing again, sub;
  // Path("") already ends in a separator, so this spelling has one more, yet it must yield the
  // same folder identity.
  ASSERT_TRUE(
      platform_->Files().ListFolder(Path("") + platform_->Separator(), &again));
  ASSERT_TRUE(platform_->Files().ListFolder(Path("sub"), &sub));
  EXPECT_TRUE(listing.identity == again.identity);
  EXPECT_FALSE(listing.identity == sub.identity);
  EXPECT_FALSE(platform_->Files().ListFolder(Path("missing"), &sub));
}

TEST_F(PlatformTest, OutputFileReplacesTheTargetOnlyOnCommit) {
  const std::string target = Path("page.html");
  std::ofstream(FromUtf8(target)) << "old page";
  {
    // The inner scope ends the file's life without Commit, which has to leave both the old page
    // and the folder's list of names untouched.
    std::unique_ptr<OutputFile> file =
        platform_->Files().CreateOutputFile(target);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("half"));
    // Dropped without Commit: the run failed.
  }
  EXPECT_EQ(Read(target), "old page");
  EXPECT_EQ(FilesIn(root_),
            (std::vector<std::string>{"a.png", "page.html", "sub"}));

  std::unique_ptr<OutputFile> file =
      platform_->Files().CreateOutputFile(target);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Write("new "));
  ASSERT_TRUE(file->Write("page"));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(Read(target), "new page");
  EXPECT_EQ(FilesIn(root_),
            (std::vector<std::string>{"a.png", "page.html", "sub"}));

  // A failed creation still hands back an object, which carries the failure. That is why the
  // result can be used here without a null check.
  EXPECT_TRUE(
      platform_->Files().CreateOutputFile(Path("missing/x.html"))->Failed());
}

TEST_F(PlatformTest, OutputFileTakesAnyLegalNameAndWritesDevicesInPlace) {
  // The temporary name must not be longer than the target's own.
  const std::string longest = Path(std::string(251, 'n') + ".htm");
  // The name is 251 + 4 = 255 characters, the longest a single name may be on NTFS and the usual
  // Linux file systems. A temporary name made by adding a suffix to it could not be created.
  std::unique_ptr<OutputFile> file =
      platform_->Files().CreateOutputFile(longest);
  ASSERT_FALSE(file->Failed()) << file->ErrorCode();
  ASSERT_TRUE(file->Write("long"));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(Read(longest), "long");
  // The three are a.png, sub and the long page, so no temporary file remains.
  EXPECT_EQ(FilesIn(root_).size(), 3u);

#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  // Renaming a finished file over a device would put an ordinary file in its place, so here the
  // bytes have to go to the device itself.
  file = platform_->Files().CreateOutputFile(device);
  EXPECT_TRUE(file->Write("gone") && file->Commit()) << file->ErrorCode();
}

TEST_F(PlatformTest, OutputFileErrorCodeTellsTheCause) {
  std::ofstream(FromUtf8(Path("locked.html"))) << "kept";
  // On POSIX a rename asks for write permission on the folder, not on the file it replaces. A
  // read-only page is therefore refused only if the target itself is checked.
  fs::permissions(FromUtf8(Path("locked.html")), fs::perms::owner_read |
                                                     fs::perms::group_read |
                                                     fs::perms::others_read);
#ifdef _WIN32
  const int kMissingFolder = 3;   // ERROR_PATH_NOT_FOUND
  const int kFolderInTheWay = 5;  // ERROR_ACCESS_DENIED
  const int kReadOnly = 5;
#else
  const int kMissingFolder = ENOENT;
  const int kFolderInTheWay = EISDIR;
  const int kReadOnly = EACCES;
#endif
  struct Case {
    const char* target;
    int code;
  } cases[] = {
      {"missing/x.html", kMissingFolder},
      {"sub", kFolderInTheWay},
      {"locked.html", kReadOnly},
  };
  for (const Case& c : cases) {
    std::unique_ptr<OutputFile> file =
        platform_->Files().CreateOutputFile(Path(c.target));
    // The code is already there after creation, before anything is written, and the Write and
    // Commit that follow must both refuse.
    EXPECT_EQ(file->ErrorCode(), c.code) << c.target;
    EXPECT_FALSE(file->Write("x")) << c.target;
    EXPECT_FALSE(file->Commit()) << c.target;
  }
  EXPECT_EQ(Read(Path("locked.html")), "kept");
  EXPECT_FALSE(fs::exists(root_ / "missing"));
  EXPECT_TRUE(fs::is_empty(root_ / "sub"));
  EXPECT_FALSE(platform_->DescribeError(kReadOnly).empty());
  // Plain deletion on Windows refuses a file marked read-only, so the write permission comes back
  // before TearDown removes the folder.
  fs::permissions(FromUtf8(Path("locked.html")), fs::perms::owner_write,
                  fs::perm_options::add);
}

TEST_F(PlatformTest, NextOutputFileRemovesOnlyLeftoversOfEndedRuns) {
  const std::string target = Path("index.html");
  const std::string prefix = TemporaryNamePrefix("index.html");
  // What a killed run leaves: a temporary file nobody holds any more.
  const std::string stale = Path(TemporaryName(prefix, 99999, 7));
  std::ofstream(FromUtf8(stale)) << "partial";
  std::ofstream(FromUtf8(
      Path(TemporaryName(TemporaryNamePrefix("other.html"), 99999, 7))))
      << "another target's";
  // The longer form older builds left: removed once its writer is gone,
  // kept while it runs (and, on Windows, holds the file open).
  const std::string older_gone = Path("index.html.vistrane-2147483647-0.tmp");
  // The first number in this older form is the writer's process id. The test's own id plays a
  // writer that still runs, and 2147483647, far above the ids Linux gives out, plays one that has
  // ended.
  const std::string older_live =
      Path("index.html.vistrane-" + std::to_string(getpid()) + "-0.tmp");
  std::ofstream(FromUtf8(older_gone)) << "partial";
  std::ofstream(FromUtf8(older_live)) << "partial";
#ifdef _WIN32
  // Older builds shared their open temporary file with no one.
  HANDLE older_writer =
      CreateFileW(FromUtf8(older_live).wstring().c_str(), GENERIC_WRITE, 0,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with this value and not with null. While the handle is open with
  // share mode 0, other attempts to open or delete the file fail.
  ASSERT_NE(older_writer, INVALID_HANDLE_VALUE);
#endif
  // Counts only names that belong to index.html's prefix. The other target's leftover is not among
  // them, nor is the older form: the count of 1 below is reached while the live older file still
  // exists.
  auto temporaries = [&] {
    size_t n = 0;
    for (const std::string& name : FilesIn(root_)) {
      n += IsTemporaryName(prefix, name) ? 1 : 0;
    }
    return n;
  };

  // Creating the output file is what triggers the clean-up; the test makes no separate call for
  // it.
  std::unique_ptr<OutputFile> live =
      platform_->Files().CreateOutputFile(target);
  ASSERT_FALSE(live->Failed());
  EXPECT_FALSE(fs::exists(FromUtf8(stale)));
  EXPECT_FALSE(fs::exists(FromUtf8(older_gone)));
  EXPECT_TRUE(fs::exists(FromUtf8(older_live)));
  EXPECT_EQ(temporaries(), 1u);
  ASSERT_TRUE(live->Write("first"));

  // A second writer on the same target leaves the live one's file alone.
  std::unique_ptr<OutputFile> second =
      platform_->Files().CreateOutputFile(target);
  ASSERT_FALSE(second->Failed());
  EXPECT_EQ(temporaries(), 2u);
  // The second writer commits first, and its page is then replaced by the first writer's. The last
  // Commit decides the content, whatever the order of creation, so the page ends as "first".
  ASSERT_TRUE(second->Write("second") && second->Commit());
  ASSERT_TRUE(live->Commit());
  EXPECT_EQ(Read(target), "first");
  EXPECT_EQ(temporaries(), 0u);
  // a.png, sub, index.html, the other target's and the live older one's
  EXPECT_EQ(FilesIn(root_).size(), 5u);
#ifdef _WIN32
  // The handle must be closed before TearDown, since the file could not be deleted while it is
  // open unshared.
  CloseHandle(older_writer);
#endif
}

TEST_F(PlatformTest, IdentifiesAFileThroughAnyOfItsNames) {
  std::ofstream(FromUtf8(Path("b.png"))) << "y";
  // A hard link is a second name for the same file and not a copy, so both names must give one
  // identity and a link count of 2.
  fs::create_hard_link(root_ / "a.png", root_ / "twin.png");
  FileIdentity a, twin, b;
  ASSERT_TRUE(platform_->Files().IdentifyFile(Path("a.png"), &a));
  ASSERT_TRUE(platform_->Files().IdentifyFile(Path("twin.png"), &twin));
  ASSERT_TRUE(platform_->Files().IdentifyFile(Path("b.png"), &b));
  EXPECT_TRUE(a.SameFileAs(twin));
  EXPECT_FALSE(a.SameFileAs(b));
  EXPECT_EQ(a.links, 2u);
  EXPECT_EQ(b.links, 1u);
  EXPECT_EQ(b.name, "b.png");
  EXPECT_FALSE(platform_->Files().IdentifyFile(Path("none.png"), &b));
}

#ifndef _WIN32
// A page with several names cannot be replaced by rename, as the other names would keep the old
// content. This test covers both ways of writing: into the existing file, and by rename once a
// single name is left.
TEST_F(PlatformTest, ReplacedPageKeepsModeLinksAndLinkTarget) {
  const std::string page = Path("page.html");
  std::ofstream(FromUtf8(page)) << "old";
  ::chmod(page.c_str(), 0640);
  const std::string other_name = Path("sub/same.html");
  ASSERT_EQ(::link(page.c_str(), other_name.c_str()), 0);
  const std::string link = Path("link.html");
  ASSERT_EQ(::symlink(page.c_str(), link.c_str()), 0);

  // The first round writes through the page's own name, the second through the symbolic link. The
  // text contains the path used, so content left from the first round cannot pass for the second.
  for (const std::string& via : {page, link}) {
    std::unique_ptr<OutputFile> file = platform_->Files().CreateOutputFile(via);
    ASSERT_TRUE(file->Write("new " + via) && file->Commit());
    struct stat info, other;
    ASSERT_EQ(::stat(page.c_str(), &info), 0);
    ASSERT_EQ(::stat(other_name.c_str(), &other), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits with set-user-id,
    // set-group-id and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << via;
    // Equal inode numbers show that the two names still share one file after the write.
    EXPECT_EQ(info.st_ino, other.st_ino) << via;
    EXPECT_EQ(Read(other_name), "new " + via);
    // A rename onto the link's own path would have turned the link into an ordinary file and left
    // the page behind it unchanged.
    EXPECT_TRUE(fs::is_symlink(FromUtf8(link)));
  }

  // With one name left the page is replaced by rename, mode still kept.
  ::unlink(other_name.c_str());
  ::chmod(page.c_str(), 0604);
  // Mode 0604 differs from the earlier 0640 and from the 0644 a new file gets under the common
  // umask 022, so it can only come from the page being replaced.
  std::unique_ptr<OutputFile> file = platform_->Files().CreateOutputFile(page);
  ASSERT_TRUE(file->Write("renamed") && file->Commit());
  struct stat info;
  ASSERT_EQ(::stat(page.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(Read(page), "renamed");
}
#endif

TEST_F(PlatformTest, ReadsFilesAndTellsFilesFromFolders) {
  std::string bytes;
  ASSERT_TRUE(platform_->Files().ReadFile(Path("a.png"), &bytes));
  EXPECT_EQ(bytes, "x");
  EXPECT_FALSE(platform_->Files().ReadFile(Path("none"), &bytes));
  EXPECT_TRUE(platform_->Files().FileExists(Path("a.png")));
  // Each query answers for its own kind: a folder is not an existing file, and a file is not an
  // existing folder.
  EXPECT_FALSE(platform_->Files().FileExists(Path("sub")));
  EXPECT_TRUE(platform_->Files().FolderExists(Path("sub")));
  EXPECT_FALSE(platform_->Files().FolderExists(Path("a.png")));
}

TEST_F(PlatformTest, HandlesNonAsciiNames) {
  const std::string name = "여행 2024";
  fs::create_directories(root_ / FromUtf8(name));
  std::ofstream(root_ / FromUtf8(name) / FromUtf8("바다.PNG")) << "y";
  FolderListing listing;
  ASSERT_TRUE(platform_->Files().ListFolder(Path(name), &listing));
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.Name(0), "바다.PNG");
}

// Each expected result has as many characters as its input. Characters without case, such as
// digits, '#' and Hangul, pass through unchanged.
TEST(PlatformCaseMapping, IsUnicodeNotAsciiOnly) {
  std::unique_ptr<Platform> platform = CreateSystemPlatform(0, nullptr);
  EXPECT_EQ(platform->LowerCase("JPG"), "jpg");
  EXPECT_EQ(platform->LowerCase("ÄÖÜ ÉCLAIR"), "äöü éclair");
  EXPECT_EQ(platform->UpperCase("#e6e6fa"), "#E6E6FA");
  EXPECT_EQ(platform->UpperCase("ñ"), "Ñ");
  // The last letter becomes the ordinary small sigma and not the final form used at the end of a
  // word, so the mapping goes letter by letter and ignores context.
  EXPECT_EQ(platform->LowerCase("ΣΑΣ"), "σασ");
  EXPECT_EQ(platform->LowerCase("한글 KO"), "한글 ko");
}

namespace {

// Keeps the listing's own order, unlike FilesIn, because the tests that use it check that very
// order.
std::vector<std::string> Names(const FolderListing& listing) {
  std::vector<std::string> names;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    names.emplace_back(listing.Name(i));
  }
  return names;
}

}  // namespace

TEST(SortInNtfsOrder, OrdersByUpperCasedUtf16CodeUnits) {
  // A small stand-in for the system's table: ASCII plus two letters whose
  // upper case lies outside Latin-1 or outside ASCII.
  std::vector<char16_t> table(0x10000);
  // The counter is wider than the 16-bit units it visits: a char16_t would wrap from 0xFFFF to 0
  // and the loop would never end.
  for (uint32_t unit = 0; unit < table.size(); ++unit) {
    table[unit] = static_cast<char16_t>(unit);
  }
  for (char16_t c = 'a'; c <= 'z'; ++c) table[c] = c - 'a' + 'A';
  table[0xE9] = 0xC9;   // é -> É
  table[0xFF] = 0x178;  // ÿ -> Ÿ
  int fetches = 0;
  // Counting the calls lets the test see when the sort asks for the table and how often.
  auto upcase = [&] {
    ++fetches;
    return table.data();
  };

  FolderListing listing;
  // Some literals are split because a hex escape takes in every hex digit after it: in "\xFF"
  // "bad.png" the b, a and d would otherwise join the escape, as would the c of "clair".
  for (const char* name :
       {"img10.png",
        "\xFF"
        "bad.png",
        "IMG2.png", "\xEE\x80\x80.png", "img2.png", "\xF0\x9F\x98\x80.png",
        "Img1.png", "\xC3\xBF.png", "_x.png",
        "\xC3\xA9"
        "clair.png",
        "Zebra.png", "\xED\x95\x9C.png", "a.png", "B.png",
        "\xFE"
        "bad.png"}) {
    listing.Add(name, false);
  }
  listing.entries[2].is_folder = true;  // kinds travel with their names
  SortInNtfsOrder(&listing, upcase);
  // Worked cases: IMG1. sorts before IMG10 since '.' is 0x2E and '0' is 0x30. '_' (0x5F) follows Z
  // (0x5A) because letters are compared in upper case. The emoji's first unit D83D is below E000,
  // although in UTF-8 its bytes, starting with F0, would sort after EE.
  EXPECT_EQ(Names(listing),
            (std::vector<std::string>{
                "a.png", "B.png", "Img1.png", "img10.png", "IMG2.png",
                "img2.png",  // equal in upper case: byte order
                "Zebra.png", "_x.png",
                "\xC3\xA9"
                "clair.png",             // U+00C9
                "\xC3\xBF.png",          // U+0178
                "\xED\x95\x9C.png",      // U+D55C, Hangul
                "\xF0\x9F\x98\x80.png",  // surrogates D83D DE00
                "\xEE\x80\x80.png",      // U+E000, above the surrogates
                "\xFE"
                "bad.png",
                "\xFF"
                "bad.png"}));  // not UTF-8: last
  // IMG2.png was entry 2 when it was marked as a folder and is entry 4 after the sort.
  EXPECT_TRUE(listing.entries[4].is_folder);
  // One fetch serves the whole sort, however many comparisons it makes.
  EXPECT_EQ(fetches, 1);

  FolderListing ascii;
  for (const char* name : {"b", "A", "a"}) ascii.Add(name, false);
  SortInNtfsOrder(&ascii, upcase);
  EXPECT_EQ(Names(ascii), (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(fetches, 1);  // ASCII names need no table
}

// The rows fix the precedence: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, where a variable set
// to nothing counts as unset. From the value taken, the first non-empty entry is cut at '_', '.'
// or '@', so "en_GB:ko" gives "en".
TEST(MessagesLanguage, FollowsTheGnuOrder) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    const char* language;
  } cases[] = {
      {{}, ""},
      {{{"LANG", "ko_KR.UTF-8"}}, "ko"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ko_KR"}}, "ko"},
      {{{"LC_MESSAGES", "en_GB"}, {"LC_ALL", "ko_KR.UTF-8"}}, "ko"},
      {{{"LC_ALL", "en_US"}, {"LANGUAGE", "ko:en"}}, "ko"},
      {{{"LANG", "ko_KR"}, {"LANGUAGE", "en_GB:ko"}}, "en"},
      {{{"LANG", "ko_KR"}, {"LANGUAGE", ":fr"}}, "fr"},  // empty entry
      {{{"LANG", "ko_KR"}, {"LANGUAGE", ""}}, "ko"},     // empty: skipped
      {{{"LANG", "ko_KR"}, {"LC_ALL", ""}}, "ko"},
      {{{"LANG", "C.UTF-8"}}, "C"},
      {{{"LANG", "ko@euro"}}, "ko"},
  };
  for (const Case& c : cases) {
    // Plays the part of getenv: null for a variable that is not set, an empty string for one that
    // is set to nothing. The pointer stays valid because the row's map outlives the call.
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(MessagesLanguage(lookup), c.language) << shown;
  }
}

// Being on a terminal is required, and then either NO_COLOR or TERM=dumb turns colour off. A
// missing or empty TERM does not count as dumb.
TEST(WantsColour, OnlyOnATerminalTheUserDidNotMute) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    bool terminal;
    Env env;
    bool colour;
  } cases[] = {
      {true, {}, true},
      {true, {{"TERM", "xterm-256color"}}, true},
      {false, {{"TERM", "xterm-256color"}}, false},
      {true, {{"NO_COLOR", "1"}}, false},
      {true, {{"NO_COLOR", ""}}, false},  // any value, even empty
      {true, {{"TERM", "dumb"}}, false},
      {true, {{"TERM", ""}}, true},
  };
  for (const Case& c : cases) {
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(WantsColour(c.terminal, lookup), c.colour)
        << c.terminal << " " << c.env.size();
  }
}

#ifndef _WIN32
// ListFolder has to deliver this order by itself, so the files are made in a mixed order and the
// result is compared unsorted.
TEST_F(PlatformTest, PosixListsInTheOrderNtfsGives) {
  const char* names[] = {"img10.png",
                         "IMG2.png",
                         "img2.png",
                         "Img1.png",
                         "\xC3\xA9"
                         "clair.png",
                         "Zebra.png",
                         "\xC3\xBF.png",
                         "\xED\x95\x9C\xEA\xB8\x80.png",
                         "\xC3\x9F.png",
                         "\xFF"
                         "bad.png"};
  // The fixture's own entries go first, so the expected list holds only the names made here.
  fs::remove_all(root_ / "sub");
  fs::remove(root_ / "a.png");
  for (const char* name : names) {
    // The raw bytes go straight into the path, since one of these names is not valid UTF-8.
    std::ofstream(root_ / fs::path(std::string(name))) << "x";
  }
  // The folder is made last and must come out between img2.png and Zebra.png: folders are not
  // grouped ahead of files.
  fs::create_directories(root_ / "Sub");
  FolderListing listing;
  ASSERT_TRUE(platform_->Files().ListFolder(Path(""), &listing));
  EXPECT_EQ(
      Names(listing),
      (std::vector<std::string>{
          "Img1.png", "img10.png", "IMG2.png", "img2.png", "Sub", "Zebra.png",
          "\xC3\xA9"
          "clair.png",
          "\xC3\x9F.png",  // ß has no single upper case: stays U+00DF
          "\xC3\xBF.png",  // ÿ -> U+0178
          "\xED\x95\x9C\xEA\xB8\x80.png",
          "\xFF"
          "bad.png"}));
  EXPECT_TRUE(listing.entries[4].is_folder);
}
#endif

#ifndef _WIN32
// Following such a path to its very end would pass through the descriptor and arrive at whatever
// it is open on, losing its number. The links therefore have to be followed only until a
// descriptor's path appears.
TEST_F(PlatformTest, PosixTellsPathsThatNameItsOwnDescriptors) {
  fs::create_symlink("/dev/stdout", root_ / "out.html");
  // The link's text is relative, so it is resolved from the folder the link lies in: chain.html
  // leads to out.html and from there to /dev/stdout.
  fs::create_symlink("out.html", root_ / "chain.html");
  fs::create_symlink("/proc/self/fd", root_ / "fds");
  const std::string own = "/proc/" + std::to_string(getpid());
  // A descriptor of -1 means the path names none of this process's own. The last two rows show
  // that the final part must be a number and nothing else: neither an empty name nor "1x" will do.
  const struct {
    std::string path;
    int descriptor;
  } cases[] = {
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/1", 1},
      {"/proc/self/fd/2", 2},
      {own + "/fd/1", 1},
      {"/proc/thread-self/fd/1", 1},
      {Path("out.html"), 1},
      {Path("chain.html"), 1},
      {Path("fds") + "/2", 2},
      // Another process's descriptors and ordinary files are not this
      // run's.
      {"/proc/1/fd/1", -1},
      {"/dev/null", -1},
      {Path("a.png"), -1},
      {Path("missing.html"), -1},
      {"/proc/self/fd/", -1},
      {"/proc/self/fd/1x", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnDescriptorNamed(c.path), c.descriptor) << c.path;
  }
  // Such a path spells no folder of its own: the page lands where the
  // descriptor's file lies, if it is a file.
  EXPECT_EQ(platform_->Files().SpelledFolderOfFile(Path("chain.html")),
            platform_->Files().FolderOfFile(Path("chain.html")));
}
#endif

TEST_F(PlatformTest, MakesFoldersTellsSizeAndTimeAndRemovesFiles) {
  int code = 0;
  EXPECT_TRUE(platform_->Files().CreateFolder(Path("copies"), &code));
  EXPECT_TRUE(fs::is_directory(root_ / "copies"));
  // A folder that already exists counts as success, while a file of that name does not.
  EXPECT_TRUE(platform_->Files().CreateFolder(Path("copies"), &code))
      << "made before";
  EXPECT_FALSE(platform_->Files().CreateFolder(Path("a.png"), &code))
      << "a file";
  EXPECT_NE(code, 0);
  // Cleared so that the next failure has to set the code itself and cannot pass on the one left by
  // the call before.
  code = 0;
  // Only the last folder of a path is made; a missing parent is an error.
  EXPECT_FALSE(platform_->Files().CreateFolder(Path("missing/copies"), &code));
  EXPECT_NE(code, 0);

  FileStatus before;
  ASSERT_TRUE(platform_->Files().ReadFileStatus(Path("a.png"), &before));
  EXPECT_EQ(before.size, 1u);
  // Setting the time back a whole hour makes the difference visible even where a file system keeps
  // times coarsely, without the test having to wait.
  fs::last_write_time(root_ / "a.png", fs::last_write_time(root_ / "a.png") -
                                           std::chrono::hours(1));
  FileStatus after;
  ASSERT_TRUE(platform_->Files().ReadFileStatus(Path("a.png"), &after));
  EXPECT_NE(after.modified, before.modified);
  EXPECT_FALSE(platform_->Files().ReadFileStatus(Path("none.png"), &after));

  EXPECT_TRUE(platform_->Files().RemoveFile(Path("a.png")));
  EXPECT_FALSE(fs::exists(root_ / "a.png"));
  EXPECT_FALSE(platform_->Files().RemoveFile(Path("a.png")));
}

// This clean-up covers a whole folder without being told the targets, so it must recognise
// temporary files by name alone and still tell a dead writer's file from a live one's.
TEST_F(PlatformTest, LeftoversOfAnyTargetGoButALiveWritersFileStays) {
  const std::string folder = Path("copies");
  fs::create_directories(FromUtf8(folder));
  const std::string inside = folder + platform_->Separator();
  for (const char* target :
       {"g0123456789abcdef.jpg", "v0123456789abcdef.jpg"}) {
    std::ofstream(
        FromUtf8(inside + TemporaryName(TemporaryNamePrefix(target), 99999, 3)))
        << "half";
  }
  // Ending in .tmp is not enough to make a file a leftover.
  std::ofstream(FromUtf8(inside + "notes.tmp")) << "the user's";
  std::ofstream(FromUtf8(inside + "g0123456789abcdef.jpg")) << "whole";
  std::unique_ptr<OutputFile> live =
      platform_->Files().CreateOutputFile(inside + "gfedcba9876543210.jpg");
  ASSERT_FALSE(live->Failed());
  ASSERT_TRUE(live->Write("being written"));
  platform_->Files().RemoveLeftoverTemporaries(folder);
  std::vector<std::string> left = FilesIn(FromUtf8(folder));
  ASSERT_EQ(left.size(), 3u);  // the user's, the whole copy, the live one
  // FilesIn sorts, so the live file's temporary name is expected ahead of g0123456789abcdef.jpg. A
  // temporary name that began with its target's own gfed would come after it.
  EXPECT_TRUE(IsAnyTemporaryName(left[0])) << left[0];
  EXPECT_EQ(left[1], "g0123456789abcdef.jpg");
  EXPECT_EQ(left[2], "notes.tmp");
  // The writer must still be able to finish after the clean-up has passed over its file.
  ASSERT_TRUE(live->Commit());
}

// The scan's readers list folders while the copy workers write beside
// them: the file system keeps what a listing learns and every new output
// file asks, from any number of threads at once (ThreadSanitizer reports
// any member read outside its lock).
TEST_F(PlatformTest, FileSystemServesListingsAndWritesFromManyThreadsAtOnce) {
  constexpr int kThreads = 6;
  constexpr int kFoldersEach = 40;
  // Built by appending: "d" + std::to_string(t) sets off GCC 12's false
  // -Wrestrict alarm at -O3.
  const auto thread_folder = [](int t) {
    std::string name = "d";
    name += std::to_string(t);
    return name;
  };
  for (int t = 0; t < kThreads; ++t) {
    for (int f = 0; f < kFoldersEach; ++f) {
      fs::create_directories(root_ / thread_folder(t) / std::to_string(f));
    }
  }
  FileSystem& files = platform_->Files();
  const char separator = platform_->Separator();
  // Each thread counts in its own element and the vector never changes size, so no lock is needed.
  // The checks wait until all threads have ended.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the thread
    // runs; everything else is shared by reference.
    threads.emplace_back([&, t] {
      const std::string own = Path(thread_folder(t)) + separator;
      for (int f = 0; f < kFoldersEach; ++f) {
        const std::string folder = own + std::to_string(f);
        FolderListing listing;
        if (!files.ListFolder(folder, &listing)) ++failures[t];
        std::unique_ptr<OutputFile> out =
            files.CreateOutputFile(folder + separator + "g.jpg");
        if (!out->Write("copy") || !out->Commit()) ++failures[t];
        FileStatus status;
        // The status is looked at only if it was read. The expected size 4 is the length of
        // "copy".
        if (!files.ReadFileStatus(folder + separator + "g.jpg", &status) ||
            status.size != 4) {
          ++failures[t];
        }
      }
    });
  }
  // Joining comes before the counters are read and before the locals the threads refer to go out
  // of scope.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    for (int f = 0; f < kFoldersEach; ++f) {
      const fs::path folder = root_ / thread_folder(t) / std::to_string(f);
      EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"g.jpg"}) << folder;
    }
  }
}

// Runs at once on one folder of copies each make the copies they miss, so
// two of them may put the same file in place at the same moment, while
// another run now and then reads it (the folder's marker): every write and
// read succeeds, the file is never missing between one and the next, and
// nothing else is left in the folder.
TEST_F(PlatformTest, OwnFilesTakeEachOthersPlaceInOneStepWhileRead) {
  constexpr int kWriters = 4;
  constexpr int kWritesEach = 50;
  FileSystem& files = platform_->Files();
  const std::string target = Path("sub") + platform_->Separator() + "g.jpg";
  {
    // The file is in place before any thread starts, so the reader has no moment at which its
    // absence would be legitimate.
    std::unique_ptr<OutputFile> first = files.CreateOwnOutputFile(target);
    ASSERT_TRUE(first->Write("copy") && first->Commit());
  }
  // Set to the full number before the first thread starts, so the reader cannot see zero while
  // writers are still to come.
  std::atomic<int> writers_left{kWriters};
  // One counter for each writer and a last one, at index kWriters, for the reader.
  std::vector<int> failures(kWriters + 1, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kWritesEach; ++k) {
        std::unique_ptr<OutputFile> out = files.CreateOwnOutputFile(target);
        if (!out->Write("copy") || !out->Commit()) ++failures[t];
      }
      --writers_left;
    });
  }
  threads.emplace_back([&] {
    while (writers_left.load() > 0) {
      std::string bytes;
      // Checking the content as well as the result catches a file that is there but only partly
      // written.
      if (!files.ReadFile(target, &bytes) || bytes != "copy") {
        ++failures[kWriters];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kWriters; ++t) {
    EXPECT_EQ(failures[t], 0) << "writer " << t;
  }
  EXPECT_EQ(failures[kWriters], 0) << "reads that found no whole file";
  // After 4 × 50 = 200 commits to one name, a single temporary file left behind would show up
  // here.
  EXPECT_EQ(FilesIn(root_ / "sub"), std::vector<std::string>{"g.jpg"});
}
