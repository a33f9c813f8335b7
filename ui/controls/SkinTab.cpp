/*
 * Lays out a strip's tabs from their measured text sizes, the strip's left margin and the overlap,
 * and sends the strip window's mouse and key messages to the tab under the point or to the active
 * tab. A tab's click comes back to the strip as an activation or as a close request. A close
 * request is stored and carried out only after the tab's handler has returned, because removing
 * the tab frees the object whose handler is running. Relayout follows each change to the list, the
 * margin or the overlap, and paints go through CBufferedGraphics.
 */
#include "ui/controls/SkinTab.h"

#include "ui/layout/MouseTrack.h"
#include "ui/layout/SkinText.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace {

constexpr int kTabPadding = 4;    // added to the text's extent, both ways
constexpr int kTabTextInset = 2;  // text origin inside the tab
constexpr int kMeasureExtent = 1024;

SIZE MeasureTabText(HWND strip, const wchar_t* text) {
  // The rectangle starts large; with DT_CALCRECT, DrawTextW only measures and shrinks it to the
  // text's single-line extent.
  RECT extent{0, 0, kMeasureExtent, kMeasureExtent};
  HDC dc = GetDC(strip);
  // If GetDC fails, the extent stays at kMeasureExtent, which gives a 1028 by 1028 tab.
  if (dc) {
    DrawTextW(dc, text, -1, &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    ReleaseDC(strip, dc);
  }
  // Padding is added to both sizes; for example, text measuring 60 by 16 gives a tab of 64 by 20.
  return SIZE{extent.right - extent.left + kTabPadding, extent.bottom - extent.top + kTabPadding};
}

}  // namespace

// ---- CSkinTabItem ----

CSkinTabItem::CSkinTabItem(long id, const wchar_t* text, bool fixed, CSkinTab* tab)
    : m_id(id),
      m_text(text ? text : L""),
      m_fixed(fixed),
      m_active(false),
      m_hover(false),
      m_tab(tab) {
  // A tab made without a strip has no host, and GetDC(nullptr) then measures on the screen's DC.
  const HWND strip = tab ? tab->m_hWnd : nullptr;
  m_host = strip;
  const SIZE size = MeasureTabText(strip, m_text.c_str());
  // The tab starts at the origin; the strip's Relayout later moves it through Place.
  m_rect = RECT{0, 0, size.cx, size.cy};
}

void CSkinTabItem::OnMouseMove(UINT, CPoint) {
  m_hover = true;
  Redraw();
}

void CSkinTabItem::OnMouseLeave() {
  m_hover = false;
  Redraw();
}

void CSkinTabItem::OnLButtonUp(UINT, CPoint) {
  // The tab is activated on button release, not on press.
  if (m_tab) m_tab->ActivateTabItem(this);
}

void CSkinTabItem::OnLButtonDblClk(UINT, CPoint) {
  // This only records a pending close; the strip carries it out after this handler returns.
  if (!m_fixed && m_tab) m_tab->CloseTabItem(this);
}

void CSkinTabItem::OnMButtonUp(UINT, CPoint) {
  if (!m_fixed && m_tab) m_tab->CloseTabItem(this);
}

void CSkinTabItem::Draw(Gdiplus::Graphics*) {}

void CSkinTabItem::PaintTab(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr) return;
  // Active and hover choose one of four looks; for example, an active tab under the mouse takes
  // kActiveHoverColor.
  const Gdiplus::ARGB color = m_active ? (m_hover ? kActiveHoverColor : kActiveColor)
                                       : (m_hover ? kInactiveHoverColor : kInactiveColor);
  const Gdiplus::Rect rect = ToGdiplusRect(m_rect);
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  Gdiplus::Pen pen{Gdiplus::Color(color), 1.0f};
  graphics->FillRectangle(&brush, rect);
  graphics->DrawRectangle(&pen, rect);
  SkinTextStyle style;
  style.color = kTextColor;
  DrawSkinText(graphics, m_text.c_str(),
               Gdiplus::RectF(static_cast<Gdiplus::REAL>(m_rect.left + kTabTextInset),
                              static_cast<Gdiplus::REAL>(m_rect.top + kTabTextInset), 0, 0),
               style);
}

// ---- CBufferedGraphics ----

