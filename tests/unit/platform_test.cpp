// The real platform of the machine the tests run on (natively, or the Win32
// side under Wine), on a temporary folder.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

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
