#include "frontend/core/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptionReachable, NeedsAGrabbablePieceOfTheCaptionOnSomeScreen) {
  // A 1280x760 work area (taskbar below) and a second screen to its right.
  const std::vector<Rect> one = {{0, 0, 1280, 760}};
  const std::vector<Rect> two = {{0, 0, 1280, 760}, {1280, 0, 1920, 1040}};
  struct Case {
    Rect window;
    const std::vector<Rect>* screens;
    bool reachable;
  } cases[] = {
      {{100, 100, 506, 300}, &one, true},
      {{-3000, 100, 506, 300}, &one, false},
      {{1930, 100, 506, 300}, &one, false},  // the second screen is gone
      {{1930, 100, 506, 300}, &two, true},
      {{1240, 100, 506, 300}, &one, true},   // 40 px of caption left
      {{1250, 100, 506, 300}, &one, false},  // 30 px: too little to grab
      {{-466, 100, 506, 300}, &one, true},
      {{100, -11, 506, 300}, &one, false},  // caption above the screen
      {{100, -5, 506, 300}, &one, true},    // most of it still there
      {{100, 751, 506, 300}, &one, false},  // caption under the taskbar
      {{100, 100, 506, 300}, nullptr, false},
  };
  const std::vector<Rect> none;
  for (const Case& c : cases) {
    EXPECT_EQ(CaptionReachable(c.window, 20, c.screens ? *c.screens : none, 40),
              c.reachable)
        << c.window.x << "," << c.window.y;
  }
}

TEST(CentredIn, SplitsTheRestEvenlyRoundingDown) {
  EXPECT_EQ(CentredIn({0, 0, 1280, 800}, {506, 301}).x, 387);
  EXPECT_EQ(CentredIn({0, 0, 1280, 800}, {506, 301}).y, 249);
  EXPECT_EQ(CentredIn({1280, 40, 1920, 1040}, {500, 300}).x, 1990);
  EXPECT_EQ(CentredIn({1280, 40, 1920, 1040}, {500, 300}).y, 410);
}

TEST(DevicePosition, SavedPixelsStayOlderLogicalOnesAreScaled) {
  struct Case {
    ScreenPosition saved;
    int dpi;
    Point device;
  } cases[] = {
      {{{-1500, 300}, 96}, 144, {-1500, 300}},
      {{{3000, 150}, 144}, 96, {3000, 150}},
      {{{200, -100}, 0}, 144, {300, -150}},
      {{{200, -100}, 0}, 96, {200, -100}},
      {{{33, 1}, 0}, 120, {41, 1}},  // 41.25 and 1.25
      {{{-3, 3}, 0}, 144, {-5, 5}},  // halves away from zero, as MulDiv
      // Numbers edited by hand: far off stays far off.
      {{{2147483647, -2147483647 - 1}, 0}, 144, {2147483647, -2147483647 - 1}},
  };
  for (const Case& c : cases) {
    const Point device = DevicePosition(c.saved, c.dpi, c.dpi);
    EXPECT_EQ(device.x, c.device.x) << c.saved.point.x << " at " << c.dpi;
    EXPECT_EQ(device.y, c.device.y) << c.saved.point.y << " at " << c.dpi;
  }
}

}  // namespace
