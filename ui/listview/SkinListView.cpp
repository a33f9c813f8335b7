/*
 * Keeps the rows in display order in m_items, keeps a multimap from custom data to rows, and
 * records each row's content top in m_itemTops at every full layout. RedrawAll sums the heights,
 * lays out every row, sets the scroll bar's ranges and paints the visible rows into the off-screen
 * bitmap. OnPaint, WM_PRINTCLIENT and ScrollTo copy that bitmap to a device context. A scroll step
 * lays out only the visible rows while the recorded tops still hold. Mouse handlers hit-test the
 * visible rows, hand rows points relative to their own top, and turn a press and release on one
 * row into selection and listener events. The tree subclass shows and hides descendant rows by
 * level when a tree row is clicked.
 */
#include "ui/listview/SkinListView.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "ui/layout/SkinGdiplus.h"

namespace Ombra {
namespace Client {
namespace UI {

namespace {

const wchar_t kScrollBarName[] = L"SkinListViewVerticalScroll";
const DWORD kScrollBarStyle = WS_CHILD | WS_VISIBLE | SS_NOTIFY;  // 0x50000100
const UINT kHoverTime = 1;                                        // ms
// OnMouseWheel divides the wheel delta by this with integer division, so a partial delta such as
// 60 gives zero notches and moves nothing.
const int kWheelDelta = 120;
const Gdiplus::ARGB kListBackground = 0xFFA9A9A9;
const Gdiplus::ARGB kTreeBackground = 0xFFFFFFFF;
// Filler that SetItemTop writes into the slots it grows past, so GetItemTop reports -1 for them.
const int kNoTop = INT_MIN;  // a row that no layout has placed

}  // namespace

// The bar reports position changes through OnBarValueChaged; the destructor removes this
// registration.
CSkinListView::CSkinListView() { m_scrollBar.AddScrollBarEventHandler(this); }

CSkinListView::~CSkinListView() {
  m_scrollBar.RemoveScrollBarEventhandler(this);
  // The window goes while the derived parts still stand.
  DestroyWindow();
}

BOOL CSkinListView::Create(HWND parent, const RECT& rect, DWORD style) {
  // CS_DBLCLKS makes Windows send WM_LBUTTONDBLCLK for a second quick press, which OnLButtonDblClk
  // handles. A failed registration or creation returns FALSE.
  LPCWSTR windowClass = RegisterWindowClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
  if (windowClass == nullptr) return FALSE;
  style |= WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!CreateEx(0, windowClass, L"", style, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, parent, nullptr)) {
    return FALSE;
  }
  // Strips any caption the caller's style carried, after creation.
  ModifyStyle(WS_CAPTION, 0);
  ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_CONTROLPARENT);
  return TRUE;
}

int CSkinListView::OnCreate(LPCREATESTRUCTW cs) {
  RECT client = {};
  GetClientRect(&client);
  // The bar is a static child along the right edge at full client height. OnSize moves it on every
  // later resize.
  m_scrollBar.CreateEx(0, L"Static", kScrollBarName, kScrollBarStyle,
                       client.right - m_scrollBarWidth, 0, m_scrollBarWidth, client.bottom, m_hWnd,
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kScrollBarId)));
  m_tooltip.Create(this, TRUE);
  InitializeToolTip();
  // Runs last, so a derived class sees the scroll bar and the tooltip already created.
  ProcessOnCreate(cs);
  return 0;
}

void CSkinListView::InitializeToolTip() {
  m_tooltip.SetDefaultSizes(TRUE);
  m_tooltip.SetIgnoreEnabledState(TRUE);
  // Hyperlink clicks inside the tooltip are reported to this window under kTooltipLinkMessage.
  m_tooltip.SetCallbackHyperlink(m_hWnd, kTooltipLinkMessage, 0);
  m_tooltip.EnableHyperlink(TRUE);
  m_tooltip.SetScreenTipScheme(0);
  m_tooltip.SetDelayTime(CXSuperTooltip::kDelayInitial, kTooltipInitialDelay);
  m_tooltip.SetDelayTime(5, 0);
}

void CSkinListView::RelayEvent(UINT message, UINT flags, CPoint point) {
  // Does nothing until OnCreate has made the tooltip window. The point goes into both lParam and
  // pt in screen coordinates.
  if (m_tooltip.m_hWnd == nullptr) return;
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  MSG relayed = {};
  relayed.hwnd = m_hWnd;
  relayed.message = message;
  relayed.wParam = flags;
  relayed.lParam = MAKELPARAM(screen.x, screen.y);
  relayed.time = 0;
  relayed.pt = screen;
  m_tooltip.RelayEvent(&relayed);
}

void CSkinListView::AddEventHandler(ISkinListViewEvent* handler) { m_listeners.Add(handler); }

void CSkinListView::RemoveEventHandler(ISkinListViewEvent* handler) { m_listeners.Remove(handler); }

bool CSkinListView::LoadScrollBarImage(const wchar_t* xmlPath, const wchar_t* picturePath) {
  return m_scrollBar.LoadResource(xmlPath, picturePath);
}

// ---- rows ----

