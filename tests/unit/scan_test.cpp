#include "engine/core/scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "tests/unit/engine_fixture.h"

namespace {

using Entries = std::vector<FakePlatform::Entry>;
using Strings = std::vector<std::string>;

FakePlatform::Entry File(const char* name) { return {name, false}; }
FakePlatform::Entry Dir(const char* name) { return {name, true}; }

// Scans `root` with the given separator and extension list; returns the
// images and the logged lines.
struct ScanResult {
  bool ok;
  Strings images;
  Strings lines;
};

ScanResult Scan(EngineFixture& f, const std::string& list) {
  ParseExtensionList(f.engine, list);
  f.engine.images.clear();
  bool ok = ScanImages(f.engine, "");
  return {ok, f.engine.images, f.ConsoleLines()};
}

}  // namespace

TEST(ExtensionOf, TakesTheTextAfterTheLastDot) {
  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {
      {"photo.JPG", "JPG"},
      {"archive.tar.gz", "gz"},
      {".png", ""},
      {"png", ""},
      {"my photo.png", "png"},
      {"photo.final version", ""},
      {"a.", ""},
      {"d.png.bak", "bak"},
      {"..png", "png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtensionOf(c.name), c.extension) << c.name;
  }
}

TEST(ParseExtensionList, BuildsALowerCaseSet) {
  struct Case {
    const char* list;
    int count;
    Strings members;
  } cases[] = {
      {"png", 1, {"png"}},
      {"JPG, .png", 2, {"jpg", "png"}},
      {" , ,, ", 0, {}},
      {"", 0, {}},
      {"jpg png", 1, {"jpg png"}},   // a space inside an item stays
      {"..gif", 1, {".gif"}},        // only one leading dot goes
      {"png,PNG,.png", 3, {"png"}},  // counted per item, stored once
  };
  for (const Case& c : cases) {
    EngineFixture f;
    EXPECT_EQ(ParseExtensionList(f.engine, c.list), c.count) << c.list;
    EXPECT_EQ(f.engine.extensions.size(), c.members.size()) << c.list;
    for (const std::string& m : c.members) {
      EXPECT_EQ(f.engine.extensions.count(m), 1u) << c.list << " / " << m;
    }
  }
}

TEST(ScanImages, WalksDepthFirstInListingOrderWithWindowsNames) {
  EngineFixture f;
  f.platform.separator = '\\';
  f.engine.options.sourceDir = "C:\\pics\\";
  f.platform.AddFolder("C:\\pics", {File("b.PNG"), Dir("2024"), File("a.png"),
                                    File(".png"), File("c.Png"), Dir("empty"),
                                    File("d.png.bak"), File("png")});
  f.platform.AddFolder("C:\\pics\\2024", {Dir("trip"), File("x.txt")});
  f.platform.AddFolder("C:\\pics\\2024\\trip", {File("a.png"), File("b.png")});
  f.platform.AddFolder("C:\\pics\\empty", {});

  ScanResult r = Scan(f, "png");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.images, (Strings{"b.PNG", "2024\\trip\\a.png",
                               "2024\\trip\\b.png", "a.png", "c.Png"}));
  // The root line comes with its first image, before the subfolder's; a
  // folder whose images lie only below it has no line of its own.
  EXPECT_EQ(r.lines,
            (Strings{"[T] Scanning: (root)", "[T] Scanning: 2024\\trip\\"}));
}

TEST(ScanImages, LeavesOutEveryFolderOfCopiesWhicheverPageMadeIt) {
  EngineFixture f;
  f.engine.options.sourceDir = "/pics/";
  f.platform.AddFolder("/pics",
                       {File("a.jpg"), Dir("index_files"), Dir("other_files"),
                        Dir("old_files"), Dir("mine_files"), Dir("trip")});
  // Marked, with a note the user put there: still the engine's.
  f.platform.AddFolder("/pics/index_files",
                       {File("g0123456789abcdef.jpg"),
                        File("vistrane-copies.txt"), File("notes.jpg")});
  f.platform.AddFolder("/pics/other_files", {File("vistrane-copies.txt"),
                                             File("v0123456789abcdef.jpg")});
  // From before markers: copies and nothing else.
  f.platform.AddFolder("/pics/old_files", {File("g0123456789abcdef.jpg")});
  // The user's own folder of that name is an album like any other.
  f.platform.AddFolder("/pics/mine_files",
                       {File("g0123456789abcdef.jpg"), File("beach.jpg")});
  f.platform.AddFolder("/pics/trip", {Dir("trip_files"), File("b.jpg")});
  f.platform.AddFolder("/pics/trip/trip_files",
                       {File("vistrane-copies.txt"), File("b.jpg")});
  ScanResult r = Scan(f, "jpg");
  EXPECT_EQ(r.images, (Strings{"a.jpg", "mine_files/g0123456789abcdef.jpg",
                               "mine_files/beach.jpg", "trip/b.jpg"}));
}

