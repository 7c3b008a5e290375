/*
 * Checks how IsCopiesFolder tells a folder of generated copies from a user's own, given its name,
 * whether it was reached by a link, and a listing of its entries. A marker file settles it
 * whatever else is inside; without one, the entries themselves must all look like the engine's. A
 * case fills a FolderListing in memory, so no disk is involved.
 */
#include "engine/core/copies_mark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The name needs something before "_files", in any case: "Trip.HTML_FILES" passes, "_files" alone
// does not. An empty folder gives no evidence and is refused.
TEST(IsCopiesFolder, KnowsTheEnginesFoldersByNameAndContent) {
  struct Entry {
    const char* name;
    bool is_folder;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    bool copies;
    // Through a link the name proves nothing, so only the marker counts, and it must be a file.
    bool is_link = false;
  } cases[] = {
      {"index_files",
       {{"g0123456789abcdef.jpg", false},
        {"vistrane-copies.txt", false},
        {"notes.txt", false}},
       true},
      {"Trip.HTML_FILES", {{"vistrane-copies.txt", false}}, true},
      {"index_files",
       {{"g0123456789abcdef.jpg", false},
        {"v0123456789abcdef.jpg", false},
        {"vistrane-copies.lock", false}},
       true},
      // Not the engine's: another name, other files, a marker that is a
      // folder, names that only look like copies.
      {"index", {{"vistrane-copies.txt", false}}, false},
      {"_files", {{"vistrane-copies.txt", false}}, false},
      {"index_files",
       {{"g0123456789abcdef.jpg", false}, {"notes.txt", false}},
       false},
      {"index_files", {{"vistrane-copies.txt", true}}, false},
      {"index_files", {{"G0123456789ABCDEF.jpg", false}}, false},
      {"index_files", {{"g0123456789abcdef.jpeg", false}}, false},
      {"index_files", {}, false},
      // Reached by a link of another name: marked is the engine's, copies
      // alone may be anyone's.
      {"thumbs", {{"vistrane-copies.txt", false}}, true, true},
      {"thumbs",
       {{"g0123456789abcdef.jpg", false}, {"vistrane-copies.lock", false}},
       false,
       true},
      {"thumbs", {{"vistrane-copies.txt", true}}, false, true},
      {"index_files", {{"notes.txt", false}}, false, true},
  };
  for (const Case& c : cases) {
    FolderListing listing;
    for (const Entry& e : c.entries) listing.Add(e.name, e.is_folder);
    EXPECT_EQ(IsCopiesFolder(c.name, c.is_link, listing), c.copies)
        << c.name << (c.is_link ? " (a link)" : "") << " with "
        << c.entries.size() << " entries";
  }
}
