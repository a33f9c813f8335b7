/*
 * Keeps a windowless element's rectangle, visibility, host window and parent, and repaints by
 * invalidating the host window. Move, Hide and Show only change this state and invalidate; the
 * drawing happens when the host paints and calls Draw. SetParentSkinwork removes the element from
 * its old host's list when the parent changes, and takes its host window from the new parent.
 */
#include "ui/layout/WindowlessUI.h"

#include "ui/layout/WindowlessHost.h"

namespace Ombra {
namespace Client {
namespace UI {

CWindowlessUI::CWindowlessUI()
    : m_rect{0, 0, 0, 0}, m_visible(true), m_host(nullptr), m_parent(nullptr) {}

CWindowlessUI::CWindowlessUI(const CWindowlessUI&) = default;

CWindowlessUI& CWindowlessUI::operator=(const CWindowlessUI&) = default;

CWindowlessUI::~CWindowlessUI() = default;

void CWindowlessUI::Move(int x, int y, int cx, int cy) {
  if (m_parent) m_parent->NotifyChildResized(this, SIZE{cx, cy});
  // The rectangle is stored through the null-batch path, which only records it and invalidates.
  DeferWindowPosition(nullptr, x, y, cx, cy, 0);
}

void CWindowlessUI::Hide() {
  // Hide and Show return early when nothing changes, which avoids a needless repaint.
  if (!m_visible) return;
  m_visible = false;
  Redraw();
}

void CWindowlessUI::Show() {
  if (m_visible) return;
  m_visible = true;
  Redraw();
}

RECT CWindowlessUI::GetRectangle() { return m_rect; }

bool CWindowlessUI::RecalculateSize(SIZE, SIZE*, int*) { return true; }

HDWP CWindowlessUI::DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT) {
  const RECT rect{x, y, x + cx, y + cy};
  // An unchanged rectangle causes no repaint.
  if (EqualRect(&rect, &m_rect)) return hdwp;
  if (m_visible && m_host) {
    // Both the old and the new areas are invalidated, so the old spot is repainted clear and the
    // new one is drawn.
    InvalidateRect(m_host, &m_rect, FALSE);
    InvalidateRect(m_host, &rect, FALSE);
  }
  m_rect = rect;
  return hdwp;
}

void CWindowlessUI::SetParentSkinwork(ISkinwork* parent) {
  // Leaving a window's list before joining another parent: an element that a window draws and
  // a layout draws too would be drawn and fed input twice.
  if (m_parent != parent) {
    if (auto* oldHost = dynamic_cast<IWindowlessHost*>(m_parent))
      oldHost->RemoveWindowlessChild(this);
  }
  m_parent = parent;
  if (auto* host = dynamic_cast<IWindowlessHost*>(parent)) {
    host->AddWindowlessChild(this);
    SetHostWindow(host->GetHostWindow());
  } else if (auto* layout = dynamic_cast<CWindowlessUI*>(parent)) {
    // A layout without a host leaves the current host in place.
    if (layout->m_host) SetHostWindow(layout->m_host);
  }
}

void CWindowlessUI::NotifyChildResized(ISkinwork*, SIZE) {}
void CWindowlessUI::OnMouseMove(UINT, CPoint) {}
void CWindowlessUI::OnMouseLeave() {}
void CWindowlessUI::OnLButtonDown(UINT, CPoint) {}
void CWindowlessUI::OnLButtonUp(UINT, CPoint) {}
void CWindowlessUI::OnLButtonDblClk(UINT, CPoint) {}
void CWindowlessUI::OnMButtonDown(UINT, CPoint) {}
void CWindowlessUI::OnMButtonUp(UINT, CPoint) {}
void CWindowlessUI::OnMouseWheel(UINT, short, CPoint) {}
void CWindowlessUI::OnContextMenu(CWnd*, CPoint) {}
void CWindowlessUI::OnKeyDown(UINT, UINT, UINT) {}
void CWindowlessUI::Draw(Gdiplus::Graphics*) {}

void CWindowlessUI::SetHostWindow(HWND host) { m_host = host; }

CSize CWindowlessUI::GetSize() const {
  return CSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
}

void CWindowlessUI::Redraw() {
  // IsWindow guards against a host handle whose window is already gone.
  if (m_host && IsWindow(m_host)) InvalidateRect(m_host, &m_rect, FALSE);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