CBufferedGraphics::CBufferedGraphics(Gdiplus::Graphics* target) : m_target(target) {
  // When there is no target, or the clip bounds are unreadable or empty, no buffer is made and
  // GetGraphics returns the target.
  if (target == nullptr) return;
  Gdiplus::Rect bounds;
  if (target->GetVisibleClipBounds(&bounds) != Gdiplus::Ok || bounds.Width <= 0 ||
      bounds.Height <= 0)
    return;
  m_x = bounds.X;
  m_y = bounds.Y;
  m_width = bounds.Width;
  m_height = bounds.Height;
  // Target coordinates map 1:1 into the buffer.
  m_bitmap.reset(new Gdiplus::Bitmap(m_x + m_width, m_y + m_height, PixelFormat32bppARGB));
  // When the bitmap fails, it is dropped and drawing goes straight to the target.
  if (m_bitmap->GetLastStatus() != Gdiplus::Ok) {
    m_bitmap.reset();
    return;
  }
  m_graphics.reset(new Gdiplus::Graphics(m_bitmap.get()));
  if (m_graphics->GetLastStatus() != Gdiplus::Ok) {
    m_graphics.reset();
    m_bitmap.reset();
  }
}

CBufferedGraphics::~CBufferedGraphics() {
  // There is nothing to copy back when the buffer was never made.
  if (m_graphics == nullptr || m_target == nullptr) return;
  // The buffer's Graphics is released first, so all its drawing is in the bitmap before the copy.
  m_graphics.reset();
  // Only the clip area is copied back, to the same place; for example, bounds (10,5,100,20) copy
  // bitmap pixels x 10 to 109 and y 5 to 24.
  m_target->DrawImage(m_bitmap.get(), Gdiplus::Rect(m_x, m_y, m_width, m_height), m_x, m_y, m_width,
                      m_height, Gdiplus::UnitPixel);
}

Gdiplus::Graphics* CBufferedGraphics::GetGraphics() {
  return m_graphics ? m_graphics.get() : m_target;
}

std::vector<int> TabPositions(const std::vector<int>& widths, int leftMargin, int overlay) {
  std::vector<int> positions;
  int x = leftMargin;
  for (int width : widths) {
    positions.push_back(x);
    // For example, widths {50,60,40} with leftMargin 5 and overlay 10 give positions 5, 45 and 95.
    x += width - overlay;
  }
  return positions;
}

// ---- CSkinTab ----

CSkinTab::CSkinTab()
    : m_nextId(1),
      m_activeId(kNoTab),
      m_leaveArmed(FALSE),
      m_hover(nullptr),
      m_handler(nullptr),
      m_pendingClose(nullptr),
      m_leftMargin(0),
      m_overlay(0) {}

// The window is destroyed in the destructor body, before member destruction frees the tab list.
CSkinTab::~CSkinTab() { DestroyWindow(); }

BOOL CSkinTab::Create(CWnd* parent, const RECT& rect, UINT id) {
  // CS_DBLCLKS lets the strip receive the double-clicks that close tabs.
  LPCWSTR className = RegisterWindowClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  if (className == nullptr) return FALSE;
  return CreateEx(0, className, L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CSkinTab::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) {
    Attach(m_hWnd);
    // The clip styles keep child and sibling windows out of the strip's painting.
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // Tabs inserted before the window existed were created with no host; they get the handle now.
    for (auto& tab : m_tabs) tab->SetHostWindow(m_hWnd);
  }
  CWnd::PreSubclassWindow();
}

