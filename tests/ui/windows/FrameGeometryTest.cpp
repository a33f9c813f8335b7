// Hit codes of skinned frames and the maximised placement, with injected monitors and
// taskbars (Wine reports its own, so these are the cases a real desktop would give).
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "ui/windows/FrameGeometry.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace {

// Bands shared by both hit-test cases: a 20-pixel caption, 4-pixel borders on every side and a 16
// by 16 system-menu square.
FrameBands Bands() {
  FrameBands b;
  b.caption = 20;
  b.left = b.right = 4;
  b.top = b.bottom = 4;
  b.menuWidth = 16;
  b.menuHeight = 16;
  return b;
}

// Worked points on a 200 by 100 client. A point within 4 pixels of two edges is a corner, and
// within 4 of one edge is that edge. (10,10) falls in the menu square. (10,22) is still caption
// while (100,24) gives 0, so the expected caption span ends between y 22 and y 24.
TEST(FrameGeometry, NormalHitCodes) {
  const RECT client{0, 0, 200, 100};
  struct Case {
    POINT p;
    UINT code;
  } const cases[] = {
      {{2, 2}, HTTOPLEFT},     {{100, 2}, HTTOP},     {{198, 2}, HTTOPRIGHT},
      {{2, 98}, HTBOTTOMLEFT}, {{100, 98}, HTBOTTOM}, {{198, 98}, HTBOTTOMRIGHT},
      {{2, 50}, HTLEFT},       {{198, 50}, HTRIGHT},  {{10, 10}, HTSYSMENU},
      {{100, 10}, HTCAPTION},  {{10, 22}, HTCAPTION}, {{100, 24}, 0},
      {{100, 50}, 0},
  };
  for (const Case& c : cases) {
    // The streamed coordinates name the failing point in the test output.
    EXPECT_EQ(NormalFrameHitTest(c.p, client, Bands()), c.code) << c.p.x << "," << c.p.y;
  }
}

// Maximised, no resize codes appear: (2,2) and (19,10) are system menu, x 20 on the top row is
// already caption, and points below the caption give 0.
TEST(FrameGeometry, MaximizedFrameReportsNoResizeCodes) {
  struct Case {
    POINT p;
    UINT code;
  } const cases[] = {
      {{2, 2}, HTSYSMENU},   {{19, 10}, HTSYSMENU}, {{20, 2}, HTCAPTION},
      {{198, 2}, HTCAPTION}, {{2, 50}, 0},          {{198, 98}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaximizedFrameHitTest(c.p, Bands()), c.code) << c.p.x << "," << c.p.y;
  }
}

// Each case sets a work area and a taskbar on a 1024 by 768 monitor. A docked 60-pixel left bar
// gives 964 by 768 at x 60. An auto-hide bottom bar leaves a 2-pixel strip (766 high), yet the
// auto-hide left case expects the full width. A bar outside the monitor, or no known bar, gives
// the whole monitor.
TEST(FrameGeometry, MaximizedPlacementFollowsTheTaskbar) {
  const RECT monitor{0, 0, 1024, 768};
  struct Case {
    const char* name;
    RECT work;
    bool known;
    RECT taskbar;
    UINT state;
    POINT size;
    POINT position;
  } const cases[] = {
      {"bottom taskbar", {0, 0, 1024, 738}, true, {0, 738, 1024, 768}, 0, {1024, 738}, {0, 0}},
      {"left taskbar", {60, 0, 1024, 768}, true, {0, 0, 60, 768}, 0, {964, 768}, {60, 0}},
      {"top taskbar", {0, 30, 1024, 768}, true, {0, 0, 1024, 30}, 0, {1024, 738}, {0, 30}},
      {"auto-hide bottom",
       {0, 0, 1024, 768},
       true,
       {0, 766, 1024, 768},
       ABS_AUTOHIDE,
       {1024, 766},
       {0, 0}},
      {"auto-hide left",
       {0, 0, 1024, 768},
       true,
       {0, 0, 2, 768},
       ABS_AUTOHIDE,
       {1024, 768},
       {0, 0}},
      {"taskbar on another monitor",
       {0, 0, 1024, 768},
       true,
       {1024, 0, 1084, 768},
       0,
       {1024, 768},
       {0, 0}},
      {"no taskbar", {0, 0, 1024, 768}, false, {0, 0, 60, 768}, 0, {1024, 768}, {0, 0}},
  };
  for (const Case& c : cases) {
    MonitorFacts facts;
    facts.work = c.work;
    facts.monitor = monitor;
    facts.taskbarKnown = c.known;
    facts.taskbar = c.taskbar;
    facts.taskbarState = c.state;
    const MaximizedPlacement placement = ComputeMaximizedPlacement(facts);
    EXPECT_EQ(placement.size.x, c.size.x) << c.name;
    EXPECT_EQ(placement.size.y, c.size.y) << c.name;
    EXPECT_EQ(placement.position.x, c.position.x) << c.name;
    EXPECT_EQ(placement.position.y, c.position.y) << c.name;
  }
}

}  // namespace
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
