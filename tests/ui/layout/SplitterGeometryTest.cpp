// Which part a splitter bar resizes and how a drag moves its edge, as tables of cases.
#include <gtest/gtest.h>

#include "ui/layout/SplitterGeometry.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace {

TEST(SplitterGeometry, BarResizesThePartOnItsFarSideFromTheFill) {
  struct Case {
    int bar;
    UINT fill;
    UINT count;
    int part;
  } const cases[] = {
      {0, 1, 3, 0},  {1, 1, 3, 2},  // fill in the middle
      {0, 0, 2, 1},                 // fill first: the only bar resizes part 1
      {0, 1, 2, 0},                 // fill last
      {1, 1, 2, -1}, {-1, 1, 3, -1}, {5, 0, 3, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResizedPartIndex(c.bar, c.fill, c.count), c.part)
        << c.bar << " " << c.fill << " " << c.count;
  }
}

TEST(SplitterGeometry, DragMovesTheEdgeFacingTheBar) {
  struct Case {
    int orientation;
    bool beforeFill;
    long dx;
    long dy;
    RECT result;
  } const cases[] = {
      {enmSplitterSideBySide, true, 20, 99, {10, 10, 70, 60}},
      {enmSplitterSideBySide, false, 20, 99, {30, 10, 50, 60}},
      {enmSplitterStacked, true, 99, -5, {10, 10, 50, 55}},
      {enmSplitterStacked, false, 99, 5, {10, 15, 50, 60}},
      {enmSplitterSideBySide, true, -60, 0, {10, 10, -10, 60}},  // past the far edge: negative
  };
  for (const Case& c : cases) {
    const RECT r = DraggedPartRect(RECT{10, 10, 50, 60}, c.orientation, c.beforeFill, c.dx, c.dy);
    EXPECT_TRUE(EqualRect(&r, &c.result)) << c.orientation << c.beforeFill << " " << r.left << ","
                                          << r.top << "," << r.right << "," << r.bottom;
  }
}

}  // namespace
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