TEST(ScanImages, UsesSlashOnPosixAndSkipsUnreadableFolders) {
  EngineFixture f;
  f.engine.options.sourceDir = "/p/";
  f.platform.AddFolder("/p", {Dir("locked"), Dir("ok"), File("z.jpg")});
  f.platform.AddFolder("/p/ok", {File("One.JPG")});
  // "/p/locked" is listed as a folder but cannot be opened.

  ScanResult r = Scan(f, "JPG");
  EXPECT_EQ(r.images, (Strings{"ok/One.JPG", "z.jpg"}));
  EXPECT_EQ(r.lines, (Strings{"[T] Scanning: ok/", "[T] Scanning: (root)"}));
}

TEST(ScanImages, QuietModeLogsNothing) {
  EngineFixture f;
  f.engine.options.quiet = true;
  f.engine.options.sourceDir = "/p/";
  f.platform.AddFolder("/p", {File("a.png")});
  ScanResult r = Scan(f, "png");
  EXPECT_EQ(r.images.size(), 1u);
  EXPECT_TRUE(r.lines.empty());
}

TEST(ScanImages, StopsAtFolderLinkCycles) {
  EngineFixture f;
  f.engine.options.sourceDir = "/p/";
  // /p/loop is a link back to /p: same identity as the folder above it.
  f.platform.AddFolder("/p", {Dir("loop"), Dir("sub"), File("a.png")});
  f.platform.AddFolder("/p/loop", {Dir("loop"), Dir("sub"), File("a.png")});
  f.platform.AddFolder("/p/sub", {File("s.png")});
  f.platform.identities["/p"] = {1, 10, true};
  f.platform.identities["/p/loop"] = {1, 10, true};
  f.platform.identities["/p/sub"] = {1, 11, true};

  ScanResult r = Scan(f, "png");
  EXPECT_EQ(r.images, (Strings{"sub/s.png", "a.png"}));
}

TEST(ScanImages, ScansEachFolderOnceWhereTheWalkFirstReachesIt) {
  // Folder links make a graph of the tree; the identities say which paths
  // lead to one folder.
  struct Case {
    const char* what;
    std::map<std::string, Entries> folders;
    std::map<std::string, uint64_t> ids;
    Strings images;
  } cases[] = {
      {"diamond: a and b both link to one folder, listed after a's first",
       {{"/p", {Dir("a"), Dir("b"), File("r.png")}},
        {"/p/a", {Dir("d"), File("a.png")}},
        {"/p/b", {Dir("d"), File("b.png")}},
        {"/p/a/d", {File("x.png")}},
        {"/p/b/d", {File("x.png")}}},
       {{"/p", 1}, {"/p/a", 2}, {"/p/b", 3}, {"/p/a/d", 4}, {"/p/b/d", 4}},
       {"a/d/x.png", "a/a.png", "b/b.png", "r.png"}},
      {"a link ahead of the real folder takes the folder's place",
       {{"/p", {Dir("link"), Dir("real")}},
        {"/p/link", {File("x.png")}},
        {"/p/real", {File("x.png")}}},
       {{"/p", 1}, {"/p/link", 2}, {"/p/real", 2}},
       {"link/x.png"}},
      {"cycle: a link back to the top and one to a sibling",
       {{"/p", {Dir("a"), Dir("b"), File("r.png")}},
        {"/p/a", {Dir("up"), Dir("side"), File("a.png")}},
        {"/p/a/up", {Dir("a"), Dir("b"), File("r.png")}},
        {"/p/a/side", {File("b.png")}},
        {"/p/b", {File("b.png")}}},
       {{"/p", 1}, {"/p/a", 2}, {"/p/a/up", 1}, {"/p/a/side", 3}, {"/p/b", 3}},
       {"a/side/b.png", "a/a.png", "r.png"}},
      {"folders without an identity are always scanned",
       {{"/p", {Dir("a"), Dir("b")}},
        {"/p/a", {File("x.png")}},
        {"/p/b", {File("x.png")}}},
       {},
       {"a/x.png", "b/x.png"}},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine.options.sourceDir = "/p/";
    for (const auto& [path, entries] : c.folders) {
      f.platform.AddFolder(path, entries);
    }
    for (const auto& [path, id] : c.ids) {
      f.platform.identities[path] = {7, id, true};
    }
    EXPECT_EQ(Scan(f, "png").images, c.images) << c.what;
  }
}

