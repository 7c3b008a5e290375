/*
 * Builds gallery pages from a fixture engine and checks their bytes, either whole against stored
 * expected pages or line by line for paging, addresses, escaping, copies and videos. A test first
 * sets options, platform state and copies, then calls PageFixture::Write, which renders the engine
 * as it stands and picks the page out of the fake platform's files. The stored pages name script
 * fragments by placeholder, and ExpandFragments fills in the embedded text, so editing a fragment
 * leaves them valid while moving or dropping one does not. Many tests run at 10 and at 0 images
 * per page, because paged output carries script records and unpaged output carries elements.
 */
#include "engine/page/page_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "engine/page/page_fragments.h"
#include "tests/unit/engine_fixture.h"

namespace {

// Page bytes with the fixture's libraries stubbed to short markers, so the
// expected pages stay small enough to read.
struct PageFixture : EngineFixture {
  PageFixture() {
    engine.libraries.jquery = "JQ";
    engine.libraries.popupScript = "MP";
    engine.libraries.popupStyle = "MPCSS";
    // A fixed clock, so nothing taken from the platform's time can differ between runs.
    platform.now = {2024, 5, 1, 14, 3, 9};
  }

  // Writes the page and returns its bytes ("" when nothing was committed).
  std::string Write(const std::vector<std::string>& images) {
    // Stored before PageInputOf looks at the engine, and passed again as the image list, so that
    // both arguments describe the same images.
    engine.images = images;
    written =
        WriteGalleryPage(PageInputOf(engine), "index.html", engine.images);
    // Uses find, because operator[] would create an empty file entry and spoil later checks that
    // no file exists.
    auto it = platform.files.find("index.html");
    return it == platform.files.end() ? std::string() : it->second;
  }

  // The result of the last Write. It is kept apart from the returned bytes because a failed write
  // over an existing page still returns that older page's bytes.
  bool written = false;
};

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty,
// since the search moves on by its length and would otherwise stay in place for ever.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// Returns the first line that begins with the prefix, without its CR LF, or "" when there is none;
// several tests expect that "" as proof that a line is absent. The page's very first line is never
// found, because a match needs a line end before it. When many records begin alike, the prefix
// must be long enough to single one out.
std::string LineStartingWith(const std::string& page,
                             const std::string& prefix) {
  size_t at = page.find("\r\n" + prefix);
  if (at == std::string::npos) return "";
  at += 2;
  return page.substr(at, page.find("\r\n", at) - at);
}

std::string ReadFixture(const std::string& name) {
  // Opened as binary so that the CR LF pairs arrive unchanged on Windows too. A file that cannot
  // be opened yields "", which ExpectSamePage reports as a failure.
  std::ifstream in(
      std::string(VISTRANE_SOURCE_DIR) + "/tests/unit/fixtures/page/" + name,
      std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The expected pages name the script fragments as {{name}}; each stands for
// the fragment's lines joined by CR LF, without a final line end.
// {{version}} is the version the build carries.
std::string ExpandFragments(std::string page) {
  // Keys are the names used between the braces in the expected pages. A fragment newly named there
  // needs an entry here, or the lookup below fails the test.
  const std::map<std::string, std::string_view> fragments = {
      {"version", kVersionText},
      {"paging", EMBEDDED_TEXT(page_paging)},
      {"viewer-keys", EMBEDDED_TEXT(page_viewer_keys)},
      {"copy-path", EMBEDDED_TEXT(page_copy_path)},
      {"viewer", EMBEDDED_TEXT(page_viewer)},
      {"thumb-keys", EMBEDDED_TEXT(page_thumb_keys)},
      {"viewer-swipe", EMBEDDED_TEXT(page_viewer_swipe)},
      {"viewer-place", EMBEDDED_TEXT(page_viewer_place)},
      {"viewer-paged", EMBEDDED_TEXT(page_viewer_paged)},
      {"viewer-unpaged", EMBEDDED_TEXT(page_viewer_unpaged)},
      {"gallery-click", EMBEDDED_TEXT(page_gallery_click)},
      {"table-click", EMBEDDED_TEXT(page_table_click)},
      {"page-numbers", EMBEDDED_TEXT(page_page_numbers)},
      {"start-paged", EMBEDDED_TEXT(page_start_paged)},
      {"unpaged-manifest", EMBEDDED_TEXT(page_unpaged_manifest)},
      {"dir-click-unpaged", EMBEDDED_TEXT(page_dir_click_unpaged)},
      {"slot-builder", EMBEDDED_TEXT(page_slot_builder)},
      {"thumb-fill", EMBEDDED_TEXT(page_thumb_fill)},
      {"row-slot-builder", EMBEDDED_TEXT(page_row_slot_builder)},
      {"search", EMBEDDED_TEXT(page_search)},
  };
  std::string out;
  size_t at = 0;
  while (true) {
    // Each round copies the text up to the next placeholder, adds the fragment and resumes behind
    // the closing braces. Inserted text is not searched again, so braces inside a fragment stay as
    // they are. Every opening pair in an expected page needs its closing pair.
    size_t open = page.find("{{", at);
    if (open == std::string::npos) break;
    size_t close = page.find("}}", open);
    out.append(page, at, open - at);
    const std::string name = page.substr(open + 2, close - open - 2);
    auto it = fragments.find(name);
    // An unknown name fails the test but does not stop it: the placeholder is dropped and the rest
    // is still expanded.
    EXPECT_NE(it, fragments.end()) << name;
    if (it != fragments.end()) {
      std::string_view text = it->second;
      // An empty fragment would let its placeholder vanish from the expected page without a word.
      EXPECT_FALSE(text.empty()) << name;
      while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      // Fragments are taken to have bare LF line ends, and each gets a CR in front. Final line
      // ends were removed above, so "a\nb\n" becomes "a", CR LF, "b", and the line end after the
      // placeholder comes from the expected page.
      for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
      }
    }
    at = close + 2;
  }
  out.append(page, at);
  return out;
}

void ExpectSamePage(const std::string& actual, const std::string& expected) {
  // Catches a missing or empty expected page first. The assertion leaves only this helper; the
  // calling test goes on.
  ASSERT_FALSE(expected.empty());
  if (actual == expected) return;
  // Point at the first differing line rather than dumping two pages.
  size_t line = 1, at = 0;
  // Stops at the first difference or at the end of the shorter page, so a page that was merely cut
  // off is reported at its end.
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at]) {
    if (actual[at] == '\n') ++line;
    ++at;
  }
  // Shows up to 60 bytes of lead-in: a difference at byte 200 prints bytes 140 to 259 of both
  // pages. The offset never exceeds either length, which substr would answer with an exception.
  const size_t from = at > 60 ? at - 60 : 0;
  ADD_FAILURE() << "pages differ at line " << line
                << "\n  actual:   " << actual.substr(from, 120)
                << "\n  expected: " << expected.substr(from, 120);
}

