// CWnd: binding, the shared window procedure, creation and the state helpers.
#include "ui/framework/Wnd.h"

#include <set>
#include <string>

#include "ui/framework/FrameworkInternal.h"

using namespace Ombra::Framework;

namespace {

// The procedure a window had before us, kept on the window itself so that a message still
// reaching FrameworkWndProc after we unbound (someone subclassed over us) goes on to it.
const wchar_t kSuperProperty[] = L"Ombra.Framework.SuperProc";

// Reads the predecessor procedure that BindWindow stored on the window, or NULL if none was
// stored.
WNDPROC StoredSuper(HWND window) {
  return reinterpret_cast<WNDPROC>(GetPropW(window, kSuperProperty));
}

// Failing creation messages must say so, the rest answer 0, when a handler threw.
LRESULT ResultAfterException(UINT message) {
  // FALSE from WM_NCCREATE and -1 from WM_CREATE make CreateWindowEx fail, so a window whose
  // creation handler threw is not left half built.
  if (message == WM_NCCREATE) return FALSE;
  if (message == WM_CREATE) return -1;
  return 0;
}

}  // namespace

namespace Ombra {
namespace Framework {

bool BindWindow(CWnd* object, HWND window) {
  OMBRA_ASSERT_WINDOW_THREAD(window);
  // A refused registration returns before anything on the object or the window has changed.
  if (!InsertPermanent(window, object)) return false;
  object->m_hWnd = window;
  try {
    // m_hWnd is set before this hook, so an override can already use the handle.
    object->PreSubclassWindow();
  } catch (...) {
    // Binding goes on: the window is alive and must reach its object.
  }
  WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  WNDPROC super = current;
  // The procedure is already ours when an earlier binding could not restore it because another
  // subclass sat on top. Taking current as the predecessor would make DefWindowProc call
  // FrameworkWndProc again, so the stored property is used instead.
  if (current == FrameworkWndProc) {
    super = StoredSuper(window);  // bound before, unbound under someone's subclass
  } else {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameworkWndProc));
    SetPropW(window, kSuperProperty, reinterpret_cast<HANDLE>(super));
  }
  // DefWindowProc forwards through this per-object copy.
  CWndAccess::SuperProc(object) = super;
  return true;
}

void UnbindWindow(CWnd* object) {
  HWND window = object->m_hWnd;
  if (window == nullptr) return;
  // The procedure is restored only if this object is the registered one and FrameworkWndProc is
  // still installed. Under a foreign subclass the property stays, so FrameworkWndProc can still
  // pass later messages on through StoredSuper.
  if (LookupPermanent(window) == object) {
    WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (current == FrameworkWndProc) {
      SetWindowLongPtrW(window, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(CWndAccess::SuperProc(object)));
      RemovePropW(window, kSuperProperty);
    }
    RemovePermanent(window, object);
  }
  // Both fields are cleared in every case, including for a temporary wrapper that was never
  // registered.
  object->m_hWnd = nullptr;
  CWndAccess::SuperProc(object) = nullptr;
}

