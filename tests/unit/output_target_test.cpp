#include "engine/core/output_target.h"

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    EngineFixture f;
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
