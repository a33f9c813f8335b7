/*
 * Implements a caption-less GDI+ window and its framed variant. CSkinWindow registers a
 * double-click class, drops the caption and client edge, reports no non-client area, clips itself
 * to a rectangular region and paints its background and then each windowless child; input goes
 * through m_children to every child and then to default handling. CSkinFrameWindow keeps caption
 * and border bands, paints them as a placeholder frame, puts its dock layout inside them and turns
 * points in them into hit-test codes, with a separate test while maximised. OnGetMinMaxInfo places
 * the maximised window from monitor and taskbar facts read here.
 */
#include "ui/windows/SkinWindow.h"

#include <shellapi.h>

namespace Ombra {
namespace Client {
namespace UI {
namespace {

// Reads what the maximised placement depends on; false when the window is on no monitor.
bool ReadMonitorFacts(HWND window, MonitorFacts* facts) {
  // MONITOR_DEFAULTTONULL yields no monitor instead of the nearest one, so a window off every
  // monitor leaves MINMAXINFO to default handling.
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return false;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return false;
  facts->work = info.rcWork;
  facts->monitor = info.rcMonitor;
  APPBARDATA bar{};
  bar.cbSize = sizeof(bar);
  // A zero reply leaves taskbarKnown false; bar.rc is still copied and then holds the zeroes it
  // was initialised with.
  facts->taskbarKnown = SHAppBarMessage(ABM_GETTASKBARPOS, &bar) != 0;
  facts->taskbar = bar.rc;
  APPBARDATA state{};
  state.cbSize = sizeof(state);
  facts->taskbarState = static_cast<UINT>(SHAppBarMessage(ABM_GETSTATE, &state));
  return true;
}

}  // namespace

void DrawPlaceholderFrame(Gdiplus::Graphics* graphics, const RECT& client, const RECT& inside) {
  if (graphics == nullptr) return;
  // Save and Restore undo the exclusion clip set below, so later drawing on the same Graphics is
  // not clipped.
  const Gdiplus::GraphicsState state = graphics->Save();
  Gdiplus::SolidBrush red{Gdiplus::Color(CSkinWindow::kPlaceholderBackground)};
  graphics->FillRectangle(&red, ToGdiplusRect(inside));
  // Excluding the inside before filling the whole client puts blue only on the bands and leaves
  // the red interior untouched.
  graphics->SetClip(ToGdiplusRect(inside), Gdiplus::CombineModeExclude);
  Gdiplus::SolidBrush blue{Gdiplus::Color(CSkinFrameWindow::kPlaceholderBands)};
  graphics->FillRectangle(&blue, ToGdiplusRect(client));
  graphics->Restore(state);
}

CSkinWindow::CSkinWindow() : m_eventHandler(nullptr) {}

CSkinWindow::~CSkinWindow() {
  // The derived parts are gone once CWnd's destructor destroys a window still bound.
  DestroyWindow();
}

BOOL CSkinWindow::Create(HWND parent, const RECT& rect, DWORD style) {
  // CS_DBLCLKS makes the system send WM_LBUTTONDBLCLK, which OnLButtonDblClk forwards; a failed
  // registration fails Create before any window is made.
  LPCWSTR className = RegisterWindowClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  if (className == nullptr) return FALSE;
  const BOOL created = CreateEx(0, className, L"", style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr);
  if (created) {
    ModifyStyle(WS_CAPTION, 0);
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach into this window's child controls.
    ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_CONTROLPARENT);
  }
  return created;
}

void CSkinWindow::AddWindowlessChild(CWindowlessUI* child) { m_children.Add(child, this); }

void CSkinWindow::RemoveWindowlessChild(CWindowlessUI* child) { m_children.Remove(child); }

void CSkinWindow::GetSkinWindowRect(RECT* rect) {
  if (rect) GetClientRect(rect);
}

void CSkinWindow::GetSkinClientRect(RECT* rect) {
  // With no non-client area the window and client rectangles match, so both getters return the
  // client rectangle; CSkinFrameWindow narrows this one to the band interior.
  if (rect) GetClientRect(rect);
}

void CSkinWindow::Draw(Gdiplus::Graphics* graphics) {
  DrawBackGround(graphics);
  DrawChildWindowlessSkinworks(graphics);
}

void CSkinWindow::DrawBackGround(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr) return;
  RECT client;
  GetClientRect(&client);
  Gdiplus::SolidBrush brush{Gdiplus::Color(kPlaceholderBackground)};
  graphics->FillRectangle(&brush, ToGdiplusRect(client));
}

BOOL CSkinWindow::OnClose() { return TRUE; }

void CSkinWindow::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  // The layout is the first child; it and everything docked paint into this window.
  if (!m_children.Contains(&m_layout)) {
    // The layout must lead the list, so the list is rebuilt with it first and the earlier children
    // re-added in their order, each passing through Add's filtering again.
    CWindowlessChildren rest = m_children;
    m_children = CWindowlessChildren();
    m_children.Add(&m_layout, this);
    rest.ForEach([this](CWindowlessUI* child) { m_children.Add(child, this); });
  }
  // Every listed child, including those added before the window existed, gets this window's
  // handle.
  m_children.SetHost(m_hWnd);
  CWnd::PreSubclassWindow();
}