TEST(ScanImages, LinksThatFanOutListEachImageOnce) {
  // Every level holds two links to the next; walked as a tree, the image at
  // the bottom would be listed 2^20 times.
  EngineFixture f;
  f.engine.options.quiet = true;
  f.engine.options.sourceDir = "/p/";
  const int levels = 20;
  std::string path = "/p";
  for (int level = 0; level < levels; ++level) {
    f.platform.AddFolder(path, {Dir("l"), Dir("r")});
    f.platform.identities[path] = {7, static_cast<uint64_t>(level), true};
    f.platform.links[path + "/r"] = path + "/l";
    path += "/l";
  }
  f.platform.AddFolder(path, {File("bottom.png")});
  f.platform.identities[path] = {7, static_cast<uint64_t>(levels), true};

  ScanResult r = Scan(f, "png");
  std::string expected;
  for (int level = 0; level < levels; ++level) expected += "l/";
  EXPECT_EQ(r.images, (Strings{expected + "bottom.png"}));
  // Each level is listed through both of its links, never deeper.
  EXPECT_LE(f.platform.listings, 2 * levels + 1);
}

TEST(ScanImages, WalksVeryDeepTrees) {
  EngineFixture f;
  f.engine.options.quiet = true;
  f.engine.options.sourceDir = "/";
  std::string path = "/";
  const int depth = 3000;
  for (int i = 0; i < depth; ++i) {
    std::string folder = path == "/" ? "" : path;
    f.platform.AddFolder(folder.empty() ? "/" : folder, {Dir("d")});
    path = folder + "/d";
  }
  f.platform.AddFolder(path, {File("deep.png")});
  ScanResult r = Scan(f, "png");
  ASSERT_EQ(r.images.size(), 1u);
  EXPECT_EQ(r.images[0].size(), static_cast<size_t>(depth) * 2 + 8);
}

TEST(SourceDirExists, NeedsAListableFolder) {
  EngineFixture f;
  f.platform.AddFolder("/p", {});
  f.platform.AddFolder("/", {});
  EXPECT_TRUE(SourceDirExists(f.engine, "/p/"));
  EXPECT_TRUE(SourceDirExists(f.engine, "/p"));
  EXPECT_TRUE(SourceDirExists(f.engine, "/"));
  EXPECT_FALSE(SourceDirExists(f.engine, "/q/"));
  EXPECT_FALSE(SourceDirExists(f.engine, ""));
}

