/*
 * Pure rectangle arithmetic for dock layouts. CutDockStrip and ShrinkByMargins give an entry's
 * strip and its inner rectangle, and RunLayoutPass drives one counted, batched placement of a
 * layout.
 */
#include "ui/layout/DockGeometry.h"

#include <algorithm>

namespace Ombra {
namespace Client {
namespace UI {

// Example: remaining (0,0,100,50) with left and width 30 gives strip (0,0,30,50) and remaining
// (30,0,100,50); with width 150 the edge clamps at 100 and remaining becomes empty.
RECT CutDockStrip(RECT& remaining, int mode, int width, int height) {
  RECT strip = remaining;
  switch (mode) {
    case enmDockFill:
      // Later entries then get zero-sized strips, since every clamp meets (0,0,0,0).
      remaining = RECT{0, 0, 0, 0};
      break;
    case enmDockLeft: {
      const int edge = std::min<LONG>(remaining.left + width, remaining.right);
      strip.right = edge;
      remaining.left = edge;
      break;
    }
    case enmDockRight: {
      const int edge = std::max<LONG>(remaining.right - width, remaining.left);
      strip.left = edge;
      remaining.right = edge;
      break;
    }
    case enmDockTop: {
      const int edge = std::min<LONG>(remaining.top + height, remaining.bottom);
      strip.bottom = edge;
      remaining.top = edge;
      break;
    }
    case enmDockBottom: {
      const int edge = std::max<LONG>(remaining.bottom - height, remaining.top);
      strip.top = edge;
      remaining.bottom = edge;
      break;
    }
    default:
      break;
  }
  return strip;
}

RECT ShrinkByMargins(const RECT& strip, const DockMargins& margins) {
  // Example: strip (0,0,30,50) with margins of 2 gives (2,2,28,48), but left and right margins of
  // 20 give (20,2,10,48), a width of -10.
  return RECT{strip.left + margins.left, strip.top + margins.top, strip.right - margins.right,
              strip.bottom - margins.bottom};
}

bool RunLayoutPass(ISkinwork& layout, const RECT& rect, const DeferWindowApi& api) {
  int count = 0;
  const SIZE size{rect.right - rect.left, rect.bottom - rect.top};
  // The children add their windows to count, and a refusal returns before a batch is opened.
  if (!layout.RecalculateSize(size, nullptr, &count)) return false;
  HDWP hdwp = api.begin(count);
  // With a null batch the layout only stores its rectangle.
  HDWP last = layout.DeferWindowPosition(hdwp, rect.left, rect.top, size.cx, size.cy, SWP_NOZORDER);
  // The batch is ended only when both the opened and the returned handles are non-null.
  if (hdwp == nullptr || last == nullptr) return false;
  return api.end(last) != FALSE;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
