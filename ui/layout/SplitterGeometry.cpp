/*
 * Maps a bar to the part it resizes, and moves that part's bar-facing edge by a drag delta.
 */
#include "ui/layout/SplitterGeometry.h"

namespace Ombra {
namespace Client {
namespace UI {

int ResizedPartIndex(int barIndex, UINT fillIndex, UINT partCount) {
  if (barIndex < 0 || partCount == 0 || static_cast<UINT>(barIndex) + 1 >= partCount) return -1;
  // Bars before the fill resize the part with their own index, and bars after it resize the next
  // part: with fill 1 of 3 parts, bar 0 resizes part 0 and bar 1 resizes part 2.
  const UINT part = static_cast<UINT>(barIndex) < fillIndex ? barIndex : barIndex + 1;
  return part < partCount ? static_cast<int>(part) : -1;
}

RECT DraggedPartRect(const RECT& start, int orientation, bool beforeFill, long dx, long dy) {
  RECT rect = start;
  if (orientation == enmSplitterSideBySide) {
    (beforeFill ? rect.right : rect.left) += dx;
  } else {
    (beforeFill ? rect.bottom : rect.top) += dy;
  }
  return rect;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