LRESULT CALLBACK FrameworkWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = LookupPermanent(window);
  // An unbound window still reaching us is forwarded to its stored predecessor, or to
  // DefWindowProcW. WM_NCDESTROY is the last message, so the property is dropped there.
  if (object == nullptr) {
    WNDPROC super = StoredSuper(window);
    if (message == WM_NCDESTROY) RemovePropW(window, kSuperProperty);
    return super != nullptr ? CallWindowProcW(super, window, message, wParam, lParam)
                            : DefWindowProcW(window, message, wParam, lParam);
  }
  ThreadState& state = CurrentThreadState();
  // Each message pushes a frame onto a per-thread chain through outer/innermost. GetCurrentMessage
  // and Default reach the message through FindFrame. The depth counts how many framework messages
  // are nested on this thread.
  MessageFrame frame{};
  frame.message.hwnd = window;
  frame.message.message = message;
  frame.message.wParam = wParam;
  frame.message.lParam = lParam;
  frame.outer = state.innermost;
  state.innermost = &frame;
  ++state.depth;

  LRESULT result = 0;
  // Exceptions are stopped here so they never unwind through the system's message dispatch.
  try {
    result = object->WindowProc(message, wParam, lParam);
  } catch (...) {
    result = ResultAfterException(message);
  }
  // The object may be gone now (a handler deleted it): look it up again.
  try {
    // Control sites are found by handle, not by object, because the object may no longer exist
    // after the handlers ran.
    if (message == WM_DESTROY) DestroyControlSitesOf(window);
  } catch (...) {
  }
  if (message == WM_NCDESTROY) {
    // Unbinding at WM_NCDESTROY restores the predecessor procedure. The property is removed even
    // when a foreign subclass kept unbinding from restoring it.
    if (CWnd* still = LookupPermanent(window)) UnbindWindow(still);
    RemovePropW(window, kSuperProperty);
  }

  // The frame is popped on every path, since the exceptions were caught above.
  state.innermost = frame.outer;
  // With three nested messages the depth goes 1, 2, 3 and back down. Only the final return to 0
  // runs the two cleanup calls.
  if (--state.depth == 0) {
    DeleteTemporaries(false);
    ReleaseDeferredControls();
  }
  return result;
}

}  // namespace Framework
}  // namespace Ombra

// ---------------------------------------------------------------- object and handle map

CWnd::CWnd() : m_hWnd(nullptr), m_superProc(nullptr), m_controlSite(nullptr) {}

CWnd::~CWnd() {
  // The hosted control goes first; it may take the window with it, which clears m_hWnd.
  if (m_controlSite != nullptr) DestroyControlSite(this);
  // Only a window registered to this object is destroyed. A temporary wrapper names a window it
  // does not own and leaves it alone.
  if (m_hWnd != nullptr && LookupPermanent(m_hWnd) == this) {
    // Handlers now run as CWnd's own: the derived parts of the object are gone.
    ::DestroyWindow(m_hWnd);
    // Still bound when the window belongs to another thread: never leave it calling us.
    if (m_hWnd != nullptr) UnbindWindow(this);
  }
  m_hWnd = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND window) { return LookupPermanent(window); }

CWnd* CWnd::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  // The registered object wins. Otherwise this thread's wrapper for the handle is reused, and only
  // then is a new one made and recorded with the current depth.
  if (CWnd* object = LookupPermanent(window)) return object;
  ThreadState& state = CurrentThreadState();
  auto found = state.tempWindows.find(window);
  if (found != state.tempWindows.end()) return found->second.window;
  CWnd* wrapper = new CWnd;
  wrapper->m_hWnd = window;
  state.tempWindows.emplace(window, TempWindow{wrapper, state.depth});
  return wrapper;
}

// Runs the same cleanup as the outermost message return, but passes true instead of false.
void CWnd::DeleteTempMap() { DeleteTemporaries(true); }