TEST(WriteGalleryPageTest, PagedPageOnPosixMatchesTheExpectedBytes) {
  PageFixture f;
  f.platform.separator = '/';
  EngineOptions& o = f.engine.options;
  o.sourceDir = "/home/u/pics/";
  // Three images at two per page make two pages, so the expected page has its page numbers. The
  // title and the last file name bring in characters that need escaping.
  o.perPage = 2;
  o.thumbSize = 150;
  o.bgColor = "#A1B2C3";
  o.theme = "light";
  o.title = "Trip <1>";
  const std::string page =
      f.Write({"a.png", "trip/b.jpg", "trip/day1/it's.png"});
  EXPECT_TRUE(f.written);
  ExpectSamePage(page, ExpandFragments(ReadFixture("paged.html")));
}

TEST(WriteGalleryPageTest, UnpagedPageOnWindowsMatchesTheExpectedBytes) {
  PageFixture f;
  f.platform.separator = '\\';
  EngineOptions& o = f.engine.options;
  o.sourceDir = "C:\\pics\\";
  // Zero turns paging off, so the images are written as elements instead of script records.
  o.perPage = 0;
  o.thumbSize = 100;
  o.bgColor = "#A1B2C3";
  o.theme = "dark";
  o.title = "Gallery & Co";
  const std::string page = f.Write({"trip\\a.jpg", "b&c.png"});
  EXPECT_TRUE(f.written);
  ExpectSamePage(page, ExpandFragments(ReadFixture("unpaged.html")));
  // With the dark theme the chosen background colour must not reach the page at all.
  EXPECT_EQ(page.find("#A1B2C3"), std::string::npos);
}

