/*
 * Pure scroll-bar arithmetic over ScrollRanges (total, bar, position), where the setters keep bar
 * within 1..total and position within 0..total-bar. CalcThumb scales bar/total onto the track
 * between the two arrows to get the thumb length. PlaceThumb maps the position into the track
 * space the thumb leaves free. ClickPosition and DragPosition do the reverse: through TrackSpan
 * and PositionInSpan they turn a y coordinate back into a position. Every proportion goes through
 * ScaleRatio.
 */
#include "ui/scrollbar/ScrollBarMath.h"

namespace Ombra {

namespace {

bool ArrowsUsable(const ScrollBarImageHeights& images) {
  // The arrow heights mark the track's ends; a height of 0 means there is no track to measure.
  return images.minusArrow > 0 && images.plusArrow > 0;
}

// The y range over which the thumb's centre moves.
void TrackSpan(const ScrollBarImageHeights& images, int clientHeight, int thumbLength, int& start,
               int& end) {
  // For example, arrows of 16 pixels, a client height of 200 and a thumb of 40 give a span from 36
  // to 164.
  start = images.minusArrow + thumbLength / 2;
  end = clientHeight - thumbLength / 2 - images.plusArrow;
}

int PositionInSpan(const ScrollRanges& ranges, int start, int end, int y) {
  const int largest = LargestPosition(ranges);
  if (y <= start) return 0;
  // The end of the track is the largest position, as the proportion below approaches it.
  if (y >= end) return largest;
  // For total 100 and bar 20 (largest 80) with that span, y = 100 gives ScaleRatio(64, 128, 80) =
  // 40. An empty span gives 0.
  return end - start > 0 ? ScaleRatio(y - start, end - start, largest) : 0;
}

}  // namespace

int ScaleRatio(int a, int b, int c) {
  if (b == 0) return 0;
  const float ratio = static_cast<float>(a) / static_cast<float>(b);
  // The result is truncated toward zero, so ScaleRatio(1, 3, 100) is 33.
  return static_cast<int>(ratio * static_cast<float>(c));
}

int LargestPosition(const ScrollRanges& ranges) {
  const int largest = ranges.total - ranges.bar;
  return largest > 0 ? largest : 0;
}

void ApplyTotalRange(ScrollRanges& ranges, int total) {
  // Afterward 1 <= bar <= total holds. For example, total 50 with bar 80 leaves bar 50, so the
  // largest position is 0 and position becomes 0.
  if (total <= 0) total = 1;
  ranges.total = total;
  if (total < ranges.bar) {
    ranges.bar = total;
  } else if (ranges.bar <= 0) {
    ranges.bar = 1;
  }
  ranges.position = ClampPosition(ranges, ranges.position);
}

void ApplyBarRange(ScrollRanges& ranges, int bar) {
  if (bar <= 0) bar = 1;
  if (bar > ranges.total) bar = ranges.total;
  ranges.bar = bar;
  ranges.position = ClampPosition(ranges, ranges.position);
}

int ClampPosition(const ScrollRanges& ranges, int position) {
  if (position < 0) return 0;
  const int largest = LargestPosition(ranges);
  return position > largest ? largest : position;
}

ThumbSize CalcThumb(const ScrollRanges& ranges, const ScrollBarImageHeights& images,
                    int clientHeight, int previousLength) {
  ThumbSize size;
  size.length = previousLength;
  // All the images must be usable. BarStick is checked later, in PlaceThumb.
  if (!ArrowsUsable(images) || images.barMin <= 0 || images.barMax <= 0 || images.barCenter <= 0) {
    return size;
  }
  if (ranges.total < 1 || ranges.total < ranges.bar) return size;
  const int track = clientHeight - images.minusArrow - images.plusArrow;
  if (track < 1) return size;
  // For example, bar 20 of total 100 on a 168-pixel track gives 33. It is raised to the images'
  // combined minimum when shorter.
  size.length = ScaleRatio(ranges.bar, ranges.total, track);
  const int smallest = images.barMin + images.barCenter + images.barMax;
  if (size.length < smallest) size.length = smallest;
  // When the minimum length exceeds the track, the length is kept but not ready.
  size.ready = size.length <= track && clientHeight >= 1;
  return size;
}

int ThumbLength(const ScrollRanges& ranges, const ScrollBarImageHeights& images, int clientHeight) {
  const ThumbSize size = CalcThumb(ranges, images, clientHeight, 0);
  return size.ready ? size.length : 0;
}

ThumbPlacement PlaceThumb(const ScrollRanges& ranges, const ScrollBarImageHeights& images,
                          int clientHeight, int thumbLength) {
  ThumbPlacement thumb;
  if (thumbLength <= 0 || images.barStick <= 0) return thumb;
  const int track = clientHeight - images.plusArrow - images.minusArrow;
  const int free = track - thumbLength;
  // total == bar means there is nothing to scroll. A negative free space means the thumb is longer
  // than the track.
  if (track <= 0 || free < 0 || ranges.total == ranges.bar) return thumb;
  const int offset = ScaleRatio(ranges.position, ranges.total - ranges.bar, free);
  // For example, with arrows of 16, a client height of 200, a thumb of 33 and position 40 of 80,
  // free is 135 and offset is 67. That gives centre 99, top 83 and bottom 114.
  thumb.centre = offset + images.minusArrow + thumbLength / 2;
  thumb.top = thumb.centre - thumbLength / 2;
  thumb.bottom = thumb.centre + thumbLength / 2 - 1;
  // With barMin and barMax of 4, the middle is 25 rows from 87 down, which reaches kMinGripMiddle,
  // so the grip is drawn.
  thumb.middle = thumbLength - images.barMin - images.barMax;
  thumb.middleTop = thumb.centre - thumb.middle / 2;
  thumb.visible = true;
  thumb.grip = thumb.middle >= kMinGripMiddle;
  return thumb;
}

int ClickPosition(const ScrollRanges& ranges, const ScrollBarImageHeights& images, int clientHeight,
                  int thumbLength, int y) {
  // -1 means there is no position; the callers ignore it.
  if (!ArrowsUsable(images)) return -1;
  int start = 0, end = 0;
  TrackSpan(images, clientHeight, thumbLength, start, end);
  return PositionInSpan(ranges, start, end, y);
}

int DragPosition(const ScrollRanges& ranges, const ScrollBarImageHeights& images, int clientHeight,
                 int thumbLength, int y, int thumbCentre, int gripY) {
  if (!ArrowsUsable(images) || ranges.total == ranges.bar) return -1;
  int start = 0, end = 0;
  TrackSpan(images, clientHeight, thumbLength, start, end);
  if (end - start <= 0) return -1;
  // The thumb keeps the offset at which it was grabbed.
  return PositionInSpan(ranges, start, end, y + (thumbCentre - gripY));
}

}  // namespace Ombra
