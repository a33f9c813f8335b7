/*
 * Shows a plain-text popup near the cursor when the mouse rests over a registered area of a
 * window. The owner adds tools with AddTool and passes its mouse messages to RelayEvent, which
 * uses FindTool to find the tool under the cursor, marks it pending and starts the show timer.
 * OnWndMsg sends that timer to Show, which sizes and places the window and may start the hide
 * timer; the hide timer, clicks and leaving call Pop. Three fields hold the state: m_pending,
 * m_shown and m_shownText, which OnPaint draws. Create must run first, because RelayEvent does
 * nothing without a window.
 */
#include "ui/listview/SuperTooltip.h"

namespace Ombra {
namespace Client {
namespace UI {

namespace {

const UINT_PTR kShowTimer = 1;
const UINT_PTR kHideTimer = 2;
const int kMargin = 4;         // pixels around the text
const int kCursorOffset = 20;  // pixels below the cursor
const COLORREF kBackground = RGB(255, 255, 225);
const COLORREF kTextColour = RGB(0, 0, 0);

}  // namespace

CXSuperTooltip::CXSuperTooltip() = default;

CXSuperTooltip::~CXSuperTooltip() { DestroyWindow(); }

BOOL CXSuperTooltip::Create(CWnd* parent, BOOL) {
  // The owner is parent's top-level window, so the popup stays above it in z-order and is hidden
  // when that window is minimized.
  HWND owner = parent != nullptr ? GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
  LPCWSTR windowClass = RegisterWindowClass(CS_SAVEBITS, LoadCursor(nullptr, IDC_ARROW));
  if (windowClass == nullptr) return FALSE;
  // The window starts at zero size and stays hidden until Show sizes it; WS_EX_NOACTIVATE keeps it
  // from taking focus.
  return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, windowClass, L"",
                  WS_POPUP | WS_BORDER, 0, 0, 0, 0, owner, nullptr);
}

void CXSuperTooltip::SetDefaultSizes(BOOL) {}

void CXSuperTooltip::SetCallbackHyperlink(HWND window, UINT message, LPARAM param) {
  m_callbackWindow = window;
  m_callbackMessage = message;
  m_callbackParam = param;
}

void CXSuperTooltip::SetDelayTime(DWORD kind, int milliseconds) {
  // Only kinds 0 to 3 are stored, and negative delays become 0. A kDelayAutoPop of 0 makes Show
  // leave the tip up until Pop.
  if (kind < 4) m_delays[kind] = milliseconds < 0 ? 0 : milliseconds;
}

int CXSuperTooltip::GetDelayTime(DWORD kind) const { return kind < 4 ? m_delays[kind] : 0; }

void CXSuperTooltip::AddTool(HWND window, const wchar_t* text, const RECT* rect) {
  // When rect is null, rect stays all zeros, so a second whole-client tool of the same window
  // matches the first and only replaces its text.
  Tool tool = {window, {0, 0, 0, 0}, rect == nullptr, text != nullptr ? text : L""};
  if (rect != nullptr) tool.rect = *rect;
  for (Tool& existing : m_tools) {
    if (existing.window == window && existing.wholeClient == tool.wholeClient &&
        EqualRect(&existing.rect, &tool.rect)) {
      existing.text = tool.text;
      return;
    }
  }
  m_tools.push_back(tool);
}

void CXSuperTooltip::RemoveAllTools() {
  Pop();
  m_tools.clear();
}

int CXSuperTooltip::FindTool(HWND window, POINT screenPoint) const {
  POINT client = screenPoint;
  // This fails, and no tool is found, when the point cannot be mapped into the window's client
  // coordinates.
  if (!::ScreenToClient(window, &client)) return -1;
  if (!m_ignoreEnabled && !::IsWindowEnabled(window)) return -1;
  for (size_t i = 0; i < m_tools.size(); ++i) {
    const Tool& tool = m_tools[i];
    if (tool.window != window) continue;
    RECT area = tool.rect;
    // Whole-client tools read the client rectangle at lookup time, so they follow resizes. The
    // first tool that matches in insertion order wins where tools overlap.
    if (tool.wholeClient) ::GetClientRect(window, &area);
    if (PtInRect(&area, client)) return static_cast<int>(i);
  }
  return -1;
}

void CXSuperTooltip::RelayEvent(const MSG* message) {
  if (message == nullptr || m_hWnd == nullptr) return;
  switch (message->message) {
    case WM_MOUSEMOVE: {
      const int tool = FindTool(message->hwnd, message->pt);
      // Moving within the same tool, whether it is shown or still waiting, leaves the tip and its
      // timer untouched; any other move hides the tip and restarts the wait.
      if (tool == m_shown || tool == m_pending) return;
      Pop();
      if (tool < 0) return;
      m_pending = tool;
      ::SetTimer(m_hWnd, kShowTimer, static_cast<UINT>(m_delays[kDelayInitial]), nullptr);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSELEAVE:
      Pop();
      break;
    default:
      break;
  }
}

// The fields are cleared before the window check, so Pop also works before Create and from
// RemoveAllTools.
void CXSuperTooltip::Pop() {
  m_pending = -1;
  m_shown = -1;
  m_shownText.clear();
  if (m_hWnd == nullptr) return;
  ::KillTimer(m_hWnd, kShowTimer);
  ::KillTimer(m_hWnd, kHideTimer);
  ShowWindow(SW_HIDE);
}

void CXSuperTooltip::Show() {
  ::KillTimer(m_hWnd, kShowTimer);
  if (m_pending < 0 || static_cast<size_t>(m_pending) >= m_tools.size()) return;
  m_shown = m_pending;
  m_pending = -1;
  m_shownText = m_tools[static_cast<size_t>(m_shown)].text;
  // A tool with empty text counts as shown, so moves within it do not restart the timer, but the
  // window stays hidden.
  if (m_shownText.empty()) return;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT text = {0, 0, 0, 0};
  // DT_CALCRECT on a zero rectangle sets right and bottom to the text's width and height. The same
  // font as OnPaint is used, so the size matches what gets drawn.
  DrawTextW(dc, m_shownText.c_str(), -1, &text, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, cursor.x, cursor.y + kCursorOffset,
                 text.right + 2 * kMargin + 2, text.bottom + 2 * kMargin + 2,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (m_delays[kDelayAutoPop] > 0) {
    ::SetTimer(m_hWnd, kHideTimer, static_cast<UINT>(m_delays[kDelayAutoPop]), nullptr);
  }
}

void CXSuperTooltip::OnPaint() {
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  HBRUSH brush = CreateSolidBrush(kBackground);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTextColour);
  InflateRect(&client, -kMargin, -kMargin);
  DrawTextW(dc, m_shownText.c_str(), -1, &client, DT_NOPREFIX);
  SelectObject(dc, old);
}

BOOL CXSuperTooltip::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Show kills the show timer and Pop kills both timers, so each timer fires at most once per
  // wait.
  if (message == WM_TIMER && (wParam == kShowTimer || wParam == kHideTimer)) {
    if (wParam == kShowTimer) {
      Show();
    } else {
      Pop();
    }
    *result = 0;
    return TRUE;
  }
  if (message == WM_MOUSEACTIVATE) {
    *result = MA_NOACTIVATE;
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