void CSkinListView::PushBackItem(ISkinListViewItem* item) {
  // A null row is ignored. Otherwise the row gets this list as owner and its position as index:
  // the third row pushed gets index 2.
  if (item == nullptr) return;
  m_items.push_back(item);
  item->SetOwner(this);
  item->SetIndex(static_cast<int>(m_items.size()) - 1);
  MakeItemIndexedByCustomData(item);
  // Counts the height even of a hidden row; RedrawAll later recounts only shown rows. m_itemTops
  // is not grown, so IsLayoutCurrent fails and the next scroll step lays out every row.
  m_totalHeight += item->GetHeight();
}

void CSkinListView::RemoveAllItem() {
  // Rows are only forgotten, never deleted, since they belong to the host.
  m_items.clear();
  m_byCustomData.clear();
  m_itemTops.clear();
  // Indices into the old rows mean nothing any more.
  m_hover = m_pressed = m_focus = m_anchor = -1;
  m_firstVisible = m_lastVisible = -1;
  m_selected.clear();
  m_totalHeight = 0;
}

void CSkinListView::ChangeItemIndex(ISkinListViewItem* item, int newIndex) {
  if (item == nullptr) return;
  const int count = static_cast<int>(m_items.size());
  const int old = item->GetIndex();
  // Nothing happens for a null row, an index out of range, no move, or a row whose stored index
  // does not match its slot.
  if (newIndex == old || old < 0 || newIndex < 0 || old >= count || newIndex >= count) return;
  if (m_items[static_cast<size_t>(old)] != item) return;
  m_items.erase(m_items.begin() + old);
  m_items.insert(m_items.begin() + newIndex, item);
  // Only the rows between the old and new positions shift. Example: rows A B C D, moving D from 3
  // to 1 gives A D B C, and indices 1 to 3 are renumbered.
  for (int i = std::min(old, newIndex); i <= std::max(old, newIndex); ++i) {
    m_items[static_cast<size_t>(i)]->SetIndex(i);
  }
  // The recorded tops no longer follow the row order.
  MarkLayoutStale();
}

void CSkinListView::RemoveFromCustomDataIndex(ISkinListViewItem* item) {
  // Scans every entry and erases the first one pointing at this row, so the entry is found
  // whatever key it was filed under.
  for (auto it = m_byCustomData.begin(); it != m_byCustomData.end(); ++it) {
    if (it->second == item) {
      m_byCustomData.erase(it);
      return;
    }
  }
}

void CSkinListView::ChangeItemCustomData(ISkinListViewItem* item, unsigned long customData) {
  if (item == nullptr) return;
  RemoveFromCustomDataIndex(item);
  // The new value must be set before MakeItemIndexedByCustomData, which reads the key from the
  // row.
  item->SetCustomData(customData);
  MakeItemIndexedByCustomData(item);
}

void CSkinListView::MakeItemIndexedByCustomData(ISkinListViewItem* item) {
  m_byCustomData.emplace(item->GetCustomData(), item);  // after rows of the same key
}

ISkinListViewItem* CSkinListView::GetItem(int index) {
  return IsValidItem(index) ? m_items[static_cast<size_t>(index)] : nullptr;
}

ISkinListViewItem* CSkinListView::GetItemByCustomData(unsigned long customData) {
  // When several rows share a key, find returns one of them; Accept with that key visits all of
  // them.
  const auto found = m_byCustomData.find(customData);
  return found != m_byCustomData.end() ? found->second : nullptr;
}

void CSkinListView::Accept(unsigned long customData, ISkinListViewItemVisitor* visitor) {
  if (visitor == nullptr) return;
  const auto range = m_byCustomData.equal_range(customData);
  // The matches are copied first, so a visitor that re-files rows does not disturb the walk.
  // Visiting stops when Visit returns false.
  std::vector<ISkinListViewItem*> rows;
  for (auto it = range.first; it != range.second; ++it) rows.push_back(it->second);
  for (ISkinListViewItem* row : rows) {
    if (!visitor->Visit(row)) return;
  }
}

void CSkinListView::Accept(ISkinListViewItemVisitor* visitor) {
  if (visitor == nullptr) return;
  // A copy, so a visitor that moves or adds rows does not disturb the walk.
  const std::vector<ISkinListViewItem*> rows(m_items);
  for (ISkinListViewItem* row : rows) {
    if (!visitor->Visit(row)) return;
  }
}

void CSkinListView::GetVisibleItemRange(int* first, int* last) {
  // Either pointer may be null. Both values are -1 when no row is visible.
  if (first != nullptr) *first = m_firstVisible;
  if (last != nullptr) *last = m_lastVisible;
}

void CSkinListView::SetItemTop(int index, int top) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= m_itemTops.size())
    m_itemTops.resize(static_cast<size_t>(index) + 1, kNoTop);
  // Stores a content y, the client y plus the current offset. Example: offset 40 and top 10 store
  // 50, and GetItemTop later returns 50 minus whatever the offset is then.
  m_itemTops[static_cast<size_t>(index)] = top + m_scrollOffset;
}

int CSkinListView::GetItemTop(int index) const {
  // Returns -1 for an invalid index, a slot past the recorded tops, or a slot still holding
  // kNoTop.
  if (!IsValidItem(index) || static_cast<size_t>(index) >= m_itemTops.size()) return -1;
  const int top = m_itemTops[static_cast<size_t>(index)];
  return top == kNoTop ? -1 : top - m_scrollOffset;
}

