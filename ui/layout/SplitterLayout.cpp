/*
 * Lays out view parts and splitter bars through an inner CDockLayout, and resizes parts while a
 * bar is dragged. SetViewParts docks the parts before the fill from the start edge and those after
 * it from the end edge, each with a bar of its own, then docks the fill; Destroy undoes all of it.
 * A drag runs OnDragStart, which records the resized part and its start rectangle, then
 * OnPositionChanged for each delta from that start, then OnDragEnd. Every ISkinwork call and input
 * call is passed on to the inner layout.
 */
#include "ui/layout/SplitterLayout.h"

namespace Ombra {
namespace Client {
namespace UI {

CSplitterLayout::CSplitterLayout(enmSplitterOrientation orientation)
    : m_orientation(orientation),
      m_parentWindow(nullptr),
      m_firstSplitterId(0),
      m_splitterThickness(0),
      m_fillIndex(0),
      m_dragElement(nullptr),
      m_dragStart{0, 0, 0, 0} {}

// Bars left alive would keep calling a handler that is gone.
CSplitterLayout::~CSplitterLayout() { Destroy(); }

// Must be called before SetViewParts, which refuses a dead parent window or a first id of 0.
void CSplitterLayout::Initialize(CWnd* parentWindow, UINT firstSplitterId, UINT splitterThickness) {
  m_parentWindow = parentWindow;
  m_firstSplitterId = firstSplitterId;
  m_splitterThickness = splitterThickness;
}

void CSplitterLayout::SetViewParts(tagSplitterLayoutViewPart* parts, UINT count, UINT fillIndex) {
  if (parts == nullptr || m_parentWindow == nullptr || !IsWindow(m_parentWindow->GetSafeHwnd()) ||
      m_firstSplitterId == 0 || fillIndex >= count || m_inner.GetDockedCount() != 0) {
    return;
  }
  m_fillIndex = fillIndex;
  m_splitters.clear();
  // fillIndex < count makes count at least 1, so count - 1 never wraps; a single part gives no
  // bars.
  m_splitters.resize(count - 1);
  m_values.assign(count, 0);
  m_parts.assign(count, nullptr);
  // Values by part index: the bar index of a part after the fill would put its value in the
  // fill's slot.
  for (UINT i = 0; i < count; ++i) {
    m_parts[i] = parts[i].element;
    m_values[i] = i == fillIndex ? 0 : parts[i].value;
  }
  const bool sideBySide = m_orientation == enmSplitterSideBySide;
  const enmDockMode startMode = sideBySide ? enmDockLeft : enmDockTop;
  const enmDockMode endMode = sideBySide ? enmDockRight : enmDockBottom;
  // Bar indices: part j before the fill gets bar j, and part p after it gets bar p - 1. With 4
  // parts and fill 1, part 0 takes bar 0, and parts 3 and 2 take bars 2 and 1.
  for (UINT j = 0; j < fillIndex; ++j) AddViewPart(parts[j], startMode, j);
  for (UINT p = count - 1; p > fillIndex; --p) AddViewPart(parts[p], endMode, p - 1);
  const tagSplitterLayoutViewPart& fill = parts[fillIndex];
  m_inner.Dock(fill.element, enmDockFill, 0, 0, true, fill.marginLeft, fill.marginTop,
               fill.marginRight, fill.marginBottom);
}

void CSplitterLayout::AddViewPart(tagSplitterLayoutViewPart& part, enmDockMode mode, int index) {
  m_inner.Dock(part.element, mode, part.size, part.size, false, part.marginLeft, part.marginTop,
               part.marginRight, part.marginBottom);
  std::unique_ptr<CSkinSplitter> bar(new CSkinSplitter(m_orientation, true));
  // The bar's id is the first id plus its bar index; FindResizedSkinwork and OnPositionChanged
  // subtract the first id to get the index back.
  bar->Create(m_parentWindow, m_firstSplitterId + index);
  bar->SetSplitterEventHandler(this);
  m_inner.Dock(static_cast<CWindowedUI*>(bar.get()), mode, m_splitterThickness, m_splitterThickness,
               false);
  // The layout keeps ownership of the bar here, while the inner layout holds only the pointer.
  m_splitters[index] = std::move(bar);
}

void CSplitterLayout::Destroy() {
  for (auto& bar : m_splitters) {
    if (!bar) continue;
    // The handler is cleared first, so a bar that is being destroyed cannot call back into this
    // layout.
    bar->SetSplitterEventHandler(nullptr);
    bar->DestroyWindow();
  }
  while (m_inner.GetDockedCount() != 0) m_inner.Undock(m_inner.GetDockedSkinwork(0), false);
  m_splitters.clear();
  m_values.clear();
  m_parts.clear();
  m_fillIndex = 0;
  m_dragElement = nullptr;
  m_dragStart = RECT{0, 0, 0, 0};
}

CSkinSplitter* CSplitterLayout::GetSplitter(UINT index) const {
  return index < m_splitters.size() ? m_splitters[index].get() : nullptr;
}

int CSplitterLayout::GetPartValue(UINT index) const {
  return index < m_values.size() ? m_values[index] : 0;
}

ISkinwork* CSplitterLayout::FindResizedSkinwork(UINT splitterId) {
  // The subtraction is unsigned, so an id below the first wraps, and the int cast makes it
  // negative: 99 - 100 gives -1, which ResizedPartIndex rejects.
  const int bar = static_cast<int>(splitterId - m_firstSplitterId);
  const int part = ResizedPartIndex(bar, m_fillIndex, static_cast<UINT>(m_parts.size()));
  return part < 0 ? nullptr : m_parts[part];
}

void CSplitterLayout::Move(int x, int y, int cx, int cy) {
  m_layoutRect = RECT{x, y, x + cx, y + cy};
  // With a parent layout, the parent is asked to lay out again, and it places the inner layout in
  // its own pass.
  if (m_layoutParent) {
    m_layoutParent->NotifyChildResized(this, SIZE{cx, cy});
  } else {
    m_inner.Move(x, y, cx, cy);
  }
}

void CSplitterLayout::Hide() { m_inner.Hide(); }
void CSplitterLayout::Show() { m_inner.Show(); }

bool CSplitterLayout::RecalculateSize(SIZE available, SIZE* result, int* windowCount) {
  return m_inner.RecalculateSize(available, result, windowCount);
}

HDWP CSplitterLayout::DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) {
  m_layoutRect = RECT{x, y, x + cx, y + cy};
  return m_inner.DeferWindowPosition(hdwp, x, y, cx, cy, flags);
}

void CSplitterLayout::NotifyChildResized(ISkinwork*, SIZE) {}

void CSplitterLayout::OnMouseMove(UINT flags, CPoint point) { m_inner.OnMouseMove(flags, point); }
void CSplitterLayout::OnMouseLeave() { m_inner.OnMouseLeave(); }
void CSplitterLayout::OnLButtonDown(UINT flags, CPoint point) {
  m_inner.OnLButtonDown(flags, point);
}
void CSplitterLayout::OnLButtonUp(UINT flags, CPoint point) { m_inner.OnLButtonUp(flags, point); }
void CSplitterLayout::OnLButtonDblClk(UINT flags, CPoint point) {
  m_inner.OnLButtonDblClk(flags, point);
}
void CSplitterLayout::OnMButtonDown(UINT flags, CPoint point) {
  m_inner.OnMButtonDown(flags, point);
}
void CSplitterLayout::OnMButtonUp(UINT flags, CPoint point) { m_inner.OnMButtonUp(flags, point); }
void CSplitterLayout::OnMouseWheel(UINT flags, short delta, CPoint point) {
  m_inner.OnMouseWheel(flags, delta, point);
}
void CSplitterLayout::OnContextMenu(CWnd* window, CPoint point) {
  m_inner.OnContextMenu(window, point);
}
void CSplitterLayout::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
  m_inner.OnKeyDown(key, repeatCount, flags);
}
void CSplitterLayout::Draw(Gdiplus::Graphics* graphics) { m_inner.Draw(graphics); }

void CSplitterLayout::SetHostWindow(HWND host) {
  // The host window goes to the inner layout too, so docked windowless elements repaint in it.
  CLayout::SetHostWindow(host);
  m_inner.SetHostWindow(host);
}

void CSplitterLayout::OnDragStart(UINT id) {
  ISkinwork* element = FindResizedSkinwork(id);
  if (element == nullptr) return;
  m_dragElement = element;
  m_dragStart = element->GetRectangle();
}

void CSplitterLayout::OnDragEnd(UINT) {
  m_dragElement = nullptr;
  m_dragStart = RECT{0, 0, 0, 0};
}

void CSplitterLayout::OnPositionChanged(UINT id, long dx, long dy) {
  if (m_dragElement == nullptr) return;
  const int bar = static_cast<int>(id - m_firstSplitterId);
  // beforeFill picks which edge moves. With fill 1, bar 0 moves part 0's right or bottom edge, and
  // bar 1 moves part 2's left or top edge.
  const bool beforeFill = bar >= 0 && static_cast<UINT>(bar) < m_fillIndex;
  const RECT r = DraggedPartRect(m_dragStart, m_orientation, beforeFill, dx, dy);
  m_dragElement->Move(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