LRESULT CSkinWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // OnClose returning FALSE swallows WM_CLOSE, so the default close never runs.
  if (message == WM_CLOSE && !OnClose()) return 0;
  if (message == WM_PRINTCLIENT) {
    // The same picture as the paint pass, into the caller's DC (printing the window).
    Gdiplus::Graphics graphics(reinterpret_cast<HDC>(wParam));
    Draw(&graphics);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CSkinWindow::DrawChildWindowlessSkinworks(Gdiplus::Graphics* graphics) {
  m_children.ForEach([graphics](CWindowlessUI* child) { child->Draw(graphics); });
}

void CSkinWindow::SetSkinWindowRgn() {
  if (!IsWindow(m_hWnd)) return;
  RECT client;
  GetClientRect(&client);
  const POINT origin = ClientOriginInWindow(m_hWnd);
  // The region matches the client size exactly and is offset by the client origin, since window
  // regions use window coordinates.
  SetWindowRgn(CreateRectRgn(origin.x, origin.y, origin.x + client.right, origin.y + client.bottom),
               TRUE);
  InvalidateRect(nullptr, FALSE);
}

// Returning 0 without adjusting the rectangles leaves the client area equal to the window
// rectangle, so the system draws no frame.
LRESULT CSkinWindow::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { return 0; }

BOOL CSkinWindow::OnNcActivate(BOOL) {
  // The message is not passed on, so no system frame is painted; the whole window is invalidated
  // to repaint for the new activation state.
  Invalidate(TRUE);
  return TRUE;
}

// Painting fills the whole client area, so erasing is skipped to avoid painting twice.
BOOL CSkinWindow::OnEraseBkgnd(HDC) { return TRUE; }

void CSkinWindow::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics graphics(dc.m_hDC);
  Draw(&graphics);
}

void CSkinWindow::OnSize(UINT, int cx, int cy) {
  Default();
  SetSkinWindowRgn();
  // Here the layout covers the whole client area; CSkinFrameWindow::OnSize places it inside the
  // bands instead.
  m_layout.Move(0, 0, cx, cy);
}

void CSkinWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
  MonitorFacts facts;
  // MINMAXINFO is changed only when the monitor facts could be read; otherwise the default values
  // stand.
  if (info && IsWindow(m_hWnd) && ReadMonitorFacts(m_hWnd, &facts)) {
    const MaximizedPlacement placement = ComputeMaximizedPlacement(facts);
    info->ptMaxSize = placement.size;
    info->ptMaxPosition = placement.position;
  }
  Default();
}