void CSkinListView::CorrectYForItem(int index, CPoint& point) const {
  const int top = GetItemTop(index);
  // Makes a client point relative to the row's top: y 130 over a row whose top is 120 becomes 10.
  // The point is left unchanged when the top is unknown.
  if (top != -1) point.y -= top;
}

void CSkinListView::GetItemRectangle(CRect& rect, ISkinListViewItem* item) {
  // The item must not be null. The rectangle uses the recorded top, so it is only as current as
  // the last layout.
  const int top = GetItemTop(item->GetIndex());
  rect = CRect(0, top, ClientRect().Width(), top + item->GetHeight());
}

// ---- layout and drawing ----

CRect CSkinListView::ClientRect() const {
  CRect client;
  // An empty rectangle before the window exists, so the layout helpers see zero sizes.
  if (m_hWnd != nullptr) GetClientRect(&client);
  return client;
}

// The width left for rows beside the scroll bar. It is negative when the window is narrower than
// the bar.
int CSkinListView::ListWidth() const { return ClientRect().Width() - m_scrollBarWidth; }

void CSkinListView::AccumulateAllItemHeight() {
  m_totalHeight = 0;
  for (ISkinListViewItem* row : m_items) {
    // Only shown rows count, which corrects the total PushBackItem built with hidden rows
    // included.
    if (!row->IsHidden()) m_totalHeight += row->GetHeight();
  }
}

void CSkinListView::RecalculateVisibleItems() {
  if (m_hWnd == nullptr) return;
  const int width = ListWidth();
  const int clientHeight = ClientRect().Height();
  m_firstVisible = m_lastVisible = -1;
  m_hiddenTop = 0;
  m_itemTops.resize(m_items.size());
  // Client y of the next row. A row's client y is its content top minus the scroll offset, and
  // hidden rows take zero height.
  int y = -m_scrollOffset;
  for (size_t i = 0; i < m_items.size(); ++i) {
    ISkinListViewItem* row = m_items[i];
    m_itemTops[i] = y + m_scrollOffset;
    const int height = row->IsHidden() ? 0 : row->GetHeight();
    row->SetRectangle(0, y, width, height);
    const int top = y;
    y += height;
    // The first visible row is the first whose bottom lies below 0. The last visible row is the
    // first whose bottom passes the client height. Example: heights 30, offset 45, client height
    // 70: row 1 spans -15 to 15, so it is first with m_hiddenTop 15; row 3 spans 45 to 75, so it
    // is last.
    if (y > 0) {
      if (m_firstVisible == -1) {
        m_firstVisible = static_cast<int>(i);
        m_hiddenTop = -top;
      }
      if (m_lastVisible == -1 && y > clientHeight) m_lastVisible = static_cast<int>(i);
    }
  }
  // When the content ends inside the window, the final row is the last visible one.
  if (m_firstVisible != -1 && m_lastVisible == -1) {
    m_lastVisible = static_cast<int>(m_items.size()) - 1;
  }
  // The content bottom and the size are recorded so that IsLayoutCurrent can tell when a full
  // layout is needed again.
  m_contentHeight = y + m_scrollOffset;
  m_layoutWidth = width;
  m_layoutHeight = clientHeight;
  m_layoutStale = false;
  // This hook runs after every layout, whether full or visible-only.
  OnVisibleItemResolved(m_firstVisible, m_lastVisible);
}

bool CSkinListView::IsLayoutCurrent() const {
  return !m_layoutStale && m_itemTops.size() == m_items.size() && m_layoutWidth == ListWidth() &&
         m_layoutHeight == ClientRect().Height();
}

int CSkinListView::FirstRowEndingBelow(int y) const {
  if (m_itemTops.empty()) return -1;
  // Row i ends where row i + 1 begins; the last row ends at the content's bottom.
  const auto next = std::upper_bound(m_itemTops.begin() + 1, m_itemTops.end(), y);
  if (next == m_itemTops.end() && m_contentHeight <= y) return -1;
  return static_cast<int>(next - m_itemTops.begin()) - 1;
}

void CSkinListView::LayOutVisibleItems() {
  // The same rows, tops and rectangles as laying out every row would give, from the tops the
  // last such layout recorded: the rows off screen are not visited.
  m_firstVisible = m_lastVisible = -1;
  m_hiddenTop = 0;
  if (!m_items.empty()) {
    // A negative offset leaves the content starting below the top edge, so row 0 is first.
    m_firstVisible = m_scrollOffset < 0 ? 0 : FirstRowEndingBelow(m_scrollOffset);
  }
  if (m_firstVisible != -1) {
    // When no row ends below the bottom edge, the content ends inside the window and the final row
    // is last.
    const int last = FirstRowEndingBelow(m_scrollOffset + m_layoutHeight);
    m_lastVisible = last != -1 ? last : static_cast<int>(m_items.size()) - 1;
    // Pixels of the first visible row above the window: offset 45 and a top of 30 give 15.
    m_hiddenTop = m_scrollOffset - m_itemTops[static_cast<size_t>(m_firstVisible)];
    for (int i = m_firstVisible; i <= m_lastVisible; ++i) {
      const size_t at = static_cast<size_t>(i);
      // A row's height is the gap to the next recorded top, which is zero for a hidden row, as the
      // full layout gives.
      const int bottom = at + 1 < m_itemTops.size() ? m_itemTops[at + 1] : m_contentHeight;
      m_items[at]->SetRectangle(0, m_itemTops[at] - m_scrollOffset, m_layoutWidth,
                                bottom - m_itemTops[at]);
    }
  }
  OnVisibleItemResolved(m_firstVisible, m_lastVisible);
}

