#include "engine/page/page_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  const char* path;
  char separator;
  const char* file_name;
  const char* display_name;
  const char* directory;
};

TEST(ImageNamesTest, FileNameDisplayNameAndDirectoryForBothSeparators) {
  const NameCase cases[] = {
      {"trip\\day1\\a.jpg", '\\', "a.jpg", "a", "trip\\day1\\"},
      {"trip/day1/a.jpg", '\\', "a.jpg", "a", "trip/day1/"},
      {"trip/day1/a.jpg", '/', "a.jpg", "a", "trip/day1/"},
      {"b.png", '\\', "b.png", "b", ""},
      {"b.png", '/', "b.png", "b", ""},
      {"my photo.jpg", '/', "my photo.jpg", "my photo", ""},
      {".png", '/', ".png", ".png", ""},
      {"a.", '/', "a.", "a.", ""},
      {"x.tar.gz", '/', "x.tar.gz", "x.tar", ""},
      {"shot. final", '/', "shot. final", "shot. final", ""},
      {"noext", '\\', "noext", "noext", ""},
      {"d\\.hidden", '\\', ".hidden", ".hidden", "d\\"},
      // On POSIX a backslash belongs to the name.
      {"odd\\name.png", '/', "odd\\name.png", "odd\\name", ""},
      {"dir/odd\\name.png", '/', "odd\\name.png", "odd\\name", "dir/"},
      {"사진\\여행.jpg", '\\', "여행.jpg", "여행", "사진\\"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ImageFileName(c.path, c.separator), c.file_name);
    EXPECT_EQ(ImageDisplayName(c.path, c.separator), c.display_name);
    EXPECT_EQ(ImageDirectoryPart(c.path, c.separator), c.directory);
  }
}

TEST(WebPathTest, SlashesAndOnlyTheUrlChangingCharactersEncoded) {
  const struct {
    const char* path;
    char separator;
    const char* expected;
  } cases[] = {
      {"path1\\image1.png", '\\', "path1/image1.png"},
      {"trip/day1/a.jpg", '/', "trip/day1/a.jpg"},
      {"my photo.jpg", '/', "my photo.jpg"},
      {"사진\\여행 1.jpg", '\\', "사진/여행 1.jpg"},
      {"100%.png", '/', "100%25.png"},
      {"a#1.png", '\\', "a%231.png"},
      {"why?.png", '/', "why%3F.png"},
      {"odd\\name.png", '/', "odd%5Cname.png"},
      {"it's & <b>.png", '/', "it's & <b>.png"},
  };
  for (const auto& c : cases) {
    std::string out = "keep:";
    AppendWebPath(&out, c.path, c.separator);
    EXPECT_EQ(out, std::string("keep:") + c.expected) << c.path;
  }
}

TEST(TableDirectoryTest, TrimmedAndFullDirectoryForBothSeparators) {
  const struct {
    const char* root;
    const char* directory;
    char separator;
    const char* trimmed;
    const char* full;
  } cases[] = {
      {"C:\\pics", "trip\\", '\\', "trip", "C:\\pics\\trip"},
      {"C:\\pics", "trip\\day1\\", '\\', "trip\\day1", "C:\\pics\\trip\\day1"},
      {"C:\\pics", "trip/day1/", '\\', "trip\\day1", "C:\\pics\\trip\\day1"},
      {"C:\\pics", "", '\\', "", "C:\\pics"},
      {"/home/u/pics", "trip/day1/", '/', "trip/day1",
       "/home/u/pics/trip/day1"},
      {"/home/u/pics", "", '/', "", "/home/u/pics"},
      {"/home/u/pics", "a\\b/", '/', "a\\b", "/home/u/pics/a\\b"},
      {"", "trip/", '/', "trip", "/trip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    std::string trimmed;
    AppendTrimmedDirectory(&trimmed, c.directory, c.separator);
    EXPECT_EQ(trimmed, c.trimmed);
    std::string full;
    AppendFullDirectory(&full, c.root, trimmed, c.separator);
    EXPECT_EQ(full, c.full);
  }
}

TEST(PageRootTest, SourceFolderOrWorkingFolderWithoutItsLastSeparator) {
  const struct {
    const char* source;
    const char* working;
    char separator;
    const char* root;
    const char* name;
  } cases[] = {
      {"C:\\pics\\", "D:\\other", '\\', "C:\\pics", "pics"},
      {"C:\\pics", "D:\\other", '\\', "C:\\pics", "pics"},
      {"C:\\pics/", "D:\\other", '\\', "C:\\pics", "pics"},
      {"C:\\", "D:\\other", '\\', "C:", "C:"},
      {"", "D:\\work\\album", '\\', "D:\\work\\album", "album"},
      {".", "D:\\work\\album", '\\', "D:\\work\\album", "album"},
      {".\\", "D:\\work\\album", '\\', "D:\\work\\album", "album"},
      {"./", "/home/u/album", '/', "/home/u/album", "album"},
      {"/home/u/pics/", "/tmp", '/', "/home/u/pics", "pics"},
      {"/", "/tmp", '/', "", "/"},
      {"/home/u/odd\\", "/tmp", '/', "/home/u/odd\\", "odd\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const PageRoot root = ResolvePageRoot(c.source, c.working, c.separator);
    EXPECT_EQ(root.path, c.root);
    EXPECT_EQ(root.folderName, c.name);
  }
}

}  // namespace
