#include "engine/core/folder_read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/fake_platform.h"

namespace {

// A tree of 30 folders under the top, each with 3 below it and 50 files;
// each folder also holds a file named after its own path, so a listing
// shows which folder it is.
void BuildTree(FakePlatform& platform) {
  std::vector<FakePlatform::Entry> top;
  // Names are built by appending: "a" + std::to_string(i) trips GCC 12's
  // -Wrestrict at -O3 (a false alarm inside std::string).
  for (int i = 0; i < 30; ++i) {
    const std::string a_name = std::string(1, 'a').append(std::to_string(i));
    const std::string a = "/t/" + a_name;
    top.push_back({a_name, true});
    std::vector<FakePlatform::Entry> inside = {{a, false}};
    for (int j = 0; j < 3; ++j) {
      const std::string b_name = std::string(1, 'b').append(std::to_string(j));
      const std::string b = a + "/" + b_name;
      inside.push_back({b_name, true});
      std::vector<FakePlatform::Entry> leaf = {{b, false}};
      for (int k = 0; k < 50; ++k) leaf.push_back({std::to_string(k), false});
      platform.AddFolder(b, leaf);
    }
    platform.AddFolder(a, inside);
  }
  platform.AddFolder("/t", top);
}

// Enters the walk's folders as the scan does, depth first; `enter` says
// which of the folders taken are walked into. Returns the folders taken,
// each known by the file named after its own path.
std::vector<std::string> Walk(
    FolderReadAhead& read_ahead, const FolderListing& top,
    const std::function<bool(const FolderListing&)>& enter = nullptr) {
  std::vector<std::string> order;
  std::vector<size_t> folders_left;  // per entered folder, subfolders to take
  auto subfolders = [](const FolderListing& listing) {
    size_t count = 0;
    for (const FolderListing::Entry& entry : listing.entries) {
      count += entry.is_folder ? 1 : 0;
    }
    return count;
  };
  read_ahead.Enter("", top);
  folders_left.push_back(subfolders(top));
  while (!folders_left.empty()) {
    if (folders_left.back() == 0) {
      read_ahead.Leave();
      folders_left.pop_back();
      continue;
    }
    --folders_left.back();
    FolderListing listing;
    if (!read_ahead.Take(&listing)) {
      order.emplace_back("(unreadable)");
      continue;
    }
    order.emplace_back(listing.Name(0));
    if (enter && !enter(listing)) continue;
    read_ahead.Enter(std::string(listing.Name(0)).substr(3) + "/", listing);
    folders_left.push_back(subfolders(listing));
  }
  return order;
}

std::vector<std::string> WholeWalk() {
  std::vector<std::string> expected;
  for (int i = 0; i < 30; ++i) {
    const std::string a = "/t/a" + std::to_string(i);
    expected.push_back(a);
    for (int j = 0; j < 3; ++j)
      expected.push_back(a + "/b" + std::to_string(j));
  }
  return expected;
}

}  // namespace

// The walk takes listings in its own depth-first order while readers fetch
// them slowly and out of order; listings read and not yet taken never pass
// the window, counted in folders or (for the next one begun) in entries.
TEST(FolderReadAhead, HandsOutListingsInWalkOrderWithinItsWindow) {
  const struct {
    const char* what;
    ReadAheadLimits limits;
    int most_ahead;  // listings begun and not taken, the scan's own included
  } cases[] = {
      {"one reader: read when asked", {1, 256, 65536, 0}, 1},
      {"bounded in folders", {4, 6, 1u << 20, 0}, 6 + 1},
      {"bounded in entries", {4, 100, 1, 0}, 4 + 1},
      {"wide window", {8, 256, 65536, 0}, 256 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform;
    BuildTree(platform);
    std::atomic<int> most_ahead{0};
    std::atomic<int> taken{0};
    platform.before_listing = [&](std::string_view path) {
      // The top folder was listed by the test, not taken.
      const int ahead = platform.listings - 1 - taken;
      int seen = most_ahead;
      while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
      }
      // Deeper and later folders answer sooner than the ones before them.
      std::this_thread::sleep_for(
          std::chrono::microseconds(400 - 10 * (path.size() % 40)));
    };
    FolderListing top;
    ASSERT_TRUE(platform.ListFolder("/t", &top));
    FolderReadAhead read_ahead(platform, "/t/", '/', c.limits);
    const std::vector<std::string> order =
        Walk(read_ahead, top, [&](const FolderListing&) {
          ++taken;
          return true;
        });
    EXPECT_EQ(order, WholeWalk());
    EXPECT_EQ(platform.listings, 1 + 30 * 4);  // each folder read once
    EXPECT_LE(most_ahead, c.most_ahead);
  }
}

