#include "engine/core/output_target.h"

#include <gtest/gtest.h>

#include "engine/core/scan.h"
#include "engine/page/page_writer.h"
#include "tests/unit/engine_fixture.h"

namespace {

FileIdentity Identity(uint64_t index, uint64_t links, std::string name) {
  FileIdentity identity;
  identity.volume = 1;
  identity.index = index;
  identity.links = links;
  identity.name = std::move(name);
  return identity;
}

}  // namespace

TEST(OutputIsAnImage, ComparesFilesNotSpellings) {
  struct Case {
    const char* what;
    char separator;
    std::string output;
    FileIdentity output_identity;
    bool refused;
  } cases[] = {
      {"the image itself", '/', "/pics/sub/b.png", Identity(2, 1, "b.png"),
       true},
      {"another spelling", '/', "/work/../pics/a.png", Identity(1, 1, "a.png"),
       true},
      {"a link to an image", '/', "/work/page.html", Identity(1, 1, "a.png"),
       true},
      {"a second name of an image", '/', "/work/twin.html",
       Identity(2, 2, "twin.html"), true},
      {"a namesake in another folder", '/', "/work/a.png",
       Identity(9, 1, "a.png"), false},
      {"Windows names ignore case", '\\', "C:\\pics\\A.PNG",
       Identity(1, 1, "A.PNG"), true},
      {"POSIX names do not", '/', "/pics/A.PNG", Identity(5, 1, "A.PNG"),
       false},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.platform.separator = c.separator;
    const std::string root = c.separator == '/' ? "/pics/" : "C:\\pics\\";
    f.engine.options.sourceDir = root;
    const std::string sub = std::string("sub") + c.separator + "b.png";
    f.platform.file_identities[root + "a.png"] = Identity(1, 1, "a.png");
    f.platform.file_identities[root + sub] = Identity(2, 2, "b.png");
    f.platform.file_identities[c.output] = c.output_identity;
    EXPECT_EQ(OutputIsAnImage(f.engine, c.output, {"a.png", sub}), c.refused)
        << c.what;
  }
}

TEST(OutputIsAnImage, NothingAtThePathIsNoImage) {
  EngineFixture f;
  f.engine.options.sourceDir = "/pics/";
  f.platform.file_identities["/pics/a.png"] = Identity(1, 1, "a.png");
  EXPECT_FALSE(OutputIsAnImage(f.engine, "/pics/index.html", {"a.png"}));
}

