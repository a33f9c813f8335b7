// The arithmetic of the dock layout, kept apart from windows so it can be checked as tables:
// cutting one entry's strip from the remaining rectangle, shrinking it by the entry's
// margins, and one batched placing pass with the batch calls passed in. No state; any thread.
#pragma once

#include <windows.h>

#include "ui/layout/Skinwork.h"
#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

enum enmDockMode {
  enmDockFill = 0,
  enmDockLeft = 1,
  enmDockRight = 2,
  enmDockTop = 3,
  enmDockBottom = 4
};

// SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER, added to the flags of every element.
constexpr UINT kDockElementFlags = 0x214;

struct DockMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Cuts the strip of one entry from remaining and returns it. Left and right strips are width
// wide, top and bottom ones height high, never beyond the opposite edge; fill takes all and
// leaves (0, 0, 0, 0); an unknown mode takes all and leaves remaining as it was.
SKINWORK_API RECT CutDockStrip(RECT& remaining, int mode, int width, int height);

// The element's rectangle in its strip; not clamped, so large margins give negative sizes.
SKINWORK_API RECT ShrinkByMargins(const RECT& strip, const DockMargins& margins);

// The batch calls of one placing pass (the system's by default; tests record them).
struct DeferWindowApi {
  HDWP(WINAPI* begin)(int count) = ::BeginDeferWindowPos;
  BOOL(WINAPI* end)(HDWP hdwp) = ::EndDeferWindowPos;
};

// One placing pass over layout at rect: counts its windows (nothing moves when it refuses),
// opens a batch, places the layout through its DeferWindowPosition and ends the batch with
// the handle the pass returned. A failed pass (null) has already freed the batch, so it is
// abandoned rather than ended. Returns whether the batch was ended.
SKINWORK_API bool RunLayoutPass(ISkinwork& layout, const RECT& rect, const DeferWindowApi& api);

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
