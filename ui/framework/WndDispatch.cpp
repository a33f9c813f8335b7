// CWnd's message dispatch: reflection of control notifications to the child's object, then
// the virtual On... handlers, whose defaults give the message its original handling.
#include "ui/framework/FrameworkInternal.h"
#include "ui/framework/Wnd.h"

using namespace Ombra::Framework;

namespace {

// WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC: a control asking its parent for colours.
bool IsCtlColor(UINT message) {
  return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The child control a notification comes from, or NULL when it is not a child's.
HWND NotifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  // Each case reads the child from where that message carries it. Owner-drawn menu items have no
  // child window, so ODT_MENU gives NULL and the parent handles them alone.
  switch (message) {
    case WM_COMMAND:
      return reinterpret_cast<HWND>(lParam);  // NULL for menus and accelerators
    case WM_NOTIFY:
      // A WM_NOTIFY with lParam 0 names no sender, so it is not reflected.
      return lParam != 0 ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      return item != nullptr && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // WM_MEASUREITEM carries no window handle, only the control id, so the child is found among
      // the parent's dialog items by CtlID.
      return item != nullptr && item->CtlType != ODT_MENU
                 ? GetDlgItem(parent, static_cast<int>(item->CtlID))
                 : nullptr;
    }
    default:
      // WM_CTLCOLOR* messages carry the control in lParam; no other message here names a child.
      return IsCtlColor(message) ? reinterpret_cast<HWND>(lParam) : nullptr;
  }
}

// Runs a handler whose own result is void: the message's result is what Default() gave
// inside it, or 0 when it did not call Default().
template <typename Handler>
LRESULT VoidResult(HWND window, Handler handler) {
  // FindFrame gives this thread's record of the window's current message. Clearing defaultCalled
  // first means only a Default() made inside this handler sets the result: an overridden OnPaint
  // that never calls the base yields 0, while the base OnPaint yields Default()'s value.
  MessageFrame* frame = FindFrame(window);
  if (frame != nullptr) frame->defaultCalled = false;
  handler();
  // Without a frame the result is 0 whatever the handler did.
  return frame != nullptr && frame->defaultCalled ? frame->defaultResult : 0;
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The child's own object sees its notification first.
  if (HWND child = NotifyingChild(m_hWnd, message, wParam, lParam)) {
    // A notification that names this window itself is not reflected back into it.
    if (child != m_hWnd) {
      CWnd* object = FromHandlePermanent(child);
      // Only a bound child object is asked, because FromHandlePermanent gives NULL for foreign
      // windows. When it returns TRUE it has set *result, and the parent's own handlers are
      // skipped.
      if (object != nullptr && object->OnChildNotify(message, wParam, lParam, result)) return TRUE;
    }
  }

  const HWND self = m_hWnd;
  // Unpacked from lParam for every message, but only the mouse, hit-test, wheel and context-menu
  // cases use it.
  const CPoint point(lParam);
  switch (message) {
    // A FALSE result makes window creation fail.
    case WM_NCCREATE:
      *result = OnNcCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
      return TRUE;
    case WM_CREATE:
      *result = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
      return TRUE;
    case WM_DESTROY:
      *result = VoidResult(self, [&] { OnDestroy(); });
      return TRUE;
    case WM_NCDESTROY:
      *result = VoidResult(self, [&] { OnNcDestroy(); });
      return TRUE;
    case WM_SIZE:
      *result = VoidResult(
          self, [&] { OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); });
      return TRUE;
    case WM_PAINT:
      *result = VoidResult(self, [&] { OnPaint(); });
      return TRUE;
    case WM_ERASEBKGND:
      *result = OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
      return TRUE;
    case WM_NCCALCSIZE:
      *result =
          OnNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
      return TRUE;
    case WM_NCHITTEST:
      *result = OnNcHitTest(point);
      return TRUE;
    case WM_NCACTIVATE:
      *result = OnNcActivate(static_cast<BOOL>(wParam));
      return TRUE;
    case WM_GETMINMAXINFO:
      *result = VoidResult(self, [&] { OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); });
      return TRUE;
    case WM_ENABLE:
      *result = VoidResult(self, [&] { OnEnable(static_cast<BOOL>(wParam)); });
      return TRUE;
    case WM_SETCURSOR:
      *result =
          OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_MOUSEMOVE:
      *result = VoidResult(self, [&] { OnMouseMove(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_LBUTTONDOWN:
      *result = VoidResult(self, [&] { OnLButtonDown(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_LBUTTONUP:
      *result = VoidResult(self, [&] { OnLButtonUp(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_LBUTTONDBLCLK:
      *result = VoidResult(self, [&] { OnLButtonDblClk(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_RBUTTONDOWN:
      *result = VoidResult(self, [&] { OnRButtonDown(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_RBUTTONUP:
      *result = VoidResult(self, [&] { OnRButtonUp(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_MBUTTONDOWN:
      *result = VoidResult(self, [&] { OnMButtonDown(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_MBUTTONUP:
      *result = VoidResult(self, [&] { OnMButtonUp(static_cast<UINT>(wParam), point); });
      return TRUE;
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), point);
      return TRUE;
    case WM_CONTEXTMENU:
      *result = VoidResult(
          self, [&] { OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), point); });
      return TRUE;
    case WM_MOUSEHOVER:
      *result = OnMouseHover(wParam, lParam);
      return TRUE;
    case WM_MOUSELEAVE:
      *result = OnMouseLeave(wParam, lParam);
      return TRUE;
    case WM_KEYDOWN:
      *result = VoidResult(
          self, [&] { OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); });
      return TRUE;
    case WM_CHAR:
      *result = VoidResult(
          self, [&] { OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); });
      return TRUE;
    case WM_COMMAND:
      // OnCommand only sees what the child's OnChildNotify declined. Handled gives result 0, and
      // FALSE lets WindowProc pass the message to DefWindowProc.
      if (OnCommand(wParam, lParam)) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      // OnNotify writes *result itself when it handles the message.
      return OnNotify(wParam, lParam, result);
    case WM_DRAWITEM:
      *result = VoidResult(self, [&] {
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      });
      return TRUE;
    case WM_MEASUREITEM:
      *result = VoidResult(self, [&] {
        OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      });
      return TRUE;
    default:
      // Unlisted messages are reported unhandled, so WindowProc gives them their original
      // handling.
      if (!IsCtlColor(message)) return FALSE;
      *result = reinterpret_cast<LRESULT>(OnCtlColor(
          reinterpret_cast<HDC>(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), message));
      return TRUE;
  }
}

// Each default passes on Default()'s result, the original procedure's answer, cast to the
// handler's type. For OnCreate, -1 survives the int cast.
BOOL CWnd::OnNcCreate(LPCREATESTRUCTW) { return static_cast<BOOL>(Default()); }
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
LRESULT CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { return Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
LRESULT CWnd::OnMouseHover(WPARAM, LPARAM) { return Default(); }
LRESULT CWnd::OnMouseLeave(WPARAM, LPARAM) { return Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
// These two return FALSE instead of calling Default(). The message then reaches DefWindowProc
// through WindowProc's not-handled path, which is the same original handling.
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) { Default(); }
void CWnd::OnMeasureItem(int, MEASUREITEMSTRUCT*) { Default(); }
HBRUSH CWnd::OnCtlColor(HDC, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