TEST(ReportOutputFailure, NamesTheSystemsCauseOnTheErrorStream) {
  struct Case {
    const char* output;
    bool disk_full;
    bool quiet;
    bool error_terminal;
    const char* line;
    const char* language = "en";
  } cases[] = {
      {"/nowhere/x.html", false, false, false,
       "vistrane: cannot write /nowhere/x.html: error text 2 (error 2)\n"},
      {"/work/x.html", true, false, false,
       "vistrane: cannot write /work/x.html: error text 28 (error 28)\n"},
      // -q leaves both streams silent; the exit code carries the result.
      {"/nowhere/x.html", false, true, true, ""},
      // A terminal would obey the name's sequences: they are shown, not
      // sent. Redirected, the bytes stay as they are.
      {"/nowhere/\x1b]0;T\ax.html", false, false, true,
       "vistrane: cannot write /nowhere/\xEF\xBF\xBD]0;T\xEF\xBF\xBDx.html: "
       "error text 2 (error 2)\n"},
      {"/nowhere/\x1b]0;T\ax.html", false, false, false,
       "vistrane: cannot write /nowhere/\x1b]0;T\ax.html: error text 2 "
       "(error 2)\n"},
      // In the catalogue's language; the system's own text as it gave it,
      // and a name that looks like a placeholder stays a name.
      {"/nowhere/x.html", false, false, false,
       "vistrane: /nowhere/x.html에 쓸 수 없습니다: error text 2 (오류 2)\n",
       "ko"},
      {"/work/{reason}.html", true, false, false,
       "vistrane: /work/{reason}.html에 쓸 수 없습니다: error text 28 "
       "(오류 28)\n",
       "ko"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    LoadCatalogue(&f.engine.catalogue, c.language, CatalogueReload::kAlways);
    f.platform.AddFolder("/work", {});
    f.platform.fail_writes = c.disk_full;
    f.platform.error_terminal = c.error_terminal;
    f.engine.options.quiet = c.quiet;
    int code = 0;
    EXPECT_FALSE(
        WriteGalleryPage(PageInputOf(f.engine), c.output, {"a.png"}, &code));
    ReportOutputFailure(f.engine, c.output, f.platform.DescribeError(code),
                        code);
    EXPECT_EQ(f.platform.error_stream, c.line) << c.output;
    EXPECT_EQ(f.platform.files.count(c.output), 0u);
    EXPECT_EQ(f.platform.console, "");
  }
}

// The scan notes which images may be the page's file (links, an index
// equal to the page's), and the check asks the system about those and
// about namesakes in any letter case only: 2,000 images cost a handful of
// questions, whatever names the page has.
TEST(OutputIsAnImage, AsksOnlyAboutImagesTheWalkMarked) {
  struct Case {
    const char* what;
    std::string output;
    FileIdentity output_identity;
    bool indices_reliable;
    bool refused;
    int most_questions;
  } cases[] = {
      {"an album link is another name of the page", "/store/IMG_1.png",
       Identity(7, 1, "IMG_1.png"), true, true, 4},
      {"a second hard link, found by its listed index", "/pics/index.html",
       Identity(42, 2, "index.html"), true, true, 4},
      {"a page of two names that no image shares", "/pics/index.html",
       Identity(43, 2, "index.html"), true, false, 4},
      {"without listed indices every image is asked", "/pics/index.html",
       Identity(42, 2, "index.html"), false, true, 2100},
      {"a case-insensitive volume: same file, other case", "/pics/IMG7.PNG",
       Identity(8, 1, "IMG7.PNG"), true, true, 4},
      {"a case-sensitive volume: a namesake is another file", "/pics/IMG7.PNG",
       Identity(99, 1, "IMG7.PNG"), true, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineFixture f;
    f.engine.options.quiet = true;
    f.engine.options.sourceDir = "/pics/";
    f.platform.indices_reliable = c.indices_reliable;
    std::vector<FakePlatform::Entry> entries;
    for (int i = 0; i < 2000; ++i) {
      // Appended, not "p" + ...: GCC 12 -O3 reports a false -Wrestrict.
      const std::string name =
          std::string(1, 'p').append(std::to_string(i)).append(".png");
      entries.push_back({name, false, 1000u + i});
      f.platform.file_identities["/pics/" + name] =
          Identity(1000u + i, 1, name);
    }
    // a link into the store, a second name of index.html, and img7.png,
    // which case-sensitive volumes keep apart from IMG7.PNG
    entries.push_back({"pic.png", false, 500, true});
    f.platform.file_identities["/pics/pic.png"] = Identity(7, 1, "IMG_1.png");
    entries.push_back({"twin.png", false, 42});
    f.platform.file_identities["/pics/twin.png"] = Identity(42, 2, "twin.png");
    entries.push_back({"img7.png", false, 8});
    f.platform.file_identities["/pics/img7.png"] = Identity(8, 1, "img7.png");
    f.platform.AddFolder("/pics", entries);
    f.platform.identities["/pics"] = {1, 1, true};
    f.platform.file_identities[c.output] = c.output_identity;
    ParseExtensionList(f.engine, "png");
    WatchOutput(f.engine, c.output);
    ASSERT_TRUE(ScanImages(f.engine, ""));
    f.platform.identifications = 0;
    EXPECT_EQ(OutputIsAnImage(f.engine, c.output, f.engine.images), c.refused);
    EXPECT_LE(f.platform.identifications, c.most_questions);
  }
}

// A volume that ignores case may give each spelling of a name an identity
// of its own (exFAT through FUSE): a page name found in the folder only by
// case is the image of the other spelling.
TEST(OutputIsAnImage, ANameFoundOnlyByCaseIsTheImage) {
  const struct {
    const char* what;
    std::vector<FakePlatform::Entry> entries;
    bool refused;
  } cases[] = {
      {"only a.png is listed: A.PNG is a.png", {{"a.png", false}}, true},
      {"both are listed: two files",
       {{"a.png", false}, {"A.PNG", false}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngineFixture f;
    f.engine.options.sourceDir = "/v/P/";
    f.platform.AddFolder("/v/P", c.entries);
    f.platform.canonical["/v/P/a.png"] = "/v/P";
    f.platform.canonical["/v/P/A.PNG"] = "/v/P";
    f.platform.file_identities["/v/P/a.png"] = Identity(3, 1, "a.png");
    f.platform.file_identities["/v/P/A.PNG"] = Identity(4, 1, "A.PNG");
    EXPECT_EQ(OutputIsAnImage(f.engine, "/v/P/A.PNG", {"a.png"}), c.refused);
  }
}
