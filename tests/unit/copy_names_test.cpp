/*
 * Checks the naming rules for generated copies: where a page's copies go, what a copy is called,
 * and which names are recognised as copies. CopyName and IsCopyName have to agree, since a name
 * the one makes must be accepted by the other.
 */
#include "engine/thumbnails/copy_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// One suffix is dropped, and only if a name remains: "a.html.html" keeps its first ".html", and
// ".html" is kept whole.
TEST(CopiesFolderOf, DropsTheHtmlSuffixInAnyCaseAndAddsFiles) {
  struct Case {
    const char* page;
    const char* folder;
  } cases[] = {
      {"index.html", "index_files"},
      {"/p/Gallery.HTML", "/p/Gallery_files"},
      {"C:\\Photos\\trip.Html", "C:\\Photos\\trip_files"},
      {"gallery.htm", "gallery.htm_files"},
      {"page", "page_files"},
      {".html", ".html_files"},
      {"a.html.html", "a.html_files"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopiesFolderOf(c.page), c.folder) << c.page;
  }
}

TEST(CopyName, ChangesWithEveryInputItIsMadeFrom) {
  const ScaledImageRequest grid{200, 200, true, 80};
  const FileStatus status{1000, 42};
  const std::string base = CopyName(CopyKind::kGrid, "a/b.jpg", status, grid);
  // Equal inputs must give the equal name, or a copy made earlier could not be found again.
  EXPECT_EQ(base, CopyName(CopyKind::kGrid, "a/b.jpg", status, grid));
  EXPECT_TRUE(IsCopyName(base)) << base;
  EXPECT_EQ(base[0], 'g');
  const std::string viewer =
      CopyName(CopyKind::kViewer, "a/b.jpg", status, grid);
  EXPECT_EQ(viewer[0], 'v');
  const std::vector<std::string> changed = {
      base,
      viewer,
      CopyName(CopyKind::kGrid, "a/c.jpg", status, grid),
      CopyName(CopyKind::kGrid, "a/B.jpg", status, grid),
      CopyName(CopyKind::kGrid, "a/b.jpg", {1001, 42}, grid),
      CopyName(CopyKind::kGrid, "a/b.jpg", {1000, 43}, grid),
      CopyName(CopyKind::kGrid, "a/b.jpg", status, {240, 240, true, 80}),
      CopyName(CopyKind::kGrid, "a/b.jpg", status, {200, 200, false, 80}),
      CopyName(CopyKind::kGrid, "a/b.jpg", status, {200, 200, true, 81}),
      // Made from the photo itself, never from its preview.
      CopyName(CopyKind::kGrid, "a/b.jpg", status, {200, 200, true, 80, false}),
  };
  // The set merges equal names, so its size matches the list's ten only if no two inputs share a
  // name.
  const std::set<std::string> distinct(changed.begin(), changed.end());
  EXPECT_EQ(distinct.size(), changed.size());
}

// The form is g or v, sixteen lowercase hex digits and ".jpg". The near misses include fifteen and
// seventeen digits, and a last digit "g", which is not hex.
TEST(IsCopyName, TakesOnlyTheExactForm) {
  struct Case {
    const char* name;
    bool own;
  } cases[] = {
      {"g0123456789abcdef.jpg", true},
      {"v0123456789abcdef.jpg", true},
      {"x0123456789abcdef.jpg", false},
      {"g0123456789ABCDEF.jpg", false},
      {"g0123456789abcde.jpg", false},
      {"g0123456789abcdef0.jpg", false},
      {"g0123456789abcdef.JPG", false},
      {"g0123456789abcdeg.jpg", false},
      {"g0123456789abcdef.jpg.tmp", false},
      {"photo.jpg", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCopyName(c.name), c.own) << c.name;
}
