/*
 * Makes a real child window into an ISkinwork element. Each call acts on the held handle and does
 * nothing while the window is gone.
 */
#include "ui/layout/WindowedUI.h"

namespace Ombra {
namespace Client {
namespace UI {

CWindowedUI::CWindowedUI() : m_window(nullptr), m_parent(nullptr) {}

CWindowedUI::CWindowedUI(const CWindowedUI&) = default;

CWindowedUI& CWindowedUI::operator=(const CWindowedUI&) = default;

CWindowedUI::~CWindowedUI() = default;

void CWindowedUI::Move(int x, int y, int cx, int cy) {
  if (!WindowExists()) return;
  // A parent layout places the window in its own pass.
  if (m_parent) {
    m_parent->NotifyChildResized(this, SIZE{cx, cy});
  } else {
    MoveWindow(m_window, x, y, cx, cy, TRUE);
  }
}

void CWindowedUI::Hide() {
  if (WindowExists()) ShowWindow(m_window, SW_HIDE);
}

void CWindowedUI::Show() {
  if (WindowExists()) ShowWindow(m_window, SW_SHOWNORMAL);
}

RECT CWindowedUI::GetRectangle() {
  RECT rect{0, 0, 0, 0};
  if (!WindowExists()) return rect;
  GetWindowRect(m_window, &rect);
  // The screen rectangle is mapped to the parent's client coordinates, both corners at once, to
  // match the coordinates that layouts move with.
  if (HWND parent = GetParent(m_window))
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool CWindowedUI::RecalculateSize(SIZE, SIZE*, int* windowCount) {
  if (windowCount) ++*windowCount;
  return true;
}

HDWP CWindowedUI::DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) {
  // Without a window, the batch handle is returned unchanged, so the layout goes on placing the
  // other elements.
  if (!WindowExists()) return hdwp;
  return DeferWindowPos(hdwp, m_window, nullptr, x, y, cx, cy, flags);
}

void CWindowedUI::SetParentSkinwork(ISkinwork* parent) { m_parent = parent; }

void CWindowedUI::NotifyChildResized(ISkinwork*, SIZE) {}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
