#include "engine/core/folder_read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    std::atomic<int> taken{0};
    std::atomic<int> most_ahead{0};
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
    FolderReadAhead read_ahead(platform, "/t/", c.limits);
    std::vector<std::string> order;
    // The walk itself, as the scan makes it.
    struct Frame {
      FolderReadAhead::Ticket ticket;
      size_t folders_left;
    };
    std::vector<Frame> stack;
    stack.push_back({read_ahead.Start("", top, '/'), 30});
    read_ahead.Enter(stack.back().ticket);
    while (!stack.empty()) {
      if (stack.back().folders_left == 0) {
        read_ahead.Leave(stack.back().ticket);
        stack.pop_back();
        continue;
      }
      --stack.back().folders_left;
      FolderListing listing;
      FolderReadAhead::Ticket child = nullptr;
      ASSERT_TRUE(read_ahead.Take(stack.back().ticket, &listing, &child));
      ++taken;
      order.emplace_back(listing.Name(0));
      read_ahead.Enter(child);
      stack.push_back({child, listing.Size() > 4 ? 0u : listing.Size() - 1});
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
      const std::string a = "/t/a" + std::to_string(i);
      expected.push_back(a);
      for (int j = 0; j < 3; ++j)
        expected.push_back(a + "/b" + std::to_string(j));
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(platform.listings, 1 + 30 * 4);  // each folder read once
    EXPECT_LE(most_ahead, c.most_ahead);
  }
}

// A folder the walk does not enter (met again through a link) lets go of
// what was read inside it; the walk goes on in order, no folder read twice.
TEST(FolderReadAhead, SkippedFoldersFreeTheirPlace) {
  FakePlatform platform;
  BuildTree(platform);
  platform.before_listing = [](std::string_view) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  FolderListing top;
  ASSERT_TRUE(platform.ListFolder("/t", &top));
  FolderReadAhead read_ahead(platform, "/t/", {4, 8, 1u << 20, 0});
  FolderReadAhead::Ticket root = read_ahead.Start("", top, '/');
  read_ahead.Enter(root);
  for (int i = 0; i < 30; ++i) {
    FolderListing listing;
    FolderReadAhead::Ticket child = nullptr;
    ASSERT_TRUE(read_ahead.Take(root, &listing, &child));
    EXPECT_EQ(listing.Name(0), "/t/a" + std::to_string(i));
    read_ahead.Skip(child);
  }
  read_ahead.Leave(root);
  EXPECT_LE(platform.listings, 1 + 30 * 4);
}
