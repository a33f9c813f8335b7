/*
 * Arranges docked elements along the edges of its rectangle. Dock keeps a fill entry last by
 * swapping it past the new entry, and DeferWindowPosition cuts each entry's strip in order with
 * CutDockStrip, then shrinks it by the entry's margins. RelayoutChildren runs RunLayoutPass over
 * m_layoutRect, which first counts windows through RecalculateSize. A child's NotifyChildResized
 * rewrites its entry's strip size and relays out. Input, drawing and the host window go to
 * windowless elements through ForEachWindowless, which works on a copy of the entries.
 */
#include "ui/layout/DockLayout.h"

#include <algorithm>

namespace Ombra {
namespace Client {
namespace UI {

CDockLayout::CDockLayout() : m_marginLeft(0), m_marginTop(0), m_marginRight(0), m_marginBottom(0) {}

void CDockLayout::Dock(ISkinwork* element, enmDockMode mode, int width, int height, bool relayout,
                       int marginLeft, int marginTop, int marginRight, int marginBottom) {
  m_entries.push_back(
      DockEntry{element, width, height, marginLeft, marginTop, marginRight, marginBottom, mode});
  const size_t count = m_entries.size();
  // Example: entries [top, fill] plus a new left become [top, fill, left], then the swap gives
  // [top, left, fill].
  if (count >= 2 && m_entries[count - 2].mode == enmDockFill)
    std::swap(m_entries[count - 2], m_entries[count - 1]);
  if (element) element->SetParentSkinwork(this);
  // Docked elements paint into the window this layout shows in.
  if (auto* windowless = dynamic_cast<CWindowlessUI*>(element)) {
    // Without a host yet, SetHostWindow passes it on later.
    if (m_host) windowless->SetHostWindow(m_host);
  }
  if (relayout) RelayoutChildren();
}

void CDockLayout::Undock(ISkinwork* element, bool relayout) {
  const int index = FindSkinwork(element);
  // The first matching entry goes; a second entry for the same element stays.
  if (index < 0) return;
  m_entries.erase(m_entries.begin() + index);
  if (relayout) RelayoutChildren();
}

void CDockLayout::SetMargin(int left, int top, int right, int bottom) {
  m_marginLeft = left;
  m_marginTop = top;
  m_marginRight = right;
  m_marginBottom = bottom;
  // Always relays out, unlike Dock and Undock.
  RelayoutChildren();
}

ISkinwork* CDockLayout::GetDockedSkinwork(UINT index) {
  // Out of range gives null.
  return index < m_entries.size() ? m_entries[index].element : nullptr;
}

int CDockLayout::FindSkinwork(ISkinwork* element) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].element == element) return static_cast<int>(i);
  }
  return -1;
}

void CDockLayout::Move(int x, int y, int cx, int cy) {
  m_layoutRect = RECT{x, y, x + cx, y + cy};
  // With a parent, the new size goes to the parent instead of relaying out here; the stored
  // rectangle is what the next pass starts from.
  if (m_layoutParent) {
    m_layoutParent->NotifyChildResized(this, SIZE{cx, cy});
  } else {
    RelayoutChildren();
  }
}

void CDockLayout::Hide() {
  for (const DockEntry& entry : m_entries) {
    if (entry.element) entry.element->Hide();
  }
}

void CDockLayout::Show() {
  for (const DockEntry& entry : m_entries) {
    if (entry.element) entry.element->Show();
  }
}

bool CDockLayout::RecalculateSize(SIZE available, SIZE*, int* windowCount) {
  for (const DockEntry& entry : m_entries) {
    if (entry.element == nullptr) continue;
    const bool across = entry.mode == enmDockLeft || entry.mode == enmDockRight;
    const bool along = entry.mode == enmDockTop || entry.mode == enmDockBottom;
    // Each entry is sized against the whole available size, not what earlier entries leave.
    // Example: available (200,100) with a left entry of width 30 and margins of 2 gives (26,96).
    const SIZE size{(across ? entry.width : available.cx) - entry.marginLeft - entry.marginRight,
                    (along ? entry.height : available.cy) - entry.marginTop - entry.marginBottom};
    // windowCount accumulates across children; the first refusal stops the count.
    if (!entry.element->RecalculateSize(size, nullptr, windowCount)) return false;
  }
  return true;
}