// ---------------------------------------------------------------- creation

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menuOrId, LPVOID param) {
  // An object holds at most one window, so a second CreateEx on it fails.
  if (m_hWnd != nullptr) return FALSE;
  CREATESTRUCTW cs{};
  cs.dwExStyle = exStyle;
  // With no class name, a framework class with double clicks and the arrow cursor is registered on
  // demand. A failed registration yields NULL, which stops creation at the check below.
  cs.lpszClass = className != nullptr
                     ? className
                     : RegisterWindowClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  cs.lpszName = windowName;
  cs.style = style;
  cs.x = x;
  cs.y = y;
  cs.cx = cx;
  cs.cy = cy;
  cs.hwndParent = parent;
  cs.hMenu = menuOrId;
  cs.hInstance = FrameworkInstance();
  cs.lpCreateParams = param;
  // PreCreateWindow may edit any field of cs, and everything after it uses the edited values.
  // FALSE aborts before a window exists.
  if (cs.lpszClass == nullptr || !PreCreateWindow(cs)) return FALSE;

  HWND window;
  {
    // The hook lives only for the CreateWindowExW call. Afterwards m_hWnd equal to window shows it
    // was bound during creation.
    CreationHook hook(this, cs.lpszClass, cs.hwndParent);
    window = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx,
                             cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  }
  if (window == nullptr) {
    // A refused WM_NCCREATE/WM_CREATE destroyed the window, which unbound us.
    if (m_hWnd != nullptr) UnbindWindow(this);
    return FALSE;
  }
  // Not seen by the hook (never expected): bind now, late but bound, or take it back.
  if (m_hWnd != window && !SubclassWindow(window)) {
    ::DestroyWindow(window);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
  // The rectangle becomes position and size: (10,20,110,70) gives x 10, y 20, cx 100, cy 50. The
  // id travels in the hMenu slot, as a child window's id does.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
  // WS_CHILD is always added, so the window is a child of parent.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  OMBRA_ASSERT_WINDOW_THREAD(m_hWnd);
  // Destroying the control site may destroy the window and clear m_hWnd, which is checked next.
  if (m_controlSite != nullptr) DestroyControlSite(this);
  if (m_hWnd == nullptr) return TRUE;  // the control took its window with it
  // A bound window unbinds this object at WM_NCDESTROY; a wrapper's stays named.
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND window) {
  // Fails for an object that already holds a window and for a handle that is not a window.
  if (m_hWnd != nullptr || !::IsWindow(window)) return FALSE;
  return BindWindow(this, window) ? TRUE : FALSE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr || parent->m_hWnd == nullptr) return FALSE;
  HWND item = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return item != nullptr ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  HWND window = m_hWnd;
  OMBRA_ASSERT_WINDOW_THREAD(window);
  // Returns NULL for a temporary wrapper or an unregistered object, leaving the window untouched.
  if (window == nullptr || LookupPermanent(window) != this) return nullptr;
  UnbindWindow(this);
  return window;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }
void CWnd::PreSubclassWindow() {}

// ---------------------------------------------------------------- messages

const MSG* CWnd::GetCurrentMessage() const {
  OMBRA_ASSERT_WINDOW_THREAD(m_hWnd);
  // Returns NULL when FindFrame finds no frame for this window on the thread's message chain.
  MessageFrame* frame = m_hWnd != nullptr ? FindFrame(m_hWnd) : nullptr;
  return frame != nullptr ? &frame->message : nullptr;
}

LRESULT CWnd::Default() {
  OMBRA_ASSERT_WINDOW_THREAD(m_hWnd);
  MessageFrame* frame = m_hWnd != nullptr ? FindFrame(m_hWnd) : nullptr;
  if (frame == nullptr) return 0;
  // Passes the message held in the frame to the predecessor. The result and a flag are recorded in
  // that frame.
  LRESULT result =
      DefWindowProc(frame->message.message, frame->message.wParam, frame->message.lParam);
  frame->defaultResult = result;
  frame->defaultCalled = true;
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd == nullptr) return 0;
  // A temporary wrapper has no stored predecessor and goes straight to DefWindowProcW.
  if (m_superProc != nullptr) return CallWindowProcW(m_superProc, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // OnWndMsg gets the message first. TRUE means it was handled and its result is returned;
  // otherwise the predecessor or DefWindowProcW answers.
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    // For WM_COMMAND the notification code is the high word of wParam. A reflected command answers
    // 0, while OnReflectNotify sets its own result.
    if (OnReflectCommand(HIWORD(wParam))) {
      *result = 0;
      return TRUE;
    }
  } else if (message == WM_NOTIFY) {
    return OnReflectNotify(reinterpret_cast<NMHDR*>(lParam), result);
  }
  return FALSE;
}

BOOL CWnd::OnReflectCommand(UINT) { return FALSE; }
BOOL CWnd::OnReflectNotify(NMHDR*, LRESULT*) { return FALSE; }
BOOL CWnd::OnControlEvent(UINT, DISPID, DISPPARAMS*) { return FALSE; }

// ---------------------------------------------------------------- state helpers

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const {
  return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}

