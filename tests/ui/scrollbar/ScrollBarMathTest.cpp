// The scroll bar's ranges, thumb and track positions as tables of cases.
#include <gtest/gtest.h>

#include "ui/scrollbar/ScrollBarMath.h"

namespace ScrollBarMathTestCases {
using namespace Ombra;

namespace {

// Arrows of 15 pixels, thumb caps of 4, a 1-pixel middle tile and a 10-pixel grip.
ScrollBarImageHeights Images() {
  ScrollBarImageHeights images;
  images.minusArrow = 15;
  images.plusArrow = 15;
  images.barMin = 4;
  images.barCenter = 1;
  images.barMax = 4;
  images.barStick = 10;
  return images;
}

ScrollRanges Ranges(int total, int bar, int position) {
  ScrollRanges ranges;
  ranges.total = total;
  ranges.bar = bar;
  ranges.position = position;
  return ranges;
}

}  // namespace

TEST(ScrollBarMath, RangesClampAsTheSettersSay) {
  ScrollRanges ranges;
  EXPECT_EQ(ranges.total, 100);
  EXPECT_EQ(ranges.bar, 0);
  EXPECT_EQ(ranges.position, 0);
  ApplyTotalRange(ranges, 50);
  EXPECT_EQ(ranges.bar, 1);  // a bar range of 0 becomes 1

  const struct {
    const char* name;
    ScrollRanges start;
    int total;  // 0 = leave
    int bar;    // 0 = leave
    int total_after, bar_after, position_after;
  } cases[] = {
      {"shrinking total clamps the position", Ranges(1000, 100, 900), 500, 0, 500, 100, 400},
      {"total below bar cuts the bar", Ranges(1000, 100, 0), 60, 0, 60, 60, 0},
      {"non-positive total becomes 1", Ranges(1000, 100, 50), -5, 0, 1, 1, 0},
      {"bar above total becomes total", Ranges(300, 10, 200), 0, 900, 300, 300, 0},
      {"non-positive bar becomes 1", Ranges(300, 10, 200), 0, -1, 300, 1, 200},
  };
  for (const auto& c : cases) {
    ScrollRanges r = c.start;
    if (c.total != 0) ApplyTotalRange(r, c.total);
    if (c.bar != 0) ApplyBarRange(r, c.bar);
    EXPECT_EQ(r.total, c.total_after) << c.name;
    EXPECT_EQ(r.bar, c.bar_after) << c.name;
    EXPECT_EQ(r.position, c.position_after) << c.name;
  }
}

TEST(ScrollBarMath, PositionsClampToZeroAndTheLargest) {
  const struct {
    ScrollRanges ranges;
    int asked, stored;
  } cases[] = {
      {Ranges(1000, 100, 0), 900, 900}, {Ranges(1000, 100, 0), 901, 900},
      {Ranges(1000, 100, 0), -1, 0},    {Ranges(100, 100, 0), 5, 0},
      {Ranges(100, 300, 0), 5, 0},      {Ranges(1000, 100, 0), 450, 450},
  };
  for (const auto& c : cases) EXPECT_EQ(ClampPosition(c.ranges, c.asked), c.stored) << c.asked;
}

TEST(ScrollBarMath, ThumbLengthFollowsTheRatioWithinItsImages) {
  const ScrollBarImageHeights images = Images();
  ScrollBarImageHeights noCentre = images;
  noCentre.barCenter = 0;
  const struct {
    const char* name;
    ScrollRanges ranges;
    ScrollBarImageHeights images;
    int height, length;
  } cases[] = {
      {"half the track", Ranges(200, 100, 0), images, 230, 100},
      {"at least the caps and one tile", Ranges(100000, 10, 0), images, 230, 9},
      {"bar as large as total fills the track", Ranges(100, 100, 0), images, 230, 200},
      {"track shorter than the thumb", Ranges(100, 10, 0), images, 38, 0},
      {"no track at all", Ranges(100, 10, 0), images, 30, 0},
      {"a missing image", Ranges(200, 100, 0), noCentre, 230, 0},
      {"bar above total", Ranges(100, 200, 0), images, 230, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThumbLength(c.ranges, c.images, c.height), c.length) << c.name;
}

// A thumb that does not fit keeps its computed length, so track clicks measure with it; where
// no length can be computed the last one stays.
TEST(ScrollBarMath, ThumbCalculationKeepsTheLastComputedLength) {
  const ScrollBarImageHeights images = Images();
  ScrollBarImageHeights noCentre = images;
  noCentre.barCenter = 0;
  const struct {
    const char* name;
    ScrollRanges ranges;
    ScrollBarImageHeights images;
    int height, length;
    bool ready;
  } cases[] = {
      {"half the track", Ranges(200, 100, 0), images, 230, 100, true},
      {"longer than the track", Ranges(100, 10, 0), images, 38, 9, false},
      {"no track at all", Ranges(100, 10, 0), images, 30, 77, false},
      {"a missing image", Ranges(200, 100, 0), noCentre, 230, 77, false},
      {"bar above total", Ranges(100, 200, 0), images, 230, 77, false},
  };
  for (const auto& c : cases) {
    const ThumbSize size = CalcThumb(c.ranges, c.images, c.height, 77);
    EXPECT_EQ(size.length, c.length) << c.name;
    EXPECT_EQ(size.ready, c.ready) << c.name;
  }
}

TEST(ScrollBarMath, ThumbPlacementAndGrip) {
  ScrollBarImageHeights images = Images();
  // Track 200 (230 - 2 x 15), thumb 100: the free 100 pixels map onto positions 0..100.
  ThumbPlacement top = PlaceThumb(Ranges(200, 100, 0), images, 230, 100);
  ASSERT_TRUE(top.visible);
  EXPECT_EQ(top.top, 15);
  EXPECT_EQ(top.centre, 65);
  EXPECT_EQ(top.bottom, 114);
  EXPECT_EQ(top.middle, 92);
  EXPECT_TRUE(top.grip);
  ThumbPlacement end = PlaceThumb(Ranges(200, 100, 100), images, 230, 100);
  EXPECT_EQ(end.bottom, 230 - 15 - 1);

  // A middle of 16 pixels is drawn without the grip, one of 17 with it.
  EXPECT_FALSE(PlaceThumb(Ranges(200, 100, 0), images, 230, 24).grip);
  EXPECT_TRUE(PlaceThumb(Ranges(200, 100, 0), images, 230, 25).grip);
  // Nothing to scroll: no thumb.
  EXPECT_FALSE(PlaceThumb(Ranges(100, 100, 0), images, 230, 200).visible);
  images.barStick = 0;
  EXPECT_FALSE(PlaceThumb(Ranges(200, 100, 0), images, 230, 100).visible);
}

TEST(ScrollBarMath, TrackClicksAndDragsReachBothEnds) {
  const ScrollBarImageHeights images = Images();
  const ScrollRanges ranges = Ranges(1000, 100, 0);  // largest position 900
  // Height 230, thumb 20: the centre moves between y 25 and y 205.
  const struct {
    int y, position;
  } clicks[] = {{0, 0}, {25, 0}, {115, 450}, {160, 675}, {205, 900}, {229, 900}};
  for (const auto& c : clicks)
    EXPECT_EQ(ClickPosition(ranges, images, 230, 20, c.y), c.position) << c.y;

  // Grabbed 3 pixels below its centre, the thumb follows the point less those 3 pixels.
  EXPECT_EQ(DragPosition(ranges, images, 230, 20, 118, 115, 118), 450);
  EXPECT_EQ(DragPosition(ranges, images, 230, 20, 400, 115, 118), 900);
  EXPECT_EQ(DragPosition(ranges, images, 230, 20, -50, 115, 118), 0);
  // The position never goes back down as the point moves past the end.
  int previous = 0;
  for (int y = 0; y < 260; ++y) {
    const int position = DragPosition(ranges, images, 230, 20, y, 115, 115);
    EXPECT_GE(position, previous) << y;
    previous = position;
  }
  EXPECT_EQ(previous, 900);

  EXPECT_EQ(ClickPosition(Ranges(100, 100, 0), images, 230, 200, 120), 0);
  EXPECT_EQ(DragPosition(Ranges(100, 100, 0), images, 230, 200, 120, 115, 115), -1);
  ScrollBarImageHeights noArrow = images;
  noArrow.plusArrow = 0;
  EXPECT_EQ(ClickPosition(ranges, noArrow, 230, 20, 120), -1);
}

}  // namespace ScrollBarMathTestCases
