// The real platform of the machine the tests run on (natively, or the Win32
// side under Wine), on a temporary folder.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "platform/temporary_name.h"

#include <filesystem>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <windows.h>
#define getpid GetCurrentProcessId
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() /
            ("vistrane-platform-" + std::to_string(random()));
    fs::create_directories(root_ / "sub");
    std::ofstream(root_ / "a.png") << "x";
    platform_ = CreateSystemPlatform(0, nullptr);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string Path(const std::string& relative) const {
    return Utf8(root_ / FromUtf8(relative));
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(FromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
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
  ASSERT_TRUE(platform_->ListFolder(Path(""), &listing));
  std::vector<std::pair<std::string, bool>> entries;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    entries.emplace_back(std::string(listing.Name(i)),
                         listing.entries[i].is_folder);
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{
                         {"a.png", false}, {"sub", true}}));
  EXPECT_TRUE(listing.identity.known);

  FolderListing again, sub;
  ASSERT_TRUE(platform_->ListFolder(Path("") + platform_->Separator(), &again));
  ASSERT_TRUE(platform_->ListFolder(Path("sub"), &sub));
  EXPECT_TRUE(listing.identity == again.identity);
  EXPECT_FALSE(listing.identity == sub.identity);
  EXPECT_FALSE(platform_->ListFolder(Path("missing"), &sub));
}

TEST_F(PlatformTest, OutputFileReplacesTheTargetOnlyOnCommit) {
  const std::string target = Path("page.html");
  std::ofstream(FromUtf8(target)) << "old page";
  {
    std::unique_ptr<OutputFile> file = platform_->CreateOutputFile(target);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("half"));
    // Dropped without Commit: the run failed.
  }
  EXPECT_EQ(Read(target), "old page");
  EXPECT_EQ(FilesIn(root_),
            (std::vector<std::string>{"a.png", "page.html", "sub"}));

  std::unique_ptr<OutputFile> file = platform_->CreateOutputFile(target);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Write("new "));
  ASSERT_TRUE(file->Write("page"));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(Read(target), "new page");
  EXPECT_EQ(FilesIn(root_),
            (std::vector<std::string>{"a.png", "page.html", "sub"}));

  EXPECT_TRUE(platform_->CreateOutputFile(Path("missing/x.html"))->Failed());
}

TEST_F(PlatformTest, OutputFileTakesAnyLegalNameAndWritesDevicesInPlace) {
  // The temporary name must not be longer than the target's own.
  const std::string longest = Path(std::string(251, 'n') + ".htm");
  std::unique_ptr<OutputFile> file = platform_->CreateOutputFile(longest);
  ASSERT_FALSE(file->Failed()) << file->ErrorCode();
  ASSERT_TRUE(file->Write("long"));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(Read(longest), "long");
  EXPECT_EQ(FilesIn(root_).size(), 3u);

#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  file = platform_->CreateOutputFile(device);
  EXPECT_TRUE(file->Write("gone") && file->Commit()) << file->ErrorCode();
}

TEST_F(PlatformTest, OutputFileErrorCodeTellsTheCause) {
  std::ofstream(FromUtf8(Path("locked.html"))) << "kept";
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
        platform_->CreateOutputFile(Path(c.target));
    EXPECT_EQ(file->ErrorCode(), c.code) << c.target;
    EXPECT_FALSE(file->Write("x")) << c.target;
    EXPECT_FALSE(file->Commit()) << c.target;
  }
  EXPECT_EQ(Read(Path("locked.html")), "kept");
  EXPECT_FALSE(fs::exists(root_ / "missing"));
  EXPECT_TRUE(fs::is_empty(root_ / "sub"));
  EXPECT_FALSE(platform_->DescribeError(kReadOnly).empty());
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
  const std::string older_live =
      Path("index.html.vistrane-" + std::to_string(getpid()) + "-0.tmp");
  std::ofstream(FromUtf8(older_gone)) << "partial";
  std::ofstream(FromUtf8(older_live)) << "partial";
#ifdef _WIN32
  // Older builds shared their open temporary file with no one.
  HANDLE older_writer =
      CreateFileW(FromUtf8(older_live).wstring().c_str(), GENERIC_WRITE, 0,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(older_writer, INVALID_HANDLE_VALUE);
#endif
  auto temporaries = [&] {
    size_t n = 0;
    for (const std::string& name : FilesIn(root_)) {
      n += IsTemporaryName(prefix, name) ? 1 : 0;
    }
    return n;
  };

  std::unique_ptr<OutputFile> live = platform_->CreateOutputFile(target);
  ASSERT_FALSE(live->Failed());
  EXPECT_FALSE(fs::exists(FromUtf8(stale)));
  EXPECT_FALSE(fs::exists(FromUtf8(older_gone)));
  EXPECT_TRUE(fs::exists(FromUtf8(older_live)));
  EXPECT_EQ(temporaries(), 1u);
  ASSERT_TRUE(live->Write("first"));

  // A second writer on the same target leaves the live one's file alone.
  std::unique_ptr<OutputFile> second = platform_->CreateOutputFile(target);
  ASSERT_FALSE(second->Failed());
  EXPECT_EQ(temporaries(), 2u);
  ASSERT_TRUE(second->Write("second") && second->Commit());
  ASSERT_TRUE(live->Commit());
  EXPECT_EQ(Read(target), "first");
  EXPECT_EQ(temporaries(), 0u);
  // a.png, sub, index.html, the other target's and the live older one's
  EXPECT_EQ(FilesIn(root_).size(), 5u);
#ifdef _WIN32
  CloseHandle(older_writer);
#endif
}

