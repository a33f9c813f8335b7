// The arithmetic of skinned frames, kept apart from windows so it can be checked as tables
// with injected values: non-client hit codes from the caption and border bands, and the
// maximised size and position from a monitor and its taskbar. No state; any thread.
#pragma once

#include <windows.h>

#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

// Caption and border bands of a frame window or dialog, pixels.
struct FrameBands {
  int caption = 0;
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int menuWidth = 0;  // system-menu box
  int menuHeight = 0;
};

// The bands from the system metrics (caption, sizing frame, menu box).
SKINWORK_API FrameBands DefaultFrameBands();
// bands with a new caption height and borders (the menu box stays).
SKINWORK_API void SetFrameBorders(FrameBands& bands, int caption, int left, int right, int top,
                                  int bottom);
// The client rectangle inside the borders and below the caption.
SKINWORK_API RECT BandInterior(const RECT& client, const FrameBands& bands);
// Where the client area's top-left lies in window's own window coordinates.
SKINWORK_API POINT ClientOriginInWindow(HWND window);

// Hit code of a client point of a window in its normal state; 0 = default handling.
SKINWORK_API UINT NormalFrameHitTest(POINT client, const RECT& clientRect, const FrameBands& bands);
// Hit code of a maximised frame window: only the system menu and the caption; 0 = default.
SKINWORK_API UINT MaximizedFrameHitTest(POINT client, const FrameBands& bands);

// What the maximised size is computed from: the monitor's work area and rectangle and, when
// the shell reports one, the taskbar's rectangle and state (ABS_AUTOHIDE ...).
struct MonitorFacts {
  RECT work{};
  RECT monitor{};
  bool taskbarKnown = false;
  RECT taskbar{};
  UINT taskbarState = 0;
};

struct MaximizedPlacement {
  POINT size{};
  POINT position{};
};

// The work area's size at (0, 0), moved right of a full-height taskbar at the left or below a
// full-width one at the top; 2 px less high above an auto-hide taskbar at the bottom, so the
// taskbar can still be revealed.
SKINWORK_API MaximizedPlacement ComputeMaximizedPlacement(const MonitorFacts& facts);

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
