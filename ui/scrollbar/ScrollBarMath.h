// The scroll bar's arithmetic as pure functions: ranges and their clamping, the thumb's length
// and place, and the position that a track click or a thumb drag gives. CSkinScrollBar feeds
// them its image heights and client size; the tests drive them as tables. No state.
#pragma once

#include "ui/layout/SkinworkExport.h"

namespace Ombra {

struct ScrollRanges {
  int total = 100;
  int bar = 0;
  int position = 0;
};

// Heights of the images of one state that the thumb is made of; 0 for an image that is not
// usable (missing, failed to load, or empty).
struct ScrollBarImageHeights {
  int minusArrow = 0;
  int plusArrow = 0;
  int barMin = 0;
  int barCenter = 0;
  int barMax = 0;
  int barStick = 0;
};

struct ThumbPlacement {
  bool visible = false;  // false: nothing to scroll, or the thumb does not fit
  int top = 0;           // first row of BarMin
  int bottom = 0;        // bottom edge of BarMax (exclusive)
  int centre = 0;
  int middleTop = 0;  // the tiled BarCenter part
  int middle = 0;     // its height
  bool grip = false;  // BarStick drawn (middle of at least kMinGripMiddle pixels)
};

// Middle parts shorter than this (pixels) are drawn without the grip.
constexpr int kMinGripMiddle = 17;

// (a / b) in single precision, times c, truncated: the scroll bar's one rounding rule.
SKINWORK_API int ScaleRatio(int a, int b, int c);

// Total range minus bar range, never below 0.
SKINWORK_API int LargestPosition(const ScrollRanges& ranges);
SKINWORK_API void ApplyTotalRange(ScrollRanges& ranges, int total);
SKINWORK_API void ApplyBarRange(ScrollRanges& ranges, int bar);
// The position after SetBarPosition(position): clamped into 0 .. LargestPosition.
SKINWORK_API int ClampPosition(const ScrollRanges& ranges, int position);

struct ThumbSize {
  int length = 0;
  bool ready = false;  // a thumb of this length can be drawn
};

// The thumb calculation for a client height. Without the images of the state, with ranges that
// leave nothing to show or without a track, no length is computed and previousLength stays; a
// length longer than the track is kept but not ready (track clicks still measure with it).
SKINWORK_API ThumbSize CalcThumb(const ScrollRanges& ranges, const ScrollBarImageHeights& images,
                                 int clientHeight, int previousLength);

// Thumb length for a client height, or 0 when the thumb cannot be drawn (the images of the
// state are missing, the ranges leave nothing to show, or the thumb does not fit the track).
SKINWORK_API int ThumbLength(const ScrollRanges& ranges, const ScrollBarImageHeights& images,
                             int clientHeight);

// Where the thumb of that length lies at the current position.
SKINWORK_API ThumbPlacement PlaceThumb(const ScrollRanges& ranges,
                                       const ScrollBarImageHeights& images, int clientHeight,
                                       int thumbLength);

// The position for a click at y on the track: 0 at or above the track's start (the thumb's
// centre at its highest), the largest position at or below its end, in proportion between.
// -1 when the arrows' images are missing.
SKINWORK_API int ClickPosition(const ScrollRanges& ranges, const ScrollBarImageHeights& images,
                               int clientHeight, int thumbLength, int y);

// The position for a drag of the thumb grabbed at gripY while its centre was at thumbCentre,
// now at y: as ClickPosition for the point where the thumb's centre follows. -1 when the
// arrows' images are missing, nothing scrolls, or the track leaves the thumb no room.
SKINWORK_API int DragPosition(const ScrollRanges& ranges, const ScrollBarImageHeights& images,
                              int clientHeight, int thumbLength, int y, int thumbCentre, int gripY);

}  // namespace Ombra