namespace {
BOOL ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, index));
  // Bits are cleared before being set, so a bit in both masks ends up set. For example, 0x50000000
  // with remove 0x10000000 and add 0x00800000 gives 0x40800000.
  DWORD changed = (style & ~remove) | add;
  // An unchanged value returns FALSE without writing it or calling SetWindowPos.
  if (changed == style) return FALSE;
  SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(changed));
  // The added SWP flags keep position, size, z-order and activation. Only the caller's flags, such
  // as a frame change, take effect.
  if (flags != 0) {
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ClientToScreen(LPRECT rect) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(LPRECT rect) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}
// Width and height become a rectangle for the site: (5,5,100,40) gives (5,5,105,45).
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
  // A hosted control is told first; it may move its window itself.
  if (m_controlSite != nullptr) MoveControlSite(this, CRect(x, y, x + cx, y + cy));
  ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
}
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // A NULL insertAfter passes a null handle, which is HWND_TOP.
  return ::SetWindowPos(m_hWnd, insertAfter != nullptr ? insertAfter->m_hWnd : nullptr, x, y, cx,
                        cy, flags);
}
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
int CWnd::SetWindowRgn(HRGN region, BOOL redraw) { return ::SetWindowRgn(m_hWnd, region, redraw); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLengthW(m_hWnd);
  // One extra slot holds the terminator. The buffer is then cut to the count actually copied, so a
  // failure or an empty title gives an empty string.
  std::wstring buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
  int copied = ::GetWindowTextW(m_hWnd, &buffer[0], static_cast<int>(buffer.size()));
  buffer.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  text = CString(std::move(buffer));
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// These lookups return FromHandle results, which may be temporary wrappers rather than registered
// objects.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
// Returns the window that held the capture before, wrapped through FromHandle.
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
HDC CWnd::GetDC() { return ::GetDC(m_hWnd); }
int CWnd::ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }

// The handle is copied at construction, and EndPaint runs only if BeginPaint gave a DC.
CPaintDC::CPaintDC(CWnd* window) : m_hDC(nullptr), m_ps{}, m_window(window->m_hWnd) {
  m_hDC = ::BeginPaint(m_window, &m_ps);
}
CPaintDC::~CPaintDC() {
  if (m_hDC != nullptr) ::EndPaint(m_window, &m_ps);
}

// The DC is released with the same handle it was taken from, and only if GetDC succeeded.
CClientDC::CClientDC(CWnd* window) : m_hDC(nullptr), m_window(window->m_hWnd) {
  m_hDC = ::GetDC(m_window);
}
CClientDC::~CClientDC() {
  if (m_hDC != nullptr) ::ReleaseDC(m_window, m_hDC);
}

// ---------------------------------------------------------------- module helpers

namespace {
HINSTANCE g_resourceModule = nullptr;

SRWLOCK g_classLock = SRWLOCK_INIT;
std::set<std::wstring>* g_classNames = nullptr;  // Protected by g_classLock; never freed.
}  // namespace

HINSTANCE GetResourceModule() {
  // With no module set, resources come from the executable's module.
  return g_resourceModule != nullptr ? g_resourceModule : GetModuleHandleW(nullptr);
}

void SetResourceModule(HINSTANCE module) { g_resourceModule = module; }

LPCWSTR RegisterWindowClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  wchar_t name[128];
  // The name encodes all four arguments, so each combination registers one class and later calls
  // reuse it. The same style, cursor, brush and icon always give the same name.
  wsprintfW(name, L"OmbraFw:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
            static_cast<void*>(background), static_cast<void*>(icon));
  AcquireSRWLockExclusive(&g_classLock);
  // The set is created lazily under the lock. Its strings give the returned names storage that
  // stays valid.
  if (g_classNames == nullptr) g_classNames = new std::set<std::wstring>;
  LPCWSTR result = nullptr;
  auto found = g_classNames->find(name);
  if (found != g_classNames->end()) {
    result = found->c_str();
  } else {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = ::DefWindowProcW;  // every window of the class is bound at creation
    wc.hInstance = FrameworkInstance();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    // GetLastError is read only after RegisterClassExW failed. A class already registered under
    // this name counts as success. Other failures return NULL and cache nothing, so a later call
    // tries again.
    if (RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
      result = g_classNames->insert(name).first->c_str();
    }
  }
  ReleaseSRWLockExclusive(&g_classLock);
  return result;
}