// The check of the source folder hands its listing to the scan: same
// images, and the top folder is listed once, not twice.
TEST(SourceDirExists, KeptListingStartsTheScan) {
  const struct {
    char separator;
    const char* source;
    const char* top;
    const char* sub;
    const char* image;
  } cases[] = {
      {'/', "/p/", "/p", "/p/d", "d/b.png"},
      {'\\', "C:\\pics\\", "C:\\pics", "C:\\pics\\d", "d\\b.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EngineFixture f;
    f.platform.separator = c.separator;
    f.engine.options.sourceDir = c.source;
    f.platform.AddFolder(c.top, {File("a.png"), Dir("d")});
    f.platform.AddFolder(c.sub, {File("b.png")});
    FolderListing top;
    ASSERT_TRUE(SourceDirExists(f.engine, c.source, &top));
    ParseExtensionList(f.engine, "png");
    ASSERT_TRUE(ScanImages(f.engine, "", &top));
    EXPECT_EQ(f.engine.images, (Strings{"a.png", c.image}));
    EXPECT_EQ(f.platform.listings, 2);
  }
}

TEST(ExtensionStatistics, CountsPerExtensionInFirstSeenOrder) {
  EngineFixture f;
  Strings images = {"a.png", "x\\b.PNG", "c.jpg",
                    "d.Png", "e.JPG",    "dir.v2\\f.gif"};
  EXPECT_EQ(ExtensionStatistics(f.engine, images),
            "png: 3, jpg: 2, gif: 1 (Total:  6)");
}

// A share that reports one index (0) for every folder, or none it can
// stand behind: the identities say nothing, so none may skip a folder; the
// resolved paths still end link cycles and fan-out.
TEST(ScanImages, FoldersWithoutTrustworthyIdentitiesAreKnownByTheirPath) {
  const struct {
    const char* what;
    FolderIdentity identity;
  } shares[] = {
      {"index 0 for every folder", {7, 0, true}},
      {"no identity at all", {0, 0, false}},
  };
  for (const auto& share : shares) {
    SCOPED_TRACE(share.what);
    EngineFixture f;
    f.engine.options.quiet = true;
    f.engine.options.sourceDir = "/p/";
    f.platform.AddFolder("/p", {Dir("a"), Dir("b"), Dir("loop"), Dir("same")});
    f.platform.AddFolder("/p/a", {File("a.png")});
    f.platform.AddFolder("/p/b", {File("b.png")});
    f.platform.links["/p/loop"] = "/p";
    f.platform.links["/p/same"] = "/p/a";
    for (const char* path : {"/p", "/p/a", "/p/b"}) {
      f.platform.identities[path] = share.identity;
    }
    EXPECT_EQ(Scan(f, "png").images, (Strings{"a/a.png", "b/b.png"}));
  }
}

// The pool reads folders ahead, slowly and out of order; the scan takes
// them in its own order: the same images, lines and skipped folders as one
// reader, on a tree with links, cycles and unreadable folders.
TEST(ScanImages, ReadersAheadChangeNothingTheScanReports) {
  auto build = [](EngineFixture& f) {
    f.engine.options.sourceDir = "/p/";
    std::vector<FakePlatform::Entry> top;
    for (int i = 0; i < 40; ++i) {
      const std::string name = "d" + std::to_string(i);
      top.push_back({name, true});
      std::vector<FakePlatform::Entry> inside = {
          {"x.png", false}, {"sub", true}, {"up", true}};
      if (i % 7 == 3) inside.push_back({"locked", true});
      f.platform.AddFolder("/p/" + name, inside);
      f.platform.AddFolder("/p/" + name + "/sub",
                           {{"y.png", false}, {"deeper", true}});
      f.platform.AddFolder("/p/" + name + "/sub/deeper", {{"z.png", false}});
      f.platform.links["/p/" + name + "/up"] = "/p";
      f.platform.identities["/p/" + name] = {1, 100u + i, true};
      f.platform.identities["/p/" + name + "/sub"] = {1, 200u + i, true};
      f.platform.identities["/p/" + name + "/sub/deeper"] = {1, 300u + i, true};
    }
    top.push_back({"r.png", false});
    top.push_back({"twin", true});
    f.platform.links["/p/twin"] = "/p/d5";
    f.platform.AddFolder("/p", top);
    f.platform.identities["/p"] = {1, 1, true};
  };
  EngineFixture one;
  build(one);
  const ScanResult expected = Scan(one, "png");

  EngineFixture many;
  build(many);
  many.platform.folder_readers = 8;
  // Folders later in the walk answer sooner.
  many.platform.before_listing = [](std::string_view path) {
    const int wait = 40 - static_cast<int>(path.size() % 40);
    std::this_thread::sleep_for(std::chrono::microseconds(wait * 50));
  };
  const ScanResult got = Scan(many, "png");
  EXPECT_EQ(got.images, expected.images);
  EXPECT_EQ(got.lines, expected.lines);
  EXPECT_EQ(got.images.size(), 40u * 3 + 1);
}