LRESULT CSkinTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_PRINTCLIENT paints into the DC it supplies, along the same path as WM_PAINT.
  if (message == WM_PRINTCLIENT) {
    PaintInto(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Ids count up from 1, so kNoTab (-2) and the default beforeId of -1 do not match a generated id.
long CSkinTab::GenerateTabID() { return m_nextId++; }

CSkinTab::Tabs::iterator CSkinTab::FindTabItem(long id) {
  for (auto it = m_tabs.begin(); it != m_tabs.end(); ++it) {
    if ((*it)->GetId() == id) return it;
  }
  return m_tabs.end();
}

RECT CSkinTab::GetItemRect(long id) const {
  for (const auto& tab : m_tabs) {
    if (tab->GetId() == id) return tab->GetRectangle();
  }
  return RECT{0, 0, 0, 0};
}

CSkinTabItem* CSkinTab::GetActiveTabItem() {
  auto it = FindTabItem(m_activeId);
  return it == m_tabs.end() ? nullptr : it->get();
}

long CSkinTab::InsertItem(const wchar_t* text, bool activate, bool fixed, long beforeId,
                          bool redraw) {
  const long id = GenerateTabID();
  std::unique_ptr<CSkinTabItem> tab(new CSkinTabItem(id, text, fixed, this));
  CSkinTabItem* item = tab.get();
  // An unknown beforeId, such as the default -1, gives end(), so the tab is appended.
  m_tabs.insert(FindTabItem(beforeId), std::move(tab));
  // The first tab is always activated, so a strip that has just received its first tab has an
  // active tab.
  if (activate || m_tabs.size() == 1) {
    ActivateTabItem(item);
  } else {
    // Without an activation, the tabs still need new positions that include the new tab.
    Relayout();
  }
  if (redraw && m_hWnd) InvalidateRect(nullptr, FALSE);
  return id;
}

void CSkinTab::RemoveItem(long id, bool redraw) {
  auto it = FindTabItem(id);
  if (it == m_tabs.end()) return;
  CSkinTabItem* tab = it->get();
  // The strip's pointers to this tab are cleared before the tab is freed.
  if (m_hover == tab) m_hover = nullptr;
  if (m_pendingClose == tab) m_pendingClose = nullptr;
  // Activation moves to the right neighbour, else the left one, before the erase; when this is the
  // only tab, m_activeId keeps the removed id and GetActiveTabItem returns null.
  if (tab->GetId() == m_activeId) ActiveNextTabItem();
  m_tabs.erase(FindTabItem(id));
  Relayout();
  if (redraw && m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CSkinTab::SetLeftMargin(int pixels, bool redraw) {
  m_leftMargin = pixels;
  Relayout();
  if (redraw && m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CSkinTab::SetItemOverlay(int pixels, bool redraw) {
  m_overlay = pixels;
  Relayout();
  if (redraw && m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CSkinTab::ActivateTabItem(long id) {
  auto it = FindTabItem(id);
  if (it != m_tabs.end()) ActivateTabItem(it->get());
}

void CSkinTab::ActivateTabItem(CSkinTabItem* tab) {
  if (tab == nullptr) return;
  // The handler is told before any state changes, so GetActiveId still returns the old id;
  // reactivating the same tab is reported too.
  if (m_handler) m_handler->OnTabActivating(tab->GetId(), m_activeId);
  if (CSkinTabItem* active = GetActiveTabItem()) active->SetActive(false);
  m_activeId = tab->GetId();
  tab->SetActive(true);
  Relayout();
  if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CSkinTab::ActiveNextTabItem() {
  auto it = FindTabItem(m_activeId);
  if (it == m_tabs.end()) return;
  auto next = std::next(it);
  CSkinTabItem* candidate = nullptr;
  if (next != m_tabs.end()) {
    candidate = next->get();
  } else if (m_tabs.size() > 1) {
    // At the last tab, activation goes to its left neighbour.
    candidate = std::prev(it)->get();
  }
  if (candidate) ActivateTabItem(candidate);
}

CSkinTabItem* CSkinTab::HitTest(CPoint point) {
  CSkinTabItem* active = GetActiveTabItem();
  // With no active tab, nothing is hit. The active tab is tested first because it is painted over
  // its overlapping neighbours.
  if (active == nullptr) return nullptr;
  RECT rect = active->GetRectangle();
  if (PtInRect(&rect, point)) return active;
  for (auto& tab : m_tabs) {
    rect = tab->GetRectangle();
    if (tab.get() != active && PtInRect(&rect, point)) return tab.get();
  }
  return nullptr;
}

void CSkinTab::NotifyMouseLeave(CSkinTabItem* tab) {
  // Only a hovered tab other than the given one gets OnMouseLeave; passing null makes the hovered
  // tab leave.
  if (m_hover && m_hover != tab) m_hover->OnMouseLeave();
}

void CSkinTab::Relayout() {
  std::vector<int> widths;
  for (auto& tab : m_tabs) widths.push_back(tab->GetSize().cx);
  const std::vector<int> xs = TabPositions(widths, m_leftMargin, m_overlay);
  size_t i = 0;
  for (auto& tab : m_tabs) {
    const CSize size = tab->GetSize();
    tab->Place(RECT{xs[i], 0, xs[i] + size.cx, size.cy});
    ++i;
  }
  if (m_hWnd == nullptr) return;
  // A tab that is no longer under the cursor loses its hover look.
  POINT cursor;
  if (GetCursorPos(&cursor) && ::ScreenToClient(m_hWnd, &cursor)) NotifyMouseLeave(HitTest(cursor));
}

CSkinTabItem* CSkinTab::ProcessMouseMessage(MouseSlot slot, UINT flags, CPoint point) {
  CSkinTabItem* tab = HitTest(point);
  // The tab's handler is called through the member pointer, for example
  // &CWindowlessUI::OnLButtonUp.
  if (tab) (tab->*slot)(flags, point);
  // This runs after the tab's handler has returned, so a close that the handler requested can free
  // the tab safely.
  PerformPendingClosing();
  return tab;
}

void CSkinTab::CloseTabItem(CSkinTabItem* tab) { m_pendingClose = tab; }

void CSkinTab::PerformPendingClosing() {
  CSkinTabItem* tab = m_pendingClose;
  m_pendingClose = nullptr;
  if (tab == nullptr) return;
  BOOL allow = TRUE;
  const long id = tab->GetId();
  // allow starts as TRUE; the handler may set it to FALSE to keep the tab.
  if (m_handler) m_handler->OnTabClosing(id, &allow);
  if (allow) RemoveItem(id, true);
}

void CSkinTab::DrawBackground(Gdiplus::Graphics* graphics) {
  RECT client;
  GetClientRect(&client);
  Gdiplus::SolidBrush brush{Gdiplus::Color(kBackgroundColor)};
  graphics->FillRectangle(&brush, ToGdiplusRect(client));
}

void CSkinTab::DrawTabItems(Gdiplus::Graphics* graphics) {
  auto active = FindTabItem(m_activeId);
  if (active == m_tabs.end()) {
    // With no active tab, tabs paint from right to left, so each tab lies over its right
    // neighbour.
    for (auto it = m_tabs.rbegin(); it != m_tabs.rend(); ++it) (*it)->PaintTab(graphics);
    return;
  }
  // Neighbours first, those nearer the active tab over those further away; the active on top.
  for (auto it = active; it != m_tabs.begin();) (*--it)->PaintTab(graphics);
  for (auto it = m_tabs.end(); --it != active;) (*it)->PaintTab(graphics);
  (*active)->PaintTab(graphics);
}

void CSkinTab::PaintInto(HDC dc) {
  Gdiplus::Graphics graphics(dc);
  CBufferedGraphics buffer(&graphics);
  DrawBackground(buffer.GetGraphics());
  DrawTabItems(buffer.GetGraphics());
}

void CSkinTab::OnMouseMove(UINT flags, CPoint point) {
  if (!m_leaveArmed) {
    // TME_LEAVE is requested only while m_leaveArmed is FALSE; OnMouseLeave clears it, so the next
    // move requests it again.
    m_leaveArmed = TrackMouse(m_hWnd, TME_LEAVE);
  }
  CSkinTabItem* tab = ProcessMouseMessage(&CWindowlessUI::OnMouseMove, flags, point);
  // The tab hovered before loses its hover look before the new tab is remembered.
  NotifyMouseLeave(tab);
  m_hover = tab;
  Default();
}

void CSkinTab::OnLButtonDown(UINT flags, CPoint point) {
  // The capture keeps the release coming to the strip even if the mouse leaves the strip during
  // the press.
  SetCapture();
  ProcessMouseMessage(&CWindowlessUI::OnLButtonDown, flags, point);
  Default();
}

void CSkinTab::OnLButtonUp(UINT flags, CPoint point) {
  if (::GetCapture() == m_hWnd) ReleaseCapture();
  ProcessMouseMessage(&CWindowlessUI::OnLButtonUp, flags, point);
  Default();
}

void CSkinTab::OnLButtonDblClk(UINT flags, CPoint point) {
  ProcessMouseMessage(&CWindowlessUI::OnLButtonDblClk, flags, point);
  Default();
}

void CSkinTab::OnMButtonDown(UINT flags, CPoint point) {
  ProcessMouseMessage(&CWindowlessUI::OnMButtonDown, flags, point);
  Default();
}

void CSkinTab::OnMButtonUp(UINT flags, CPoint point) {
  ProcessMouseMessage(&CWindowlessUI::OnMButtonUp, flags, point);
  Default();
}

void CSkinTab::OnContextMenu(CWnd* window, CPoint point) {
  CPoint client = point;
  // The point arrives in screen coordinates; the hit test needs client coordinates, while the tab
  // still gets the original point.
  ScreenToClient(&client);
  if (CSkinTabItem* tab = HitTest(client)) tab->OnContextMenu(window, point);
}

BOOL CSkinTab::OnMouseWheel(UINT flags, short delta, CPoint point) {
  CPoint client = point;
  // The wheel point is in screen coordinates too, so it is converted only for the hit test.
  ScreenToClient(&client);
  if (CSkinTabItem* tab = HitTest(client)) tab->OnMouseWheel(flags, delta, point);
  return static_cast<BOOL>(Default());
}

void CSkinTab::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
  // Keys go to the active tab only, and then to default handling.
  if (CSkinTabItem* active = GetActiveTabItem()) active->OnKeyDown(key, repeatCount, flags);
  Default();
}

LRESULT CSkinTab::OnMouseLeave(WPARAM, LPARAM) {
  m_leaveArmed = FALSE;
  // Wine reports a leave while the strip holds the capture of a press: the press goes on.
  if (::GetCapture() == m_hWnd) return 0;
  NotifyMouseLeave(nullptr);
  m_hover = nullptr;
  InvalidateRect(nullptr, FALSE);
  return 0;
}

void CSkinTab::OnPaint() {
  CPaintDC dc(this);
  PaintInto(dc.m_hDC);
}

// The background is not erased here; PaintInto fills the whole client area itself through the
// buffer.
BOOL CSkinTab::OnEraseBkgnd(HDC) { return TRUE; }

// Only the element face's handle is released here; the tabs stay until the strip object is
// destroyed.
void CSkinTab::OnDestroy() { Detach(); }

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