// Folders the walk does not enter (met again through a link) let go of
// what was read inside them, and a link back to the top is not read inside
// at all: the walk goes on in order and no folder is read twice.
TEST(FolderReadAhead, FoldersNotEnteredLetGoOfWhatWasReadInside) {
  FakePlatform platform;
  BuildTree(platform);
  // Each even a-folder also holds "up", a link back to the top.
  for (int i = 0; i < 30; i += 2) {
    const std::string a = "/t/a" + std::to_string(i);
    platform.folders[a].push_back({"up", true});
    platform.links[a + "/up"] = "/t";
  }
  platform.identities["/t"] = {1, 1, true};
  auto& top_entries = platform.folders["/t"];
  top_entries.insert(top_entries.begin(), {"/t", false});
  std::mutex mutex;
  std::vector<std::string> listed;
  platform.before_listing = [&](std::string_view path) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::lock_guard<std::mutex> lock(mutex);
    listed.emplace_back(path);
  };
  FolderListing top;
  ASSERT_TRUE(platform.ListFolder("/t", &top));
  const auto odd = [](std::string_view name) {
    return (name.back() - '0') % 2 == 1;
  };
  std::vector<std::string> order;
  {
    // Its readers are done when it goes: `listed` is the whole story then.
    FolderReadAhead read_ahead(platform, "/t/", '/', {4, 8, 1u << 20, 0});
    // The odd a-folders and the links to the top are not walked into.
    order = Walk(read_ahead, top, [&](const FolderListing& listing) {
      return listing.Name(0) != "/t" && !odd(listing.Name(0));
    });
  }
  std::vector<std::string> expected;
  for (const std::string& folder : WholeWalk()) {
    const std::string a = folder.substr(0, folder.find('/', 3));
    if (folder == a || !odd(a)) expected.push_back(folder);
    if (folder == a + "/b2" && !odd(a)) expected.push_back("/t");
  }
  EXPECT_EQ(order, expected);
  std::set<std::string> once;
  for (const std::string& path : listed) {
    EXPECT_TRUE(once.insert(path).second) << path << " read twice";
    const size_t up = path.find("/up/");
    EXPECT_TRUE(up == std::string::npos || up + 4 == path.size()) << path;
  }
}

// Folders left before all their subfolders are taken, and unreadable ones,
// while many readers race the walk through a window of two: a folder left
// while a reader is inside it outlives that reader (the sanitizer builds
// see the use after free and the races otherwise), and no listing goes
// astray.
TEST(FolderReadAhead, ManyShortWalksWithFoldersLeftEarly) {
  FakePlatform platform;
  BuildTree(platform);
  platform.folders.erase("/t/a7/b1");  // unreadable
  // Inner folders take a moment, so the walk often leaves a folder while
  // a reader is still inside it.
  platform.before_listing = [](std::string_view path) {
    if (path.size() > 7)
      std::this_thread::sleep_for(std::chrono::microseconds(30));
  };
  FolderListing top;
  ASSERT_TRUE(platform.ListFolder("/t", &top));
  for (int round = 0; round < 40; ++round) {
    FolderReadAhead read_ahead(platform, "/t/", '/', {8, 2, 1u << 20, 0});
    read_ahead.Enter("", top);
    for (int i = 0; i < 30; ++i) {
      FolderListing a;
      ASSERT_TRUE(read_ahead.Take(&a));
      ASSERT_EQ(a.Name(0), "/t/a" + std::to_string(i));
      read_ahead.Enter("a" + std::to_string(i) + "/", a);
      // Only the first subfolders are taken; the rest are let go.
      for (int j = 0; j < round % 3; ++j) {
        FolderListing b;
        const bool ok = read_ahead.Take(&b);
        const bool unreadable = i == 7 && j == 1;
        ASSERT_EQ(ok, !unreadable);
        if (ok) {
          EXPECT_EQ(b.Name(0),
                    std::string(a.Name(0)) + "/b" + std::to_string(j));
        }
      }
      read_ahead.Leave();
    }
    read_ahead.Leave();
  }
}