TEST(WriteGalleryPageTest, EveryLineEndsWithCrLfAndThereIsNoByteOrderMark) {
  for (int64_t per_page : {10, 0}) {
    PageFixture f;
    f.engine.options.perPage = per_page;
    const std::string page = f.Write({"a.png", "sub/b.png"});
    SCOPED_TRACE(per_page);
    ASSERT_TRUE(f.written);
    // Searching backwards from position 0 can match only at the very start, so a byte order mark
    // in front would fail here.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // The closing tags take 14 bytes and CR LF two, hence 16.
    EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
    // Checks the pair from both sides: no LF without a CR before it and no CR without an LF after
    // it. For a CR in the last place, page[i + 1] is the string's terminating null, so the check
    // fails instead of reading past the end.
    for (size_t i = 0; i < page.size(); ++i) {
      if (page[i] == '\n') {
        ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << i;
      }
      if (page[i] == '\r') {
        ASSERT_EQ(page[i + 1], '\n') << i;
      }
    }
  }
}

TEST(WriteGalleryPageTest, PagingMarkupFollowsTheImageCount) {
  // Page numbers and the title suffix need at least two pages, so one image at 10 has records but
  // neither of them. Zero and negative sizes both mean unpaged, with no records. No images at 10
  // is still a paged page, only an empty one.
  const struct {
    int count;
    int64_t per_page;
    size_t manifest_lines;
    bool page_numbers;
    const char* title_suffix;
  } cases[] = {
      {11, 10, 11, true, " - Page 1 / 2</title>"},
      {1, 10, 1, false, "Image Gallery</title>"},
      {10, 1, 10, true, " - Page 1 / 10</title>"},
      {5, 0, 0, false, "Image Gallery</title>"},
      {5, -3, 0, false, "Image Gallery</title>"},
      {0, 10, 0, false, "Image Gallery</title>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " at " << c.per_page);
    PageFixture f;
    f.engine.options.perPage = c.per_page;
    std::vector<std::string> images;
    // Appended, not "p" + ...: GCC 12 at -O3 takes that for an overlap.
    for (int i = 0; i < c.count; ++i)
      images.push_back(
          std::string("p").append(std::to_string(i)).append(".png"));
    const std::string page = f.Write(images);
    ASSERT_TRUE(f.written);
    // The leading CR LF ties the match to the start of a line, so the same words elsewhere in a
    // script line do not count.
    EXPECT_EQ(CountOf(page, "\r\nmanifest.push({s:'"), c.manifest_lines);
    EXPECT_EQ(CountOf(page, "\r\ntableManifest.push({i:"), c.manifest_lines);
    EXPECT_EQ(page.find("<div id='page-numbers'") != std::string::npos,
              c.page_numbers);
    EXPECT_NE(page.find(c.title_suffix), std::string::npos);
    // Paging is decided by the page size alone. The container is therefore expected even for zero
    // images, and the thumbnails appear as elements only when there is no paging.
    const bool paged = c.per_page >= 1;
    EXPECT_EQ(CountOf(page, "<img class='thumb' src='"),
              paged ? 0u : static_cast<size_t>(c.count));
    EXPECT_EQ(page.find("id='gallery-container'") != std::string::npos, paged);
  }
}

TEST(WriteGalleryPageTest, ManifestRecordsCarryWebPathAndPage) {
  PageFixture f;
  f.platform.separator = '\\';
  f.engine.options.perPage = 10;
  // Eleven images at ten per page put just the last one on page 2: i counts from 0 and p from 1,
  // so i:10 gives 10 / 10 + 1 = 2.
  std::vector<std::string> images(11, "x.png");
  images[0] = "path1\\image1.png";
  const std::string page = f.Write(images);
  EXPECT_EQ(LineStartingWith(page, "manifest.push({s:'path1/image1.png'"),
            "manifest.push({s:'path1/image1.png',a:'image1',i:0,p:1});");
  // The index is part of the prefix because the other x.png records begin with the same text and
  // the first match would win.
  EXPECT_EQ(LineStartingWith(page, "manifest.push({s:'x.png',a:'x',i:10"),
            "manifest.push({s:'x.png',a:'x',i:10,p:2});");
  EXPECT_EQ(LineStartingWith(page, "const perPage="),
            "const perPage=10;const totalPages=2;");
}

TEST(WriteGalleryPageTest, TableRecordsFollowEachImagesOwnFolder) {
  // Folder values are reused while images of one folder follow each other;
  // a change of folder, and a return to an earlier one, must show through.
  PageFixture f;
  f.engine.options.sourceDir = "/p/";
  // The fourth image returns to folder a after a/b, and the last has no folder at all. Values kept
  // too long would show up as 'a/b' in the fourth record or 'a' in the fifth.
  const std::string page =
      f.Write({"a/x.png", "a/y.png", "a/b/z.png", "a/w.png", "v.png"});
  const char* expected[] = {
      "tableManifest.push({i:0,n:'x.png',r:'a',t:'/p/a',d:'a/',p:1});",
      "tableManifest.push({i:1,n:'y.png',r:'a',t:'/p/a',d:'a/',p:1});",
      "tableManifest.push({i:2,n:'z.png',r:'a/b',t:'/p/a/b',d:'a/b/',p:1});",
      "tableManifest.push({i:3,n:'w.png',r:'a',t:'/p/a',d:'a/',p:1});",
      "tableManifest.push({i:4,n:'v.png',r:'',t:'/p',d:'',p:1});",
  };
  for (const char* line : expected) {
    EXPECT_NE(page.find(std::string(line) + "\r\n"), std::string::npos) << line;
  }
}

TEST(WriteGalleryPageTest, PageOutsideTheSourceFolderLeadsEveryAddressThere) {
  // [page folder, source folder, separator, expected base]
  const struct {
    const char* page_folder;
    const char* source_folder;
    char separator;
    // What is put in front of each image address. It is empty when page and pictures share a
    // folder and relative when one path leads to the other; between two drives no relative path
    // exists, so a file address takes over.
    const char* base;
  } cases[] = {
      {"/home/u/Photos", "/home/u/Photos", '/', ""},
      {"/home/u/out", "/home/u/Photos", '/', "../Photos/"},
      {"D:\\out", "C:\\Photos", '\\', "file:///C:/Photos/"},
  };
  for (const auto& c : cases) {
    for (int64_t per_page : {10, 0}) {
      SCOPED_TRACE(testing::Message() << c.base << " at " << per_page);
      PageFixture f;
      f.platform.separator = c.separator;
      f.engine.options.perPage = per_page;
      f.engine.options.sourceDir = "src";
      // The fake platform resolves a path by looking it up exactly as given. For the page the
      // entry names the folder it lies in, for the source the folder itself.
      f.platform.canonical["index.html"] = c.page_folder;
      f.platform.canonical["src"] = c.source_folder;
      const std::string sep(1, c.separator);
      const std::string page = f.Write({"a.png", "d" + sep + "it's.png"});
      ASSERT_TRUE(f.written);
      const std::string base = c.base;
      // The same quote is escaped for the place it lands in: a backslash form in a script string,
      // a character reference in an attribute. The Windows separator has become a slash in both.
      if (per_page > 0) {
        EXPECT_NE(page.find("manifest.push({s:'" + base + "a.png',a:'a',"),
                  std::string::npos);
        EXPECT_NE(page.find("manifest.push({s:'" + base + "d/it\\'s.png',"),
                  std::string::npos);
      } else {
        EXPECT_NE(page.find("<img class='thumb' src='" + base + "a.png'"),
                  std::string::npos);
        EXPECT_NE(page.find("src='" + base + "d/it&#39;s.png'"),
                  std::string::npos);
      }
      // The copy script finds the source folder through the same base;
      // a page in the source folder carries no base at all.
      EXPECT_EQ(LineStartingWith(page, "var imageBase="),
                base.empty() ? "" : "var imageBase='" + base + "';");
      // Folder values in the table stay relative to the source folder.
      EXPECT_NE(page.find(per_page > 0 ? ",r:'d'," : "data-relpath='d'"),
                std::string::npos);
    }
  }
}

TEST(WriteGalleryPageTest, PageReachedThroughALinkFindsThePicturesFromBoth) {
  // The page lands in `lands_in`; its path as given goes through a link
  // and spells `spelled`. `also` is one more folder the check resolves:
  // where the base made for one address leads from the other.
  const struct {
    const char* lands_in;
    const char* spelled;
    const char* also_from;
    const char* also_to;
    // Worked through: "../Photos/" would serve /w/link but lead from /far/away to /far/Photos,
    // while "../../w/Photos/" is right from both. In the third case three steps up from /w/x
    // simply stop at the root, so the longer base still arrives. In the last case the base for
    // /far/away/deeper leads from /w/a/b/link to /w/w/Photos, and the one for the link leads from
    // the landing folder to /Photos, so neither will do.
    const char* base;
  } cases[] = {
      // One relative base serves both addresses.
      {"/far/away", "/w/link", "/w/Photos", "/w/Photos", "../../w/Photos/"},
      // The link leads into the source folder itself.
      {"/w/Photos", "/w/cur", "/w/cur", "/w/Photos", ""},
      // The base made for the given address serves the other one.
      {"/w/x", "/q/r/link", "", "", "../../../w/Photos/"},
      // No relative base serves both: the source folder's own address.
      {"/far/away/deeper", "/w/a/b/link", "", "", "file:///w/Photos/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelled);
    PageFixture f;
    f.engine.options.sourceDir = "src";
    f.platform.canonical["src"] = "/w/Photos";
    // A base that is tried out leads to the source folder by its full path, so that path has to
    // resolve as well, not just "src".
    f.platform.canonical["/w/Photos"] = "/w/Photos";
    f.platform.canonical["index.html"] = c.lands_in;
    f.platform.spelled["index.html"] = c.spelled;
    // Cases without an extra folder must not add an entry under the empty name.
    if (*c.also_from != '\0') f.platform.canonical[c.also_from] = c.also_to;
    const std::string page = f.Write({"a.png"});
    ASSERT_TRUE(f.written);
    EXPECT_EQ(
        LineStartingWith(page, "var imageBase="),
        *c.base == '\0' ? "" : std::string("var imageBase='") + c.base + "';");
  }
}

TEST(WriteGalleryPageTest, NamesThatAreNotUtf8AreShownWithReplacementChars) {
  PageFixture f;
  f.engine.options.sourceDir = "/p/caf\xE9/";
  // A \x escape swallows every hex digit that follows it, so each \xE9 here is followed by a
  // character that is not one. A letter from a to f in that place would change the byte.
  const std::string page = f.Write({"\xE9t\xE9/caf\xE9.png"});
  ASSERT_TRUE(f.written);
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // The address keeps the exact byte as %E9, since it has to reach the file, while the caption
  // gets one U+FFFD for each byte that is not valid UTF-8.
  EXPECT_EQ(
      LineStartingWith(page, "manifest.push("),
      "manifest.push({s:'%E9t%E9/caf%E9.png',a:'caf" + r + "',i:0,p:1});");
  EXPECT_EQ(LineStartingWith(page, "tableManifest.push("),
            "tableManifest.push({i:0,n:'caf" + r + ".png',r:'" + r + "t" + r +
                "',t:'/p/caf" + r + "/" + r + "t" + r + "',d:'" + r + "t" + r +
                "/',p:1});");
  EXPECT_NE(page.find("Folder: caf" + r + "</span>"), std::string::npos);
}

TEST(WriteGalleryPageTest,
     PageLanguageGoesIntoTheHtmlElementAndOwnFolderLabel) {
  for (int64_t per_page : {10, 0}) {
    SCOPED_TRACE(per_page);
    PageFixture f;
    f.engine.options.perPage = per_page;
    // Has to be loaded before Write, which takes the page's language and labels from the engine's
    // catalogue.
    LoadCatalogue(&f.engine.catalogue, "ko", CatalogueReload::kAlways);
    const std::string page = f.Write({"a.png"});
    EXPECT_EQ(page.rfind("<!DOCTYPE html><html lang='ko'><head>", 0), 0u);
    EXPECT_NE(page.find("(\xEC\x9D\xB4 \xED\x8F\xB4\xEB\x8D\x94)"),
              std::string::npos);
    // The translated label must replace the English one, not stand beside it.
    EXPECT_EQ(page.find("(this folder)"), std::string::npos);
  }
}

TEST(WriteGalleryPageTest, HostileTitleAndNamesCannotEndAScriptElement) {
  for (int64_t per_page : {10, 0}) {
    SCOPED_TRACE(per_page);
    PageFixture plain;
    plain.engine.options.perPage = per_page;
    // A harmless page with the same number of images and the same options supplies the expected
    // count of closing script tags, so the test holds no number that changes with the page's own
    // scripts. Both pages are lower-cased because a browser matches tag names without regard to
    // case.
    const std::string expected = AsciiLower(plain.Write({"x.png", "d/a.png"}));

    PageFixture f;
    f.engine.options.perPage = per_page;
    f.engine.options.title = "</script><script>alert(1)</SCRIPT ><!--";
    const std::string page =
        AsciiLower(f.Write({"x</script><img src=y onerror=alert(2)>.png",
                            "d</script>/a<!--.png"}));
    ASSERT_TRUE(f.written);
    // Script elements end only where the page itself ends them.
    EXPECT_EQ(CountOf(page, "</script"), CountOf(expected, "</script"));
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    EXPECT_NE(page.find("<title>&lt;/script&gt;&lt;script&gt;alert(1)"),
              std::string::npos);
    // Checked for unpaged pages only. A paged page keeps names in script strings, where a "<" that
    // starts neither a closing tag nor a comment is left alone, so these texts may occur there.
    if (per_page == 0) {
      EXPECT_EQ(page.find("<img src=y"), std::string::npos);
      EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    }
  }
  PageFixture f;
  f.engine.options.title = "</script>";
  const std::string page = f.Write({"a.png"});
  // Inside a script string "\/" reads as "/", so the script still sees the title as it was given.
  EXPECT_EQ(LineStartingWith(page, "<script>const appTitle"),
            "<script>const appTitle = '<\\/script>';");
}

TEST(WriteGalleryPageTest, LargePageIsHandedOverCompleteAcrossManyWrites) {
  PageFixture f;
  f.engine.options.perPage = 7;
  std::vector<std::string> images;
  // Thirteen folders in rotation change the folder at each image, so no record can reuse the
  // folder values of the one before.
  for (int i = 0; i < 5000; ++i) {
    images.push_back("folder" + std::to_string(i % 13) + "/image " +
                     std::to_string(i) + ".png");
  }
  const std::string page = f.Write(images);
  ASSERT_TRUE(f.written);
  // Guards the test itself: the page must exceed 4 * 64 * 1024 = 262,144 bytes, or it would no
  // longer stand for a large one.
  EXPECT_GT(page.size(), 4 * 64 * 1024u);
  // Exact counts show that no record is lost or doubled where one write ends and the next begins;
  // the check of the last bytes below shows that the tail was written too.
  EXPECT_EQ(CountOf(page, "\r\nmanifest.push({s:'"), 5000u);
  EXPECT_EQ(CountOf(page, "\r\ntableManifest.push({i:"), 5000u);
  // The last image: 4999 % 13 = 7 names the folder, and 4999 / 7 + 1 = 715 is the page, using
  // whole division.
  EXPECT_EQ(LineStartingWith(page, "tableManifest.push({i:4999,"),
            "tableManifest.push({i:4999,n:'image 4999.png',r:'folder7',"
            "t:'/work/folder7',d:'folder7/',p:715});");
  EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
}

TEST(WriteGalleryPageTest, FailedWritesLeaveNoPageBehind) {
  PageFixture f;
  f.platform.fail_writes = true;
  f.platform.files["index.html"] = "previous page";
  // The returned text is ignored on purpose: it would be the previous page, which says nothing
  // about success.
  f.Write({"a.png", "b.png"});
  EXPECT_FALSE(f.written);
  EXPECT_EQ(f.platform.files["index.html"], "previous page");

  // A second fixture covers the case with no earlier page. It asks with count, since operator[]
  // would itself add the file it is looking for.
  PageFixture g;
  g.platform.fail_writes = true;
  g.Write({"a.png"});
  EXPECT_FALSE(g.written);
  EXPECT_EQ(g.platform.files.count("index.html"), 0u);
}

TEST(WriteGalleryPageTest, OutputInAMissingFolderFailsWithoutAFile) {
  PageFixture f;
  f.engine.images = {"a.png"};
  // Called directly because Write has a fixed output name. The folder was never added to the fake
  // platform, so the page cannot be created there.
  EXPECT_FALSE(WriteGalleryPage(PageInputOf(f.engine), "/nowhere/index.html",
                                f.engine.images));
  // Looks at the whole file map, so a partial file left under some other name would be noticed as
  // well.
  EXPECT_TRUE(f.platform.files.empty());
}

TEST(PageCountTest, WholePagesPlusOneForARemainder) {
  // A remainder adds one page: 102 / 10 is 10 with 2 left over, so 11. No images give 0 pages when
  // paged, but a size of zero or less always gives 1, even for no images. The INT64_MAX row rules
  // out rounding up by adding the page size to the count first, which would overflow.
  const struct {
    int64_t count;
    int64_t per_page;
    int64_t pages;
  } cases[] = {
      {11, 10, 2},
      {1, 10, 1},
      {100, 10, 10},
      {102, 10, 11},
      {0, 10, 0},
      {10, 1, 10},
      {10, 10, 1},
      {5, 0, 1},
      {0, 0, 1},
      {100, -5, 1},
      {INT64_MAX, 1, INT64_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageCount(c.count, c.per_page), c.pages)
        << c.count << " at " << c.per_page;
  }
}

}  // namespace

TEST(WriteGalleryPageTest, CopiesLeadTheGridAndTheViewerWhereTheyExist) {
  // In a paged page g carries the grid copy. When a viewer copy exists it takes over s and the
  // original moves to o; without one, s stays the original. The "#" of the folder name must become
  // %23, or a browser would cut the address off there. An unpaged image without copies needs no
  // data-full, as its src already is the original.
  struct Case {
    int64_t per_page;
    std::vector<const char*> lines;
  } cases[] = {
      {10,
       {"manifest.push({s:'a.jpg',g:'my%23page_files/g1.jpg',a:'a',i:0,p:1});",
        "manifest.push({s:'my%23page_files/v2.jpg',o:'b.heic',g:'my%23page_"
        "files/g2.jpg',a:'b',i:1,p:1});",
        "manifest.push({s:'c.jpg',a:'c',i:2,p:1});"}},
      {0,
       {"<img class='thumb' src='my%23page_files/g1.jpg' data-full='a.jpg' "
        "data-index='0' alt='a' loading='lazy' decoding='async' tabindex='0' "
        "role='button'>",
        "<img class='thumb' src='my%23page_files/g2.jpg' "
        "data-full='my%23page_files/v2.jpg' data-original='b.heic' "
        "data-index='1' alt='b' "
        "loading='lazy' decoding='async' tabindex='0' role='button'>",
        "<img class='thumb' src='c.jpg' data-index='2' alt='c' loading='lazy' "
        "decoding='async' tabindex='0' role='button'>"}},
  };
  for (const Case& c : cases) {
    PageFixture f;
    f.engine.options.perPage = c.per_page;
    // A copy that could not be made leaves its image on the original.
    f.engine.copies = {{"my#page_files/g1.jpg", ""},
                       {"my#page_files/g2.jpg", "my#page_files/v2.jpg"},
                       {"", ""}};
    const std::string page = f.Write({"a.jpg", "b.heic", "c.jpg"});
    for (const char* line : c.lines) {
      // The CR LF at the end of the search text makes the match run to the end of its line, so an
      // extra field behind the expected ones fails the test.
      EXPECT_EQ(CountOf(page, std::string(line) + "\r\n"), 1u) << line;
    }
    // The script must use these values too: the paged code prefers the grid copy and falls back to
    // the original, and the unpaged viewer reads data-full.
    EXPECT_EQ(
        CountOf(page, c.per_page > 0
                          ? "slot.src=m.g||m.s;"
                          : "var full=thumbs[k].getAttribute('data-full');"),
        1u);
  }
}

TEST(WriteGalleryPageTest, VideosAreMarkedWithTheirLengthAndPoster) {
  // The ending is matched in any letter case, as clip.MP4 shows. In records v marks a video even
  // when the length is unknown and reads -1; the elements leave data-length and data-poster out
  // instead.
  struct Case {
    int64_t per_page;
    bool copies;
    std::vector<const char*> lines;
  } cases[] = {
      {10,
       false,
       {"manifest.push({s:'a.jpg',a:'a',i:0,p:1});",
        "manifest.push({s:'clip.MP4',a:'clip',i:1,p:1,v:-1});",
        "manifest.push({s:'it\\'s.mov',a:'it\\'s',i:2,p:1,v:-1});"}},
      {10,
       true,
       {"manifest.push({s:'a.jpg',g:'p_files/g0.jpg',a:'a',i:0,p:1});",
        "manifest.push({s:'clip.MP4',g:'p_files/g1.jpg',a:'clip',i:1,p:1,v:"
        "3725});",
        // No poster and no length: the browser draws the frame.
        "manifest.push({s:'it\\'s.mov',a:'it\\'s',i:2,p:1,v:-1});"}},
      {0,
       false,
       {"<img class='thumb' src='a.jpg' data-index='0' alt='a' loading='lazy' "
        "decoding='async' tabindex='0' role='button'>",
        "<span class='thumb thumb-video' src='clip.MP4' data-index='1' "
        "aria-label='clip' tabindex='0' role='button'></span>",
        "<span class='thumb thumb-video' src='it&#39;s.mov' data-index='2' "
        "aria-label='it&#39;s' tabindex='0' role='button'></span>"}},
      {0,
       true,
       {"<span class='thumb thumb-video' src='clip.MP4' data-index='1' "
        "aria-label='clip' data-poster='p_files/g1.jpg' data-length='3725' "
        "tabindex='0' role='button'></span>",
        "<span class='thumb thumb-video' src='it&#39;s.mov' data-index='2' "
        "aria-label='it&#39;s' tabindex='0' role='button'></span>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.per_page << (c.copies ? " copies" : ""));
    PageFixture f;
    f.engine.options.perPage = c.per_page;
    // Entries pair with images by position. Without copies the list stays empty, so the writer
    // must cope with having no entry for an image.
    if (c.copies) {
      f.engine.copies = {{"p_files/g0.jpg", "", -1},
                         {"p_files/g1.jpg", "", 3725},
                         {"", "", -1}};
    }
    const std::string page = f.Write({"a.jpg", "clip.MP4", "it's.mov"});
    for (const char* line : c.lines) {
      EXPECT_EQ(CountOf(page, std::string(line) + "\r\n"), 1u) << line;
    }
    // The page holds two videos, yet the style rule and the script parts are expected once: they
    // belong to the page and not to each video.
    EXPECT_EQ(CountOf(page, ".gallery .thumb-video{"), 1u);
    EXPECT_EQ(CountOf(page, "function fillVideoCell("), 1u);
    EXPECT_EQ(CountOf(page, "registerModule('video'"), 1u);
  }
}

TEST(WriteGalleryPageTest, NamesThatOnlyLookLikeVideosLeaveThePageAsItWas) {
  for (const int64_t per_page : {int64_t{10}, int64_t{0}}) {
    SCOPED_TRACE(per_page);
    // Only a file name's last ending counts, and something must stand before it. These names have
    // the video ending in the middle, without a dot, as the whole name, followed by more text, and
    // on the folder.
    const std::vector<std::string> names = {"film.mp4.png", "mp4", ".mov",
                                            "clip.mp4 (1)", "trip.mp4/a.png"};
    PageFixture f;
    f.engine.options.perPage = per_page;
    const std::string page = f.Write(names);
    // Looks for the style and elements, the record field and the script separately, since any one
    // of them could slip in without the others.
    EXPECT_EQ(page.find("thumb-video"), std::string::npos);
    EXPECT_EQ(page.find(",v:"), std::string::npos);
    EXPECT_EQ(page.find("fillVideoCell"), std::string::npos);
  }
}

TEST(WriteGalleryPageTest,
     DenseCopiesAreOfferedThroughSrcsetWithSafeAddresses) {
  // A folder named with a space, a comma and a quote: the srcset list is
  // split at spaces and commas, so they are encoded there, and the quote
  // is escaped for the attribute and the script string alike.
  struct Case {
    // Plain src and g values keep the space and comma, because they hold a single address; just
    // the srcset value encodes them as %20 and %2C. The second image has a grid copy alone and
    // therefore gets no srcset.
    int64_t per_page;
    std::vector<const char*> lines;
  } cases[] = {
      {10,
       {"manifest.push({s:'a.jpg',g:'it\\'s, my_files/g1.jpg',x:'it\\'s%2C"
        "%20my_files/g1.jpg 2x, it\\'s%2C%20my_files/h1.jpg 3x',a:'a',i:0,"
        "p:1});",
        "manifest.push({s:'b.jpg',g:'it\\'s, my_files/g2.jpg',a:'b',i:1,p:1});",
        "manifest.push({s:'c.jpg',a:'c',i:2,p:1});"}},
      {0,
       {"<img class='thumb' src='it&#39;s, my_files/g1.jpg' "
        "srcset='it&#39;s%2C%20my_files/g1.jpg 2x, "
        "it&#39;s%2C%20my_files/h1.jpg 3x' data-full='a.jpg' data-index='0' "
        "alt='a' loading='lazy' decoding='async' tabindex='0' role='button'>",
        "<img class='thumb' src='it&#39;s, my_files/g2.jpg' data-full='b.jpg' "
        "data-index='1' alt='b' loading='lazy' decoding='async' tabindex='0' "
        "role='button'>",
        "<img class='thumb' src='c.jpg' data-index='2' alt='c' loading='lazy' "
        "decoding='async' tabindex='0' role='button'>"}},
  };
  for (const Case& c : cases) {
    PageFixture f;
    f.engine.options.perPage = c.per_page;
    // Without its 2x copy a dense copy is never offered.
    f.engine.copies.resize(3);
    // The three entries differ on purpose: both copies, offered as 2x and 3x; the grid copy alone;
    // and a dense copy alone, which leaves the third image on its original.
    f.engine.copies[0].grid = "it's, my_files/g1.jpg";
    f.engine.copies[0].gridDense = "it's, my_files/h1.jpg";
    f.engine.copies[1].grid = "it's, my_files/g2.jpg";
    f.engine.copies[2].gridDense = "it's, my_files/h3.jpg";
    const std::string page = f.Write({"a.jpg", "b.jpg", "c.jpg"});
    for (const char* line : c.lines) {
      EXPECT_EQ(CountOf(page, std::string(line) + "\r\n"), 1u) << line;
    }
  }
}