HDWP CDockLayout::DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) {
  // Stored even for a null batch, which is how RunLayoutPass records the rectangle.
  m_layoutRect = RECT{x, y, x + cx, y + cy};
  if (hdwp == nullptr) return nullptr;
  RECT remaining{x + m_marginLeft, y + m_marginTop, x + cx - m_marginRight,
                 y + cy - m_marginBottom};
  for (const DockEntry& entry : m_entries) {
    // The strip is cut even for a null element, so its space stays reserved.
    const RECT strip = CutDockStrip(remaining, entry.mode, entry.width, entry.height);
    if (entry.element == nullptr) continue;
    const RECT r = ShrinkByMargins(strip, DockMargins{entry.marginLeft, entry.marginTop,
                                                      entry.marginRight, entry.marginBottom});
    hdwp = entry.element->DeferWindowPosition(hdwp, r.left, r.top, r.right - r.left,
                                              r.bottom - r.top, flags | kDockElementFlags);
    // A child's failure is passed up at once, and the remaining entries are not placed.
    if (hdwp == nullptr) return nullptr;
  }
  return hdwp;
}

void CDockLayout::NotifyChildResized(ISkinwork* child, SIZE size) {
  const int index = FindSkinwork(child);
  if (index < 0) return;
  DockEntry& entry = m_entries[index];
  // Inverse of RecalculateSize: a reported 26x96 with margins of 2 gives width 30 and height 100.
  // Both are set whatever the mode, but only the matching one counts in a cut.
  entry.width = size.cx + entry.marginLeft + entry.marginRight;
  entry.height = size.cy + entry.marginTop + entry.marginBottom;
  RelayoutChildren();
}

// The pass result is dropped; a failed pass leaves the windows where they were.
void CDockLayout::RelayoutChildren() { RunLayoutPass(*this, m_layoutRect, DeferWindowApi()); }

template <typename TCall>
void CDockLayout::ForEachWindowless(TCall call) {
  // Copied first: an element's handler may dock or undock; an element undocked meanwhile is
  // skipped.
  const std::vector<DockEntry> entries(m_entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    // An element that a handler undocked during this loop gets no further calls.
    if (entries[i].element == nullptr || FindSkinwork(entries[i].element) < 0) continue;
    auto* element = dynamic_cast<CWindowlessUI*>(entries[i].element);
    if (element == nullptr) continue;
    // Only the first appearance of an element in the copy is called, so an element docked twice
    // gets each call once.
    const bool seen = std::any_of(
        entries.begin(), entries.begin() + i,
        [&](const DockEntry& earlier) { return earlier.element == entries[i].element; });
    if (!seen) call(element);
  }
}

void CDockLayout::OnMouseMove(UINT flags, CPoint point) {
  // Every event goes to every windowless element in entry order, with the point unchanged.
  ForEachWindowless([&](CWindowlessUI* e) { e->OnMouseMove(flags, point); });
}
void CDockLayout::OnMouseLeave() {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnMouseLeave(); });
}
void CDockLayout::OnLButtonDown(UINT flags, CPoint point) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnLButtonDown(flags, point); });
}
void CDockLayout::OnLButtonUp(UINT flags, CPoint point) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnLButtonUp(flags, point); });
}
void CDockLayout::OnLButtonDblClk(UINT flags, CPoint point) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnLButtonDblClk(flags, point); });
}
void CDockLayout::OnMButtonDown(UINT flags, CPoint point) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnMButtonDown(flags, point); });
}
void CDockLayout::OnMButtonUp(UINT flags, CPoint point) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnMButtonUp(flags, point); });
}
void CDockLayout::OnMouseWheel(UINT flags, short delta, CPoint point) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnMouseWheel(flags, delta, point); });
}
void CDockLayout::OnContextMenu(CWnd* window, CPoint point) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnContextMenu(window, point); });
}
void CDockLayout::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
  ForEachWindowless([&](CWindowlessUI* e) { e->OnKeyDown(key, repeatCount, flags); });
}
void CDockLayout::Draw(Gdiplus::Graphics* graphics) {
  // Entry order is paint order, so later entries paint over earlier ones.
  ForEachWindowless([&](CWindowlessUI* e) { e->Draw(graphics); });
}

void CDockLayout::SetHostWindow(HWND host) {
  // The base call comes first, then each element.
  CLayout::SetHostWindow(host);
  ForEachWindowless([&](CWindowlessUI* e) { e->SetHostWindow(host); });
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