TEST_F(PlatformTest, IdentifiesAFileThroughAnyOfItsNames) {
  std::ofstream(FromUtf8(Path("b.png"))) << "y";
  fs::create_hard_link(root_ / "a.png", root_ / "twin.png");
  FileIdentity a, twin, b;
  ASSERT_TRUE(platform_->IdentifyFile(Path("a.png"), &a));
  ASSERT_TRUE(platform_->IdentifyFile(Path("twin.png"), &twin));
  ASSERT_TRUE(platform_->IdentifyFile(Path("b.png"), &b));
  EXPECT_TRUE(a.SameFileAs(twin));
  EXPECT_FALSE(a.SameFileAs(b));
  EXPECT_EQ(a.links, 2u);
  EXPECT_EQ(b.links, 1u);
  EXPECT_EQ(b.name, "b.png");
  EXPECT_FALSE(platform_->IdentifyFile(Path("none.png"), &b));
}

#ifndef _WIN32
TEST_F(PlatformTest, ReplacedPageKeepsModeLinksAndLinkTarget) {
  const std::string page = Path("page.html");
  std::ofstream(FromUtf8(page)) << "old";
  ::chmod(page.c_str(), 0640);
  const std::string other_name = Path("sub/same.html");
  ::link(page.c_str(), other_name.c_str());
  const std::string link = Path("link.html");
  ::symlink(page.c_str(), link.c_str());

  for (const std::string& via : {page, link}) {
    std::unique_ptr<OutputFile> file = platform_->CreateOutputFile(via);
    ASSERT_TRUE(file->Write("new " + via) && file->Commit());
    struct stat info, other;
    ASSERT_EQ(::stat(page.c_str(), &info), 0);
    ASSERT_EQ(::stat(other_name.c_str(), &other), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << via;
    EXPECT_EQ(info.st_ino, other.st_ino) << via;
    EXPECT_EQ(Read(other_name), "new " + via);
    EXPECT_TRUE(fs::is_symlink(FromUtf8(link)));
  }

  // With one name left the page is replaced by rename, mode still kept.
  ::unlink(other_name.c_str());
  ::chmod(page.c_str(), 0604);
  std::unique_ptr<OutputFile> file = platform_->CreateOutputFile(page);
  ASSERT_TRUE(file->Write("renamed") && file->Commit());
  struct stat info;
  ASSERT_EQ(::stat(page.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(Read(page), "renamed");
}
#endif

TEST_F(PlatformTest, ReadsFilesAndTellsFilesFromFolders) {
  std::string bytes;
  ASSERT_TRUE(platform_->ReadFile(Path("a.png"), &bytes));
  EXPECT_EQ(bytes, "x");
  EXPECT_FALSE(platform_->ReadFile(Path("none"), &bytes));
  EXPECT_TRUE(platform_->FileExists(Path("a.png")));
  EXPECT_FALSE(platform_->FileExists(Path("sub")));
  EXPECT_TRUE(platform_->FolderExists(Path("sub")));
  EXPECT_FALSE(platform_->FolderExists(Path("a.png")));
}

TEST_F(PlatformTest, HandlesNonAsciiNames) {
  const std::string name = "여행 2024";
  fs::create_directories(root_ / FromUtf8(name));
  std::ofstream(root_ / FromUtf8(name) / FromUtf8("바다.PNG")) << "y";
  FolderListing listing;
  ASSERT_TRUE(platform_->ListFolder(Path(name), &listing));
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.Name(0), "바다.PNG");
}

TEST(PlatformCaseMapping, IsUnicodeNotAsciiOnly) {
  std::unique_ptr<Platform> platform = CreateSystemPlatform(0, nullptr);
  EXPECT_EQ(platform->LowerCase("JPG"), "jpg");
  EXPECT_EQ(platform->LowerCase("ÄÖÜ ÉCLAIR"), "äöü éclair");
  EXPECT_EQ(platform->UpperCase("#e6e6fa"), "#E6E6FA");
  EXPECT_EQ(platform->UpperCase("ñ"), "Ñ");
  EXPECT_EQ(platform->LowerCase("ΣΑΣ"), "σασ");
  EXPECT_EQ(platform->LowerCase("한글 KO"), "한글 ko");
}
