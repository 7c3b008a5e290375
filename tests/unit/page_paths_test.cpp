/*
 * Checks how image and folder paths turn into the names, relative addresses and file URLs that a
 * gallery page needs. The tests work on plain strings through tables of cases, and the separator
 * is passed in with each path, so Windows and POSIX rules are both exercised on whichever system
 * runs them. Some results build on others: a trimmed directory is the input for the full one, and
 * FollowRelativeSteps replays from another folder the steps that ImageBase would write for a page.
 */
#include "engine/page/page_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/text.h"

namespace {

// In each case directory followed by file_name gives path back, so directory keeps its final
// separator and is empty for a bare name.
struct NameCase {
  const char* path;
  char separator;
  const char* file_name;
  const char* display_name;
  const char* directory;
};

// Only the last extension is dropped, so "x.tar.gz" displays as "x.tar". A dot that comes first,
// comes last or is followed by a space starts no extension, and ".png", "a." and "shot. final"
// keep their whole name. With a backslash as separator, a forward slash splits the path too.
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

// Escapes are kept to the characters that would alter the address, so that ordinary names stay
// readable. "%" would start an escape, "?" a query and "#" a fragment, and a colon in the first
// segment would end a scheme. "c|" can be taken for a drive letter, hence "c%7C/x.png", while
// "cd|/x.png" has two letters and stays. A POSIX backslash becomes %5C because URL parsers may
// treat it as a slash.
TEST(WebPathTest, OrdinaryNamesStayAsTheyAreAndOthersAreEncoded) {
  // starts_address tells whether the path opens the address or follows a base. When it follows
  // one, " lead.png" keeps its space and "http:x/y.png" its colon, since neither stands at the
  // start any more.
  const struct {
    const char* path;
    char separator;
    bool starts_address;
    const char* expected;
  } cases[] = {
      // Ordinary names: only separators change.
      {"path1\\image1.png", '\\', true, "path1/image1.png"},
      {"trip/day1/a.jpg", '/', true, "trip/day1/a.jpg"},
      {"my photo.jpg", '/', true, "my photo.jpg"},
      {"사진\\여행 1.jpg", '\\', true, "사진/여행 1.jpg"},
      {"\xF0\x9F\x98\x80 smile.png", '/', true, "\xF0\x9F\x98\x80 smile.png"},
      {"it's & <b>.png", '/', true, "it's & <b>.png"},
      {"a:b/c|d.png", '/', true, "a%3Ab/c|d.png"},
      {"x/a:b/c|/d.png", '/', true, "x/a:b/c|/d.png"},
      // What would change what a relative address means.
      {"100%.png", '/', true, "100%25.png"},
      {"a#1.png", '\\', true, "a%231.png"},
      {"why?.png", '/', true, "why%3F.png"},
      {"odd\\name.png", '/', true, "odd%5Cname.png"},
      {"http:127.0.0.1:8765/tracker.png", '/', true,
       "http%3A127.0.0.1%3A8765/tracker.png"},
      {"javascript:x.png", '/', true, "javascript%3Ax.png"},
      {"c|/x.png", '/', true, "c%7C/x.png"},
      {"c|", '/', true, "c%7C"},
      {"c:\\x.png", '\\', true, "c%3A/x.png"},
      {"cd|/x.png", '/', true, "cd|/x.png"},
      // After a base the first segment is no longer the address's start,
      // but a drive can still appear there.
      {"http:x/y.png", '/', false, "http:x/y.png"},
      {"c|/x.png", '/', false, "c%7C/x.png"},
      {" lead.png", '/', false, " lead.png"},
      // What the URL parser strips or drops.
      {" lead.png", '/', true, "%20lead.png"},
      {"  two.png", '\\', true, "%20%20two.png"},
      {"trail.png ", '/', true, "trail.png%20"},
      {"dir /in side/x.png  ", '/', true, "dir /in side/x.png%20%20"},
      {"tab\there.png", '/', true, "tab%09here.png"},
      {"line\nbreak\r.png", '/', true, "line%0Abreak%0D.png"},
      {"\x01\x1F\x7F.png", '/', true, "%01%1F%7F.png"},
      {"   ", '/', true, "%20%20%20"},
      // Bytes that are not UTF-8, one escape each; good sequences around
      // them stay.
      {"caf\xE9.png", '/', true, "caf%E9.png"},
      {"\xED\x95\x9C\xFF\xED\x95", '/', true, "\xED\x95\x9C%FF%ED%95"},
      {"\xC0\xAF.png", '/', true, "%C0%AF.png"},
      {"\xED\xA0\x80.png", '/', true, "%ED%A0%80.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.path << " starts " << c.starts_address);
    // The text already in the string shows that the path is appended, and that the escaping leaves
    // earlier content, here a colon, alone.
    std::string out = "keep:";
    AppendWebPath(&out, c.path, c.separator, c.starts_address);
    EXPECT_EQ(out, std::string("keep:") + c.expected);
  }
}

TEST(WebPathTest, ReadablePathShowsBrokenBytesAsReplacementCharacters) {
  std::string scratch;
  const std::string good = "사진/a b.png";
  // Comparing the data pointers, not the text, proves that a valid path is returned as a view of
  // the caller's own bytes. Such a view lasts only as long as the caller's string.
  EXPECT_EQ(ReadablePath(good, &scratch).data(), good.data()) << "no copy";
  EXPECT_EQ(ReadablePath("caf\xE9/x\xFF.png", &scratch),
            "caf\xEF\xBF\xBD/x\xEF\xBF\xBD.png");
}

// Unchanged and Upper are the case-folding functions handed to the path comparisons: POSIX folder
// names must match exactly, Windows ones without regard to ASCII case.
std::string Unchanged(std::string_view name) { return std::string(name); }
std::string Upper(std::string_view name) { return AsciiUpper(name); }

TEST(ImageBaseTest, RelativeWhereOnePathLeadsThereElseTheSourceFolderUrl) {
  const struct {
    const char* page;
    const char* source;
    char separator;
    const char* expected;
  } cases[] = {
      // POSIX: names compare exactly.
      {"/home/u/Photos", "/home/u/Photos", '/', ""},
      {"/home/u", "/home/u/Photos", '/', "Photos/"},
      {"/home", "/home/u/Photos", '/', "u/Photos/"},
      {"/home/u/out", "/home/u/Photos", '/', "../Photos/"},
      {"/home/u/Photos/sub/deep", "/home/u/Photos", '/', "../../"},
      {"/", "/home/u/Photos", '/', "home/u/Photos/"},
      {"/tmp", "/", '/', "../"},
      {"/home/u/photos", "/home/u/Photos", '/', "../Photos/"},
      {"/a", "/a/ lead/100% #1/x\\y", '/', "%20lead/100%25 %231/x%5Cy/"},
      {"/a", "/a/http:x/c|", '/', "http%3Ax/c%7C/"},
      {"/a/b", "/a/c|", '/', "../c%7C/"},
      {"/b", "/c|", '/', "../c%7C/"},
      // Windows: case does not tell folders apart, drives and shares do.
      {"C:\\Photos", "C:\\Photos", '\\', ""},
      {"c:\\photos", "C:\\Photos", '\\', ""},
      {"C:\\", "C:\\Photos", '\\', "Photos/"},
      {"C:\\Users\\u", "C:\\Photos\\2024", '\\', "../../Photos/2024/"},
      {"C:\\Photos\\sub", "C:\\Photos", '\\', "../"},
      {"D:\\out", "C:\\Photos\\사진 #1", '\\', "file:///C:/Photos/사진 %231/"},
      {"D:\\out", "C:\\", '\\', "file:///C:/"},
      {"C:\\out", "\\\\server\\share\\pics", '\\', "file://server/share/pics/"},
      {"\\\\server\\share", "\\\\server\\share\\pics", '\\', "pics/"},
      {"\\\\SERVER\\Share\\out", "\\\\server\\share\\pics", '\\', "../pics/"},
      {"\\\\server\\other", "\\\\server\\share\\pics", '\\',
       "file://server/share/pics/"},
      {"\\\\server\\share\\pics", "C:\\Photos", '\\', "file:///C:/Photos/"},
      // A folder that could not be resolved keeps today's addresses.
      {"", "/home/u/Photos", '/', ""},
      {"/home/u", "", '/', ""},
      {"relative\\out", "C:\\Photos", '\\', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " -> " << c.source);
    // Folding serves only the comparison: "c:\photos" matches "C:\Photos" and gives an empty base,
    // while folders written into the result keep the source's spelling.
    EXPECT_EQ(
        ImageBase(c.page, c.source, c.separator,
                  PathStyleOf(c.separator) == PathStyle::kWindows ? Upper
                                                                  : Unchanged),
        c.expected);
  }
}

// The steps are worked out from page to source but walked from the first folder, so the result can
// miss the source. With page and source both /w/Photos there are no steps, and /w/a/link leads to
// itself instead of /w/Photos. A start that is not absolute gives an empty result.
TEST(ImageBaseTest, RelativeStepsFollowedFromAnotherFolderAndTheFolderUrl) {
  const struct {
    const char* from;
    const char* page;
    const char* source;
    const char* reached;
    const char* url;
  } cases[] = {
      // "../Photos/" made for /w/out, followed from a link at /w/link.
      {"/w/link", "/w/out", "/w/Photos", "/w/Photos", "file:///w/Photos/"},
      // "../../w/Photos/" made for /far/a/b, followed from /w/link: ".."
      // stops at the root as it does in an address.
      {"/w/link", "/far/a/b", "/w/Photos", "/w/Photos", "file:///w/Photos/"},
      {"/x", "/far/a/b", "/w/Photos", "/w/Photos", "file:///w/Photos/"},
      {"/w/a/link", "/w/Photos", "/w/Photos", "/w/a/link", "file:///w/Photos/"},
      {"/w/link", "/w/out", "/", "/", "file:///"},
      {"/w/link", "/w/out", "/w/100% #1", "/w/100% #1",
       "file:///w/100%25 %231/"},
      {"relative", "/w/out", "/w/Photos", "", "file:///w/Photos/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.page);
    // The result is a plain path to compare with a folder, so "/w/100% #1" comes back unescaped,
    // while the URL below has it as "100%25 %231".
    EXPECT_EQ(FollowRelativeSteps(c.from, c.page, c.source, '/', Unchanged),
              c.reached);
    EXPECT_EQ(SourceFolderUrl(c.source, '/'), c.url);
  }
  // Across drives no relative base exists to follow.
  EXPECT_EQ(FollowRelativeSteps("D:\\l", "D:\\out", "C:\\Photos", '\\', Upper),
            "");
  // The file URL needs no common drive, so it still exists where the relative steps above give
  // nothing.
  EXPECT_EQ(SourceFolderUrl("C:\\Photos", '\\'), "file:///C:/Photos/");
}

// Trimming removes the final separator and, for Windows, turns forward slashes into backslashes,
// so "trip/day1/" becomes "trip\day1". A POSIX backslash is part of the name and stays.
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
    // Takes the trimmed directory, not the raw one. A separator is added only when that directory
    // is not empty, so an image directly in the root gives "C:\pics" without a trailing backslash.
    AppendFullDirectory(&full, c.root, trimmed, c.separator);
    EXPECT_EQ(full, c.full);
  }
}

// An empty source or "." means the working folder; otherwise the working folder has no effect. For
// "/" the path becomes empty, so that joining it with "trip" gives "/trip" and not "//trip", while
// the folder name stays "/" to leave something to show. On POSIX the backslash ending "odd\" is no
// separator and is kept.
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
