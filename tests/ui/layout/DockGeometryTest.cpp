// The dock layout's strip cutting and its batched pass, as tables of cases.
#include <gtest/gtest.h>

#include <vector>

#include "ui/layout/DockGeometry.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace {

// Lets EXPECT_TRUE(a == b) compare RECTs through EqualRect, whose BOOL result is turned into bool.
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// One row: the rectangle still free, the dock mode, the requested size, the strip expected back
// and what should remain afterwards.
struct CutCase {
  const char* name;
  RECT remaining;
  int mode;
  int width;
  int height;
  RECT strip;
  RECT left;
};

TEST(DockGeometry, StripsAreCutFromTheRemainingRectangle) {
  // Left and right use only the width, and top and bottom only the height. An oversized strip is
  // clamped to the free area, which collapses to zero extent at the far edge, for example
  // {10,0,50,80} cut left by 70 leaves {50,0,50,80}. Fill takes everything and leaves an empty
  // rectangle. An unknown mode such as 7 returns the free area as the strip and leaves the free
  // area unchanged.
  const CutCase cases[] = {
      {"left", {0, 0, 100, 80}, enmDockLeft, 30, 99, {0, 0, 30, 80}, {30, 0, 100, 80}},
      {"left wider than what is left",
       {10, 0, 50, 80},
       enmDockLeft,
       70,
       0,
       {10, 0, 50, 80},
       {50, 0, 50, 80}},
      {"right", {0, 0, 100, 80}, enmDockRight, 30, 0, {70, 0, 100, 80}, {0, 0, 70, 80}},
      {"right wider than what is left",
       {10, 0, 50, 80},
       enmDockRight,
       70,
       0,
       {10, 0, 50, 80},
       {10, 0, 10, 80}},
      {"top", {0, 0, 100, 80}, enmDockTop, 99, 20, {0, 0, 100, 20}, {0, 20, 100, 80}},
      {"top higher than what is left",
       {0, 70, 100, 80},
       enmDockTop,
       0,
       20,
       {0, 70, 100, 80},
       {0, 80, 100, 80}},
      {"bottom", {0, 0, 100, 80}, enmDockBottom, 0, 20, {0, 60, 100, 80}, {0, 0, 100, 60}},
      {"bottom higher than what is left",
       {0, 70, 100, 80},
       enmDockBottom,
       0,
       20,
       {0, 70, 100, 80},
       {0, 70, 100, 70}},
      {"fill", {5, 5, 100, 80}, enmDockFill, 0, 0, {5, 5, 100, 80}, {0, 0, 0, 0}},
      {"after a fill", {0, 0, 0, 0}, enmDockLeft, 30, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"unknown mode", {5, 5, 100, 80}, 7, 10, 10, {5, 5, 100, 80}, {5, 5, 100, 80}},
  };
  for (const CutCase& c : cases) {
    RECT remaining = c.remaining;
    // CutDockStrip shrinks remaining in place and returns the cut strip.
    const RECT strip = CutDockStrip(remaining, c.mode, c.width, c.height);
    EXPECT_TRUE(strip == c.strip) << c.name;
    EXPECT_TRUE(remaining == c.left) << c.name;
  }
}

TEST(DockGeometry, MarginsLargerThanTheStripGiveNegativeSizes) {
  // Margins are left, top, right, bottom: 0+4=4, 0+3=3, 10-8=2, 10-9=1. The result has right <
  // left and bottom < top, and nothing clamps it.
  const RECT element = ShrinkByMargins(RECT{0, 0, 10, 10}, DockMargins{4, 3, 8, 9});
  EXPECT_TRUE(element == (RECT{4, 3, 2, 1}));
}

// A stand-in layout: counts one window, and answers the pass with a chosen handle.
class PassLayout : public ISkinwork {
 public:
  bool accept = true;
  HDWP answer = nullptr;
  HDWP received = nullptr;
  RECT placed{};
  void Move(int, int, int, int) override {}
  void Hide() override {}
  void Show() override {}
  RECT GetRectangle() override { return placed; }
  // Counts itself as one window when a counter is given. The accept field decides whether the pass
  // may go on.
  bool RecalculateSize(SIZE, SIZE*, int* count) override {
    if (count) ++*count;
    return accept;
  }
  // Keeps the handle and the rectangle it received. It returns the chosen answer only for a
  // non-null handle, so a null batch stays null.
  HDWP DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT) override {
    received = hdwp;
    placed = RECT{x, y, x + cx, y + cy};
    return hdwp ? answer : nullptr;
  }
  void SetParentSkinwork(ISkinwork*) override {}
  void NotifyChildResized(ISkinwork*, SIZE) override {}
};

// Static functions so they fit DeferWindowApi's plain function pointers. Begin records the count
// and returns a fixed handle, 0x1000, and End records the handle it is given.
struct Recorder {
  static std::vector<int> begun;
  static std::vector<HDWP> ended;
  static HDWP WINAPI Begin(int count) {
    begun.push_back(count);
    return reinterpret_cast<HDWP>(0x1000);
  }
  static BOOL WINAPI End(HDWP hdwp) {
    ended.push_back(hdwp);
    return TRUE;
  }
  // Clears both static logs, so each test sees only the calls made by its own pass.
  static DeferWindowApi Api() {
    begun.clear();
    ended.clear();
    DeferWindowApi api;
    api.begin = Begin;
    api.end = End;
    return api;
  }
};
std::vector<int> Recorder::begun;
std::vector<HDWP> Recorder::ended;

// The batch begins with the count of 1 reported by RecalculateSize, and the layout receives
// 0x1000. Because the layout answers 0x2000, End must receive 0x2000, not the handle that began
// the batch.
TEST(DockGeometry, PassEndsTheBatchWithTheHandleItContinuedWith) {
  PassLayout layout;
  layout.answer = reinterpret_cast<HDWP>(0x2000);  // the batch moved while it grew
  EXPECT_TRUE(RunLayoutPass(layout, RECT{1, 2, 11, 22}, Recorder::Api()));
  EXPECT_EQ(Recorder::begun, std::vector<int>{1});
  EXPECT_EQ(layout.received, reinterpret_cast<HDWP>(0x1000));
  EXPECT_TRUE(layout.placed == (RECT{1, 2, 11, 22}));
  EXPECT_EQ(Recorder::ended, std::vector<HDWP>{reinterpret_cast<HDWP>(0x2000)});
}

// A null answer means the batch is already gone, so End is never called and the pass reports
// failure.
TEST(DockGeometry, FailedPassAbandonsTheFreedBatch) {
  PassLayout layout;
  layout.answer = nullptr;  // DeferWindowPos failed and freed the batch
  EXPECT_FALSE(RunLayoutPass(layout, RECT{0, 0, 10, 10}, Recorder::Api()));
  EXPECT_EQ(Recorder::begun.size(), 1u);
  EXPECT_TRUE(Recorder::ended.empty());
}

// A refused size stops the pass before Begin, so no batch is opened and nothing is placed.
TEST(DockGeometry, RefusedSizeMovesNothing) {
  PassLayout layout;
  layout.accept = false;
  EXPECT_FALSE(RunLayoutPass(layout, RECT{0, 0, 10, 10}, Recorder::Api()));
  EXPECT_TRUE(Recorder::begun.empty());
  EXPECT_EQ(layout.received, nullptr);
}

}  // namespace
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