void CSkinWindow::OnMouseMove(UINT flags, CPoint point) {
  m_children.OnMouseMove(*this, flags, point);
}

void CSkinWindow::OnLButtonDown(UINT flags, CPoint point) {
  m_children.OnLButtonDown(*this, flags, point);
}

void CSkinWindow::OnLButtonUp(UINT flags, CPoint point) {
  m_children.OnLButtonUp(*this, flags, point);
}

void CSkinWindow::OnLButtonDblClk(UINT flags, CPoint point) {
  m_children.OnLButtonDblClk(*this, flags, point);
}

void CSkinWindow::OnMButtonDown(UINT flags, CPoint point) {
  m_children.OnMButtonDown(*this, flags, point);
}

void CSkinWindow::OnMButtonUp(UINT flags, CPoint point) {
  m_children.OnMButtonUp(*this, flags, point);
}

BOOL CSkinWindow::OnMouseWheel(UINT flags, short delta, CPoint point) {
  return m_children.OnMouseWheel(*this, flags, delta, point);
}

void CSkinWindow::OnContextMenu(CWnd* window, CPoint point) {
  m_children.OnContextMenu(window, point);
}

LRESULT CSkinWindow::OnMouseLeave(WPARAM, LPARAM) { return m_children.OnMouseLeave(*this); }

void CSkinWindow::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
  m_children.OnKeyDown(*this, key, repeatCount, flags);
}

void CSkinWindow::OnDestroy() {
  CWnd::OnDestroy();
  // Detach runs after the base handler so the object stops referring to the destroyed window's
  // handle.
  Detach();
}

CSkinFrameWindow::CSkinFrameWindow() : m_bands(DefaultFrameBands()) {}

void CSkinFrameWindow::SetBorders(int caption, int left, int right, int top, int bottom) {
  SetFrameBorders(m_bands, caption, left, right, top, bottom);
}

void CSkinFrameWindow::SetBorders(int caption, int border) {
  SetBorders(caption, border, border, border, border);
}

void CSkinFrameWindow::GetSkinClientRect(RECT* rect) {
  if (rect == nullptr) return;
  RECT client;
  GetClientRect(&client);
  *rect = BandInterior(client, m_bands);
}

void CSkinFrameWindow::Draw(Gdiplus::Graphics* graphics) {
  RECT client;
  RECT inside;
  GetClientRect(&client);
  GetSkinClientRect(&inside);
  // The bands are what lies between the client rectangle and the interior from GetSkinClientRect.
  DrawPlaceholderFrame(graphics, client, inside);
}

UINT CSkinFrameWindow::OnNormalNcHitTest(CPoint clientPoint, CRect clientRect) {
  return NormalFrameHitTest(clientPoint, clientRect, m_bands);
}

UINT CSkinFrameWindow::OnMaximizedNcHitTest(CPoint clientPoint) {
  return MaximizedFrameHitTest(clientPoint, m_bands);
}

void CSkinFrameWindow::OnSize(UINT, int cx, int cy) {
  SetSkinWindowRgn();
  // Example: with a 30-pixel caption and 4-pixel borders, a 400 by 300 size would give a 392 by
  // 266 layout at (4, 34), assuming the caption sits above the top border.
  const RECT inside = BandInterior(RECT{0, 0, cx, cy}, m_bands);
  m_layout.Move(inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top);
}

LRESULT CSkinFrameWindow::OnNcHitTest(CPoint screenPoint) {
  CPoint point = screenPoint;
  ScreenToClient(&point);
  RECT client;
  GetClientRect(&client);
  // While maximised the bands are tested without the client rectangle; a zero code from either
  // test falls back to Default.
  const UINT code = IsZoomed() ? OnMaximizedNcHitTest(point) : OnNormalNcHitTest(point, client);
  return code != 0 ? code : Default();
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