void CSkinListView::SetScrollBarRange(int barRange, int totalRange) {
  if (m_scrollBar.m_hWnd == nullptr || !IsWindow(m_scrollBar.m_hWnd)) return;
  // Ranges the bar has already change nothing; setting them again would only draw the bar.
  if (barRange < totalRange && m_scrollBar.GetBarRange() == barRange &&
      m_scrollBar.GetTotalRange() == totalRange) {
    return;
  }
  // When everything fits, the bar returns to the top before the new ranges are set.
  if (barRange >= totalRange) m_scrollBar.SetBarPosition(0);
  const int before = m_scrollBar.GetBarPosition();
  m_scrollBar.SetTotalRange(totalRange);
  m_scrollBar.SetBarRange(barRange);
  // The ranges clamp the bar's position without an event; rows scrolled by the bar follow
  // it, or a list that shrank under a scrolled view would show empty space.
  const int after = m_scrollBar.GetBarPosition();
  // Only when the list's offset was following the bar. Example: the total shrinks from 500 to 300
  // with a view of 200 and offset 250; if the bar clamps to 100, the offset becomes 100 and the
  // rows are laid out again.
  if (after != before && m_scrollOffset == before) {
    m_scrollOffset = after;
    RecalculateVisibleItems();
  }
}

void CSkinListView::RedrawBufferedBitmap() {
  if (!m_bitmap) return;
  Gdiplus::Graphics graphics(m_bitmap.get());
  DrawBackGround(&graphics);
  // With no visible row, only the background is drawn.
  if (m_firstVisible < 0 || m_lastVisible < 0 || m_firstVisible > m_lastVisible) return;
  const int width = ListWidth();
  // Shown rows stack from -m_hiddenTop, so the first row is cut at the top edge, as HitTest
  // assumes.
  int y = -m_hiddenTop;
  for (int i = m_firstVisible; i <= m_lastVisible && IsValidItem(i); ++i) {
    ISkinListViewItem* row = m_items[static_cast<size_t>(i)];
    if (row->IsHidden()) continue;
    const int height = row->GetHeight();
    row->Draw(&graphics, 0, y, width, height);
    y += height;
  }
}

void CSkinListView::DrawBackGround(Gdiplus::Graphics* graphics) {
  const CRect client = ClientRect();
  Gdiplus::SolidBrush brush{Gdiplus::Color(kListBackground)};
  // Covers only the row area; the strip beside it belongs to the scroll bar window.
  graphics->FillRectangle(&brush,
                          Gdiplus::Rect(0, 0, client.Width() - m_scrollBarWidth, client.Height()));
}

void CSkinListView::DrawBuffer(HDC dc) {
  if (!m_bitmap) return;
  const CRect client = ClientRect();
  Gdiplus::Graphics graphics(dc);
  // Copies the bitmap's top-left part, the size of the row area, without scaling. The bitmap may
  // be larger than the window.
  graphics.DrawImage(m_bitmap.get(), 0, 0, 0, 0, client.Width() - m_scrollBarWidth, client.Height(),
                     Gdiplus::UnitPixel);
}

void CSkinListView::OnPaint() {
  CPaintDC dc(this);
  // Every picture comes from the bitmap; no row is drawn during WM_PAINT.
  DrawBuffer(dc.m_hDC);
}

