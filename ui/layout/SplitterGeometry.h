// The arithmetic of splitter drags, kept apart from windows so it can be checked as tables:
// which part a bar resizes and the part's rectangle for a drag delta. No state; any thread.
#pragma once

#include <windows.h>

#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

// Orientation value of parts side by side (vertical bars dragged along x); any other value
// stacks the parts (horizontal bars dragged along y).
enum enmSplitterOrientation { enmSplitterStacked = 0, enmSplitterSideBySide = 1 };

// The part that bar barIndex resizes: the part on its far side from the fill part (part k
// before the fill, part k + 1 after it); -1 when there is no such part.
SKINWORK_API int ResizedPartIndex(int barIndex, UINT fillIndex, UINT partCount);

// The resized part's rectangle after a drag of (dx, dy) from its start rectangle: the edge
// that faces the bar moves, along x side by side and along y stacked. Not limited: a drag past
// the opposite edge gives a negative size.
SKINWORK_API RECT DraggedPartRect(const RECT& start, int orientation, bool beforeFill, long dx,
                                  long dy);

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
