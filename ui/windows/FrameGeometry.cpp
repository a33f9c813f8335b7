/*
 * Computes frame hit codes and the maximised placement from plain numbers; only DefaultFrameBands
 * and ClientOriginInWindow ask the system. The hit tests take points in client coordinates against
 * FrameBands, and ComputeMaximizedPlacement reads nothing but its MonitorFacts.
 */
#include "ui/windows/FrameGeometry.h"

#include <shellapi.h>

#include <utility>

namespace Ombra {
namespace Client {
namespace UI {
namespace {

// Pixels an auto-hide taskbar at the bottom keeps free, so the mouse can still reveal it.
constexpr int kAutoHideReserve = 2;

RECT Normalised(RECT rect) {
  // Swaps reversed edges so that the widths and heights below never come out negative.
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  return rect;
}

}  // namespace

FrameBands DefaultFrameBands() {
  FrameBands bands;
  bands.caption = GetSystemMetrics(SM_CYCAPTION);
  bands.left = bands.right = GetSystemMetrics(SM_CXFRAME);
  bands.top = bands.bottom = GetSystemMetrics(SM_CYFRAME);
  bands.menuWidth = GetSystemMetrics(SM_CXMENUSIZE);
  bands.menuHeight = GetSystemMetrics(SM_CYMENUSIZE);
  return bands;
}

void SetFrameBorders(FrameBands& bands, int caption, int left, int right, int top, int bottom) {
  bands.caption = caption;
  bands.left = left;
  bands.right = right;
  bands.top = top;
  bands.bottom = bottom;
}

RECT BandInterior(const RECT& client, const FrameBands& b) {
  return RECT{client.left + b.left, client.top + b.top + b.caption, client.right - b.right,
              client.bottom - b.bottom};
}

POINT ClientOriginInWindow(HWND window) {
  RECT place{};
  POINT origin{0, 0};
  GetWindowRect(window, &place);
  ClientToScreen(window, &origin);
  // Gives the offset of the client origin from the window's top-left. For example, a window at
  // (100, 100) whose client origin lies at (108, 131) on screen gives (8, 31).
  return POINT{origin.x - place.left, origin.y - place.top};
}

UINT NormalFrameHitTest(POINT p, const RECT& r, const FrameBands& b) {
  const int rightEdge = r.right - b.right;
  // Left and top bands are measured from 0, and right and bottom from r. The top band is tested
  // before the bottom, and the side bands turn either one into a corner: with 4 px borders, (2, 2)
  // is HTTOPLEFT.
  if (p.y < b.top) return p.x < b.left ? HTTOPLEFT : p.x > rightEdge ? HTTOPRIGHT : HTTOP;
  if (p.y > r.bottom - b.bottom) {
    return p.x < b.left ? HTBOTTOMLEFT : p.x > rightEdge ? HTBOTTOMRIGHT : HTBOTTOM;
  }
  if (p.x < b.left) return HTLEFT;
  if (p.x > rightEdge) return HTRIGHT;
  // The menu box is tested before the caption, so a click in that corner opens the system menu
  // rather than starting a drag.
  if (p.x < b.left + b.menuWidth && p.y < b.top + b.menuHeight) return HTSYSMENU;
  if (p.y < b.top + b.caption) return HTCAPTION;
  return 0;
}

UINT MaximizedFrameHitTest(POINT p, const FrameBands& b) {
  // There are no sizing codes here; a maximised frame has only the menu box and the caption strip.
  if (p.y < b.top + b.caption) return p.x < b.left + b.menuWidth ? HTSYSMENU : HTCAPTION;
  return 0;
}

MaximizedPlacement ComputeMaximizedPlacement(const MonitorFacts& facts) {
  const RECT work = Normalised(facts.work);
  const RECT monitor = Normalised(facts.monitor);
  MaximizedPlacement placement;
  placement.size = POINT{work.right - work.left, work.bottom - work.top};
  if (!facts.taskbarKnown) return placement;
  const RECT bar = facts.taskbar;
  RECT overlap;
  if (!IntersectRect(&overlap, &bar, &monitor)) return placement;
  // Only a taskbar spanning the monitor's full width or height moves or shrinks the placement. For
  // example, a 60 px bar at the left of a 1920 × 1080 monitor, not set to auto-hide, puts
  // position.x at 60.
  const bool fullWidth = bar.right - bar.left == monitor.right - monitor.left;
  const bool fullHeight = bar.bottom - bar.top == monitor.bottom - monitor.top;
  if (facts.taskbarState & ABS_AUTOHIDE) {
    if (fullWidth && bar.bottom == monitor.bottom) placement.size.y -= kAutoHideReserve;
  } else if (fullHeight && bar.left == 0) {
    placement.position.x = bar.right;
  } else if (fullWidth && bar.top == 0) {
    placement.position.y = bar.bottom;
  }
  return placement;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