BOOL CSkinListView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Records the focus state and still lets the message go on to the base class.
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) m_windowHasFocus = message == WM_SETFOCUS;
  if (message == WM_PRINTCLIENT) {
    DrawBuffer(reinterpret_cast<HDC>(wParam));
    *result = 0;
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// The bitmap copy covers the row area anyway, so no erase is done.
BOOL CSkinListView::OnEraseBkgnd(HDC) { return TRUE; }

void CSkinListView::RedrawAll() {
  // Heights come first so the bar gets the new total. Layout comes before drawing so the bitmap
  // uses the new visible range. SetScrollBarRange may itself lay out again if the bar clamps its
  // position.
  AccumulateAllItemHeight();
  RecalculateVisibleItems();
  SetScrollBarRange(ClientRect().Height(), m_totalHeight);
  RedrawBufferedBitmap();
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CSkinListView::RedrawItem(int index) {
  // Rows off screen or hidden are skipped, as is a list without a bitmap. The row's height must be
  // unchanged, since nothing below it moves; a changed height needs RedrawAll.
  if (!IsValidItem(index) || index < m_firstVisible || index > m_lastVisible) return;
  ISkinListViewItem* row = m_items[static_cast<size_t>(index)];
  if (row->IsHidden() || !m_bitmap) return;
  // The row's y is found as the drawing found it: shown heights summed from the first visible row.
  int y = -m_hiddenTop;
  for (int i = m_firstVisible; i < index; ++i) {
    if (!m_items[static_cast<size_t>(i)]->IsHidden())
      y += m_items[static_cast<size_t>(i)]->GetHeight();
  }
  const int width = ListWidth();
  const int height = row->GetHeight();
  {
    Gdiplus::Graphics graphics(m_bitmap.get());
    row->Draw(&graphics, 0, y, width, height);
  }
  const RECT area = {0, y, width, y + height};
  // Only this row's strip is repainted.
  InvalidateRect(&area, FALSE);
}

void CSkinListView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A size of zero in both directions, as when minimized, leaves the bar, the bitmap and the
  // layout as they were.
  if (cx < 1 && cy < 1) return;
  m_scrollBar.MoveWindow(cx - m_scrollBarWidth, 0, m_scrollBarWidth, cy);
  SetScrollBarRange(cy, m_totalHeight);
  const int width = cx - m_scrollBarWidth;
  // No bitmap without area; a list narrower than its scroll bar draws nothing.
  if (width > 0 && cy > 0 &&
      (!m_bitmap || static_cast<int>(m_bitmap->GetWidth()) < width ||
       static_cast<int>(m_bitmap->GetHeight()) < cy)) {
    // The bitmap only grows; a smaller window keeps the larger one, and DrawBuffer copies just the
    // part needed. If creation fails there is no bitmap, and drawing is skipped.
    m_bitmap.reset(new Gdiplus::Bitmap(width, cy, PixelFormat32bppRGB));
    if (m_bitmap->GetLastStatus() != Gdiplus::Ok) m_bitmap.reset();
  }
  // Any change of size lays the rows out again: a shrunk list has other visible rows too.
  if (width != m_lastWidth || cy != m_lastHeight) RedrawAll();
  m_lastWidth = width;
  m_lastHeight = cy;
}

void CSkinListView::ChangeState(enmItemState state) {
  m_state = state;
  // Redraws every visible row with the new state, without a new layout.
  RedrawBufferedBitmap();
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

// ---- scrolling ----

void CSkinListView::ScrollTo(long, long y) {
  // x is ignored. y becomes the content offset without any clamping here.
  if (m_hWnd == nullptr) return;
  // Scrolling moves the keyboard focus to the list; TakeFocus skips SetFocus when the cached flag
  // says the list already has it.
  TakeFocus();
  m_scrollOffset = static_cast<int>(y);
  RedrawScrolled();
  CClientDC dc(this);
  // Draws straight into a client DC, so the scroll shows before any paint message.
  DrawBuffer(dc.m_hDC);
}

void CSkinListView::RedrawScrolled() {
  if (!IsLayoutCurrent()) {
    RedrawAll();
    return;
  }
  // The total height is the one that layout measured: no row changed since.
  LayOutVisibleItems();
  // The layout height equals the client height here, because IsLayoutCurrent checked it.
  SetScrollBarRange(m_layoutHeight, m_totalHeight);
  RedrawBufferedBitmap();
  // No invalidation: ScrollTo draws the bitmap onto the window at once, and a paint after it
  // would only draw the same bitmap again.
}

void CSkinListView::TakeFocus() {
  if (!m_windowHasFocus) SetFocus();
}

void CSkinListView::OnBarValueChaged(Ombra::CSkinScrollBar*, int, int newPosition) {
  // The bar's new position in pixels becomes the scroll offset.
  ScrollTo(0, newPosition);
}

BOOL CSkinListView::OnMouseWheel(UINT, short delta, CPoint) {
  // Each notch moves the bar kWheelStep pixels, upward for a positive delta: a delta of 120
  // subtracts 25, and 240 subtracts 50.
  m_scrollBar.SetBarPosition(m_scrollBar.GetBarPosition() - delta / kWheelDelta * kWheelStep);
  return TRUE;
}

void CSkinListView::CalculateSize(SIZE available, SIZE* result) {
  if (result == nullptr) return;
  result->cx = available.cx;
  // Asks for the full width offered and a height equal to the shown rows' total.
  result->cy = m_totalHeight;
}

// ---- hit testing and mouse ----

int CSkinListView::HitTest(CPoint point) {
  // Walks the shown rows from the first visible one, starting at -m_hiddenTop, as the bitmap
  // stacks them. Example: m_hiddenTop 15, heights 30, y 20: the first row spans -15 to 15, the
  // next 15 to 45, so the next one is hit. A y on a boundary matches the upper row. A point past
  // the last row gives -1.
  if (m_firstVisible < 0) return -1;
  int y = -m_hiddenTop;
  for (int i = m_firstVisible; IsValidItem(i); ++i) {
    ISkinListViewItem* row = m_items[static_cast<size_t>(i)];
    if (row->IsHidden()) continue;
    const int height = row->GetHeight();
    if (point.y >= y && point.y <= y + height) return i;
    y += height;
  }
  return -1;
}

void CSkinListView::OnMouseMove(UINT flags, CPoint point) {
  RelayEvent(WM_MOUSEMOVE, flags, point);
  // Asks once for hover and leave messages. OnMouseLeave clears m_tracking, so the first move
  // after a leave asks again.
  if (!m_tracking) {
    TRACKMOUSEEVENT track = {static_cast<DWORD>(sizeof(track)), TME_HOVER | TME_LEAVE, m_hWnd,
                             kHoverTime};
    m_tracking = TrackMouseEvent(&track);
  }
  // While a row is pressed, hover stays with it and no row gets moves.
  if (!IsDragging()) {
    const int hit = HitTest(point);
    const bool changed = IsHoverItemChanged(hit);
    // The old row gets its leave before the hover index changes. The new row then gets an enter
    // and after that its move.
    if (changed) {
      if (ISkinListViewItem* old = GetItem(m_hover)) old->OnMouseLeave();
      m_hover = hit;
    }
    if (ISkinListViewItem* row = GetItem(hit)) {
      CPoint local = point;
      CorrectYForItem(hit, local);
      if (changed) row->OnMouseEnter(flags, local);
      row->OnMouseMove(flags, local);
    }
  }
  CWnd::OnMouseMove(flags, point);
}

void CSkinListView::OnLButtonDown(UINT flags, CPoint point) {
  LeftButtonDown(flags, point);
  CWnd::OnLButtonDown(flags, point);
}

void CSkinListView::LeftButtonDown(UINT flags, CPoint point) {
  RelayEvent(WM_LBUTTONDOWN, flags, point);
  TakeFocus();
  const int hit = HitTest(point);
  // A press on a row hands the row a local point and makes it the pressed and the focused row.
  if (ISkinListViewItem* row = GetItem(hit)) {
    CPoint local = point;
    CorrectYForItem(hit, local);
    row->OnLButtonDown(flags, local);
    m_pressed = hit;
    ProcessChangeFocusItem(row);
  }
  // The list is pressed and captures the mouse, so the release arrives even outside the window.
  // This happens even over empty space, where no row is pressed.
  ChangeState(ItemState_Pressed);
  if (!m_captured) {
    SetCapture();
    m_captured = true;
  }
}

void CSkinListView::ProcessChangeFocusItem(ISkinListViewItem* item) {
  const int index = item->GetIndex();
  // Nothing happens when the row already has the focus. Otherwise the old row gets KillFocus
  // before the new one gets SetFocus.
  if (index == m_focus) return;
  if (ISkinListViewItem* old = GetItem(m_focus)) old->KillFocus();
  m_focus = index;
  item->SetFocus();
}

void CSkinListView::OnLButtonUp(UINT flags, CPoint point) {
  // The capture is released first, whatever the state.
  if (m_captured) {
    m_captured = false;
    if (CWnd::GetCapture() == this) ReleaseCapture();
  }
  RelayEvent(WM_LBUTTONUP, flags, point);
  // A Fixed list gives up only the capture and the tooltip relay on a release.
  if (m_state != ItemState_Fixed) {
    CRect rows = ClientRect();
    rows.right -= m_scrollBarWidth;
    ChangeState(rows.PtInRect(point) ? ItemState_Hover : ItemState_Normal);
    if (IsDragging()) {
      const int hit = HitTest(point);
      const int pressedIndex = m_pressed;
      // Cleared before the row's handler runs, so hover tracking resumes even if a handler
      // re-enters the list.
      m_pressed = -1;
      ISkinListViewItem* pressed = GetItem(pressedIndex);
      if (pressed != nullptr) {
        CPoint local = point;
        CorrectYForItem(pressedIndex, local);
        pressed->OnLButtonUp(flags, local);
      }
      // The row may have gone from inside its own handler.
      pressed = GetItem(pressedIndex);
      // A release over the row that was pressed is a click: PreFireClickEvent (the tree expands
      // there), then the click listeners with a rectangle from the layout just made, then
      // selection using the key flags. Otherwise the pressed row gets a leave and the row under
      // the pointer an enter.
      if (pressed != nullptr && hit == pressedIndex) {
        PreFireClickEvent(pressed);
        CRect rect;
        GetItemRectangle(rect, pressed);
        POINT client = point;
        ProcessLeftButtonClick(pressed, &client, &rect);
        ProcessSelectItemOperation(pressed, flags);
      } else {
        if (pressed != nullptr) pressed->OnMouseLeave();
        if (ISkinListViewItem* row = GetItem(hit)) {
          CPoint local = point;
          CorrectYForItem(hit, local);
          row->OnMouseEnter(flags, local);
        }
      }
    }
  }
  CWnd::OnLButtonUp(flags, point);
}

void CSkinListView::ProcessLeftButtonClick(ISkinListViewItem* item, POINT* point, RECT* rect) {
  // Listeners get this list, the row, the point in client coordinates and the row's rectangle.
  m_listeners.Fire(&ISkinListViewEvent::OnItemLButtonClick, static_cast<ISkinListView*>(this), item,
                   point, rect);
}

void CSkinListView::ProcessRightButtonClick(ISkinListViewItem* item, POINT* point, RECT* rect) {
  m_listeners.Fire(&ISkinListViewEvent::OnItemRButtonClick, static_cast<ISkinListView*>(this), item,
                   point, rect);
}

void CSkinListView::OnRButtonDown(UINT flags, CPoint point) {
  TakeFocus();
  const int hit = HitTest(point);
  if (ISkinListViewItem* row = GetItem(hit)) {
    CPoint local = point;
    CorrectYForItem(hit, local);
    row->OnRButtonDown(flags, local);
  }
  CWnd::OnRButtonDown(flags, point);
}

void CSkinListView::OnRButtonUp(UINT flags, CPoint point) {
  const int hit = HitTest(point);
  // Listeners hear the right release even over no row; the row is then null and the rectangle
  // empty. Over a row, that row also gets selected first.
  ISkinListViewItem* row = GetItem(hit);
  CRect rect;
  if (row != nullptr) {
    CPoint local = point;
    CorrectYForItem(hit, local);
    row->OnRButtonUp(flags, local);
    ProcessSelectItemOperation(row, flags);
    GetItemRectangle(rect, row);
  }
  POINT client = point;
  ProcessRightButtonClick(row, &client, &rect);
  CWnd::OnRButtonUp(flags, point);
}

void CSkinListView::OnLButtonDblClk(UINT flags, CPoint point) {
  const int hit = HitTest(point);
  ISkinListViewItem* row = GetItem(hit);
  if (row == nullptr) return;
  // Only a row returning exactly 1 gets a double click and the listener event. For other rows the
  // second quick press, which CS_DBLCLKS turns into this message, counts as another left press.
  // Over no row nothing happens.
  if (row->AcceptDoubleClick() == 1) {
    CPoint local = point;
    CorrectYForItem(hit, local);
    row->OnLButtonDblClk(flags, local);
    m_listeners.Fire(&ISkinListViewEvent::OnItemLButtonDblClk, static_cast<ISkinListView*>(this),
                     row);
    return;
  }
  LeftButtonDown(flags, point);
  CWnd::OnLButtonDblClk(flags, point);
}

BOOL CSkinListView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  const int hit = HitTest(CPoint(cursor));
  if (ISkinListViewItem* row = GetItem(hit)) {
    CPoint local(cursor);
    CorrectYForItem(hit, local);
    // The row decides; rows built on CSkinListViewItemBase return FALSE.
    return row->OnSetCursor(window, hitTest, message, local);
  }
  // Over no row the window's own cursor applies.
  return CWnd::OnSetCursor(window, hitTest, message);
}

LRESULT CSkinListView::OnMouseHover(WPARAM, LPARAM) {
  // Hover of the list as a whole, reported by TrackMouseEvent after kHoverTime.
  if (m_state != ItemState_Fixed) ChangeState(ItemState_Hover);
  return 0;
}

LRESULT CSkinListView::OnMouseLeave(WPARAM, LPARAM) {
  // Cleared so the next move asks TrackMouseEvent again.
  m_tracking = FALSE;
  if (m_state != ItemState_Fixed) ChangeState(ItemState_Normal);
  // m_hover keeps its value, so on a return to that same row OnMouseMove calls the row's
  // OnMouseMove but not its OnMouseEnter.
  if (ISkinListViewItem* row = GetItem(m_hover)) row->OnMouseLeave();
  return 0;
}

// ---- selection ----

void CSkinListView::ProcessSelectItemOperation(ISkinListViewItem* item, UINT flags) {
  const int index = item->GetIndex();
  // Single mode selects the row and unselects the previous anchor. In multiple mode, Ctrl adds the
  // row without unselecting anything, Shift selects the range from the anchor, and a plain click
  // keeps only this row.
  if (!m_multipleSelection) {
    ProcessSingleSelectItem(item);
  } else if (flags & MK_CONTROL) {
    ProcessCtrlMultiSelectItem(item);
  } else if (flags & MK_SHIFT) {
    ProcessShiftMultiSelectItem(index);
  } else {
    item->Select();
    for (int selected : std::set<int>(m_selected)) {
      if (selected == index) continue;
      if (ISkinListViewItem* other = GetItem(selected)) other->Unselect();
    }
    m_selected.clear();
    m_selected.insert(index);
  }
  // Every case makes this row the anchor, so after a Shift click the next range starts at the
  // clicked row.
  m_anchor = index;
}

void CSkinListView::ProcessSingleSelectItem(ISkinListViewItem* item) {
  // Only the previous anchor is unselected. This relies on the anchor being the last row selected;
  // m_selected is not touched in this mode.
  if (m_anchor != -1 && m_anchor != item->GetIndex()) {
    if (ISkinListViewItem* anchor = GetItem(m_anchor)) anchor->Unselect();
  }
  item->Select();
}

void CSkinListView::ProcessCtrlMultiSelectItem(ISkinListViewItem* item) {
  m_selected.insert(item->GetIndex());
  item->Select();
}

void CSkinListView::ProcessShiftMultiSelectItem(int index) {
  // With no anchor, the range starts at the focused row or at row 0. Example: anchor 2 and a click
  // on 5 select 2 through 5 and unselect a selected row 7.
  if (m_anchor == -1) m_anchor = m_focus != -1 ? m_focus : 0;
  const int low = std::min(m_anchor, index);
  const int high = std::max(m_anchor, index);
  for (int i = low; i <= high; ++i) {
    if (ISkinListViewItem* row = GetItem(i)) row->Select();
  }
  for (int selected : std::set<int>(m_selected)) {
    if (selected >= low && selected <= high) continue;
    if (ISkinListViewItem* row = GetItem(selected)) row->Unselect();
  }
  m_selected.clear();
  for (int i = low; i <= high; ++i) m_selected.insert(i);
}

void CSkinListView::ClearSelectedItems() {
  // Unselects every remembered row still present, then empties the set.
  for (int selected : std::set<int>(m_selected)) {
    if (ISkinListViewItem* row = GetItem(selected)) row->Unselect();
  }
  m_selected.clear();
}

// ---- tree ----

CSkinListTreeView::CSkinListTreeView() = default;

// The window goes while the tree's parts still stand.
CSkinListTreeView::~CSkinListTreeView() { DestroyWindow(); }

void CSkinListTreeView::RemoveAllItem() {
  CSkinListView::RemoveAllItem();
  // Expanded states are keyed by row pointers, which mean nothing once the rows are gone.
  m_expanded.clear();
}

void CSkinListTreeView::DrawBackGround(Gdiplus::Graphics* graphics) {
  const CRect client = ClientRect();
  Gdiplus::SolidBrush brush{Gdiplus::Color(kTreeBackground)};
  // Fills the whole client width, unlike the list's background, which stops at the bar.
  graphics->FillRectangle(&brush, Gdiplus::Rect(0, 0, client.Width(), client.Height()));
}

void CSkinListTreeView::ToggleExpand(ISkinListTreeViewItem* item) {
  if (item != nullptr) DoExpandCollapse(item);
}

int CSkinListTreeView::DoExpandCollapse(ISkinListTreeViewItem* item) {
  // The children change first, because ExpandAllChildren reads the row's current state to choose
  // between expanding and collapsing; the row's own mark toggles afterwards. Returns how many rows
  // showed or hid.
  const int changed = ExpandAllChildren(item->GetIndex(), item->GetLevel());
  item->ToggleExpandState();
  return changed;
}

void CSkinListTreeView::PreFireClickEvent(ISkinListViewItem* item) {
  ISkinListTreeViewItem* treeRow = dynamic_cast<ISkinListTreeViewItem*>(item);
  // Non-tree rows click as in a plain list. A redraw happens only when some row showed or hid,
  // before the click listeners run.
  if (treeRow != nullptr && DoExpandCollapse(treeRow) > 0) RedrawAll();
}

bool CSkinListTreeView::IsExpanded(int index) {
  ISkinListViewItem* row = GetItem(index);
  const auto known = m_expanded.find(row);
  // A state this list recorded wins over any inference.
  if (known != m_expanded.end()) return known->second;
  // Not toggled here yet: expanded when its first deeper row shows.
  ISkinListTreeViewItem* treeRow = dynamic_cast<ISkinListTreeViewItem*>(row);
  if (treeRow == nullptr) return false;
  for (int i = index + 1; IsValidItem(i); ++i) {
    ISkinListTreeViewItem* next = dynamic_cast<ISkinListTreeViewItem*>(GetItem(i));
    if (next == nullptr) continue;
    // Non-tree rows are skipped. A row followed by a tree row at its own level or shallower, or by
    // none, counts as collapsed.
    return next->GetLevel() > treeRow->GetLevel() && !next->IsHidden();
  }
  return false;
}

int CSkinListTreeView::ExpandAllChildren(int startIndex, int level) {
  if (!IsValidItem(startIndex)) return 0;
  // The start row's current state picks the direction: collapsed rows expand and expanded rows
  // collapse.
  const bool expanding = !IsExpanded(startIndex);
  // Levels of the open ancestors below the row, each with whether its children show.
  std::vector<std::pair<int, bool>> path;
  int changed = 0;
  for (int i = startIndex + 1; IsValidItem(i); ++i) {
    ISkinListTreeViewItem* row = dynamic_cast<ISkinListTreeViewItem*>(GetItem(i));
    if (row == nullptr) continue;
    const int rowLevel = row->GetLevel();
    // The walk ends at the first tree row at or above the start row's level, where the subtree
    // ends.
    if (rowLevel <= level) break;
    // Remember each row's own state before its children change.
    const bool rowExpanded = IsExpanded(i);
    // Stored because inferring from visibility would give a different answer once this call has
    // hidden or shown the children.
    m_expanded[row] = rowExpanded;
    while (!path.empty() && path.back().first >= rowLevel) path.pop_back();
    // Collapsing hides every descendant. Expanding shows a row only if each open ancestor below
    // start is expanded. Example: A at level 1 collapsed, then its level 2 child, then B at level
    // 1: A shows, the child stays hidden under A's false entry, and B shows once A's entry is
    // popped.
    const bool show = expanding && (path.empty() || path.back().second);
    path.emplace_back(rowLevel, show && rowExpanded);
    // Only rows whose visibility actually flips are changed and counted.
    if (row->IsHidden() == show) {
      row->SetVisible(show);
      ++changed;
    }
  }
  if (changed > 0) MarkLayoutStale();
  // Recorded after the walk; DoExpandCollapse then toggles the row's own mark.
  m_expanded[GetItem(startIndex)] = expanding;
  return changed;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
