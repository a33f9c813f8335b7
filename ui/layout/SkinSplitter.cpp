/*
 * A bar window that turns a left-button drag into handler calls. A button press captures the mouse
 * and records the start coordinate along the bar's axis. Moves report the distance when
 * notifyWhenDragging is set, and release reports the final distance and ends the drag. Escape, or
 * a mouse-leave without capture, ends the drag without a final report. m_lastDelta suppresses
 * repeated reports of the same distance.
 */
#include "ui/layout/SkinSplitter.h"

#include "ui/layout/MouseTrack.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace {

constexpr int kCreateExtent = 50;  // size of a new bar until its layout places it
constexpr UINT kVirtualKeyEscape = VK_ESCAPE;

}  // namespace

CSkinSplitter::CSkinSplitter(enmSplitterOrientation orientation, bool notifyWhenDragging)
    : m_orientation(orientation),
      m_tracking(FALSE),
      m_notifyWhenDragging(notifyWhenDragging),
      m_start(0),
      m_lastDelta(0),
      m_id(0),
      m_handler(nullptr) {}

CSkinSplitter::~CSkinSplitter() = default;

BOOL CSkinSplitter::Create(CWnd* parent, UINT id) {
  m_id = id;
  // East-west arrows for side-by-side bars, north-south otherwise.
  HCURSOR cursor =
      LoadCursorW(nullptr, m_orientation == enmSplitterSideBySide ? IDC_SIZEWE : IDC_SIZENS);
  // CS_DBLCLKS makes the class receive double-click messages.
  LPCWSTR className = RegisterWindowClass(CS_DBLCLKS, cursor);
  if (className == nullptr || parent == nullptr) return FALSE;
  return CreateEx(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                  RECT{0, 0, kCreateExtent, kCreateExtent}, parent, id);
}

void CSkinSplitter::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CWnd::PreSubclassWindow();
}

int CSkinSplitter::AxisOf(CPoint screenPoint) const {
  return m_orientation == enmSplitterSideBySide ? screenPoint.x : screenPoint.y;
}

void CSkinSplitter::StartTracking(CPoint screenPoint) {
  m_tracking = TRUE;
  // Capture keeps moves coming when the pointer leaves the bar, and focus lets OnKeyDown see
  // Escape.
  SetCapture();
  SetFocus();
  m_start = AxisOf(screenPoint);
  // Reset so that the first move of any non-zero distance is reported.
  m_lastDelta = 0;
  if (m_handler) m_handler->OnDragStart(m_id);
}

void CSkinSplitter::StopTracking(CPoint screenPoint) {
  FirePositionChangedEvent(screenPoint);
  EndTracking();
}

void CSkinSplitter::EndTracking() {
  m_tracking = FALSE;
  if (HoldsCapture()) ReleaseCapture();
  if (m_handler) m_handler->OnDragEnd(m_id);
}

void CSkinSplitter::FirePositionChangedEvent(CPoint screenPoint) {
  // Example: side by side, with the drag starting at x=400 and the pointer at 412, gives
  // OnPositionChanged(id, 12, 0); a second move to 412 reports nothing.
  const int delta = AxisOf(screenPoint) - m_start;
  if (delta == m_lastDelta) return;
  m_lastDelta = delta;
  if (m_handler == nullptr) return;
  if (m_orientation == enmSplitterSideBySide) {
    m_handler->OnPositionChanged(m_id, delta, 0);
  } else {
    m_handler->OnPositionChanged(m_id, 0, delta);
  }
}

void CSkinSplitter::OnLButtonDown(UINT, CPoint point) {
  ClientToScreen(&point);
  // A second press during a drag keeps the original start.
  if (!m_tracking) StartTracking(point);
  Default();
}

void CSkinSplitter::OnMouseMove(UINT, CPoint point) {
  if (!HoldsCapture()) {
    Default();
    return;
  }
  if (!m_tracking) {
    // A move under capture without tracking arms leave reports, and the request's result becomes
    // the tracking flag.
    m_tracking = TrackMouse(m_hWnd, TME_LEAVE);
    if (!m_tracking) {
      Default();
      return;
    }
  }
  ClientToScreen(&point);
  if (m_notifyWhenDragging) FirePositionChangedEvent(point);
  Default();
}

void CSkinSplitter::OnLButtonUp(UINT, CPoint point) {
  ClientToScreen(&point);
  // Release always reports and calls OnDragEnd, whether or not a drag was tracked.
  StopTracking(point);
  Default();
}

LRESULT CSkinSplitter::OnMouseLeave(WPARAM, LPARAM) {
  // The pointer leaving a bar that holds the capture is part of the drag, not its end.
  if (!HoldsCapture()) EndTracking();
  return 0;
}

void CSkinSplitter::OnKeyDown(UINT key, UINT, UINT) {
  // Escape ends without a final report, so the last reported distance stands.
  if (key == kVirtualKeyEscape) EndTracking();
  Default();
}

void CSkinSplitter::OnPaint() {
  CPaintDC dc(this);
  PaintInto(dc.m_hDC);
}

void CSkinSplitter::PaintInto(HDC dc) {
  RECT client;
  GetClientRect(&client);
  // A brush is created and deleted on every paint.
  HBRUSH brush = CreateSolidBrush(kPlaceholderColor);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

LRESULT CSkinSplitter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    // For WM_PRINTCLIENT, wParam is the caller's DC.
    PaintInto(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CSkinSplitter::OnDestroy() {
  CWnd::OnDestroy();
  // Detached after the base handler has run.
  Detach();
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
