// CWnd: a C++ object bound to one window handle, the base of every window class of the UI
// library. The framework keeps one process-wide map from handle to object (one module,
// UiFramework.dll, for Skinwork.dll and every host), routes each message of a bound window
// through WindowProc to virtual On... handlers, reflects control notifications to the child's
// own object first, and unbinds the object when its window is destroyed, whoever destroys it.
// Objects, windows and handlers belong to the thread that made the window; nothing is locked
// except the handle map itself. No exception leaves a window procedure of the framework.
//
// Lifetime: the object is owned by its creator (a member, new/delete); the window by the
// object. Destroying a bound object destroys its window first (handlers then run as CWnd's
// own, the derived parts being gone already). A window destroyed behind the object's back
// (DestroyWindow, its parent's destruction) unbinds the object at WM_NCDESTROY: m_hWnd
// becomes NULL and the object stays usable for a new window.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "ui/framework/FrameworkApi.h"
#include "ui/framework/FrameworkString.h"
#include "ui/framework/Geometry.h"

// <windowsx.h> makes SubclassWindow a macro; CWnd has a member of that name.
#ifdef SubclassWindow
#undef SubclassWindow
#endif

class CControlSite;

class OMBRA_FRAMEWORK_API CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The bound window, NULL when none. Read freely; only the framework writes it.
  HWND m_hWnd;

  // Not for a NULL object: test the pointer first.
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // ---- handle map ----
  // The permanent object of a window, or else a temporary wrapper (no handlers; freed when
  // the outermost window message of this thread returns, or by DeleteTempMap). NULL for NULL.
  static CWnd* FromHandle(HWND window);
  // The permanent object only (a bound window), or NULL.
  static CWnd* FromHandlePermanent(HWND window);
  // Frees this thread's temporary wrappers (window and image-list) now.
  static void DeleteTempMap();

  // ---- creation ----
  // Creates the window with this object bound from its first message on (WM_NCCREATE),
  // system classes ("Static", "Button", ...) included: a CBT hook binds the window before it
  // is initialised. PreCreateWindow may change the CREATESTRUCT (return FALSE to refuse) and
  // PreSubclassWindow runs once the handle is bound. className NULL: the framework's plain
  // class (CS_DBLCLKS, arrow cursor, no brush). hInstance is the framework module unless
  // PreCreateWindow sets another (classes from RegisterWindowClass live in the framework).
  // Returns FALSE when the object is bound already or creation failed (m_hWnd then NULL).
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                int cx, int cy, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, LPVOID param = nullptr);
  // A child window (WS_CHILD is added) with id as control id.
  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
              UINT id);
  // Destroys the bound window; returns FALSE when there is none. The object is unbound.
  BOOL DestroyWindow();

  // Binds an existing window: PreSubclassWindow, then the window procedure is replaced and
  // the old one becomes what Default() and DefWindowProc call. FALSE when the object is
  // bound already, the handle is not a window or another object holds it.
  BOOL SubclassWindow(HWND window);
  // Binds the dialog item with the id of parent (DDX_Control uses this).
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  // Unbinds and puts the old window procedure back (when no one subclassed it after us).
  HWND UnsubclassWindow();

  // ---- messages ----
  // The message being handled on this thread for this window, as received.
  const MSG* GetCurrentMessage() const;
  // The original (pre-subclass) handling of the current message; 0 outside a message of
  // this window.
  LRESULT Default();
  // The original window procedure of the window (a system class's, the dialog manager's for
  // dialogs), else ::DefWindowProcW.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Every message of the window: OnWndMsg, and DefWindowProc when it did not handle it.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Dispatches the messages below (and reflection); TRUE with *result when handled.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual void PreSubclassWindow();

  // A reflected message from this window's parent (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
  // WM_MEASUREITEM, WM_CTLCOLOR*), as the parent got it. TRUE with *result: the parent does
  // no more. The default calls OnReflectCommand / OnReflectNotify for the first two.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnReflectCommand(UINT notifyCode);
  virtual BOOL OnReflectNotify(NMHDR* header, LRESULT* result);

  // ---- ActiveX control container (EnableControlContainer first) ----
  // Creates the control of the class as a child of parent, in-place active over rect, with
  // no persisted state, and binds this object to the control's window. Events of the control
  // go to the parent's OnControlEvent with id. FALSE and no site when anything failed.
  BOOL CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect,
                     CWnd* parent, UINT id);
  // The site of a control made by CreateControl, else NULL.
  CControlSite* GetControlSite() const { return m_controlSite; }
  // The control's IUnknown, borrowed (no AddRef), or NULL.
  IUnknown* GetControlUnknown() const;
  // Calls the control's IDispatch. args in call order (first argument first); result may be
  // NULL. Every failure is the result (E_NOINTERFACE without a control, the control's own
  // error, DISP_E_EXCEPTION ...); nothing is thrown.
  HRESULT InvokeHelper(DISPID id, WORD flags, VARIANT* result, UINT argCount, VARIANT* args);
  HRESULT GetProperty(DISPID id, VARIANT* value);
  HRESULT SetProperty(DISPID id, const VARIANT& value);
  // An event of a child control made with CreateControl(..., this, controlId). TRUE when
  // handled. Arguments arrive as the control passed them (reverse order, by-reference
  // VARIANTs for out-parameters).
  virtual BOOL OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params);

  // ---- window state helpers (act on m_hWnd) ----
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Remove, then add; with flags not 0 also SetWindowPos(flags | SWP_NOSIZE | SWP_NOMOVE |
  // SWP_NOZORDER | SWP_NOACTIVATE). TRUE when the style changed.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsZoomed() const;
  BOOL IsIconic() const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void ValidateRect(LPCRECT rect);
  void UpdateWindow();
  int SetWindowRgn(HRGN region, BOOL redraw);
  void SetWindowText(LPCWSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  int GetDlgCtrlID() const;
  CWnd* GetDlgItem(int id) const;
  CWnd* GetParent() const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Capture and focus: the previous holder's object (temporary when foreign), or NULL.
  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetFocus();
  static CWnd* GetFocus();
  // A DC of the client area; give it back with ReleaseDC.
  HDC GetDC();
  int ReleaseDC(HDC dc);

 protected:
  // Handlers of the dispatched messages. Each default calls Default(), so a handler that does
  // not want the original handling simply does not call the base. For void handlers the
  // message result is what Default() returned when it was called, else 0.
  virtual BOOL OnNcCreate(LPCREATESTRUCTW cs);
  virtual int OnCreate(LPCREATESTRUCTW cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(HDC dc);
  virtual LRESULT OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  virtual LRESULT OnNcHitTest(CPoint screenPoint);
  virtual BOOL OnNcActivate(BOOL active);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  virtual void OnEnable(BOOL enable);
  virtual BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnRButtonDown(UINT flags, CPoint point);
  virtual void OnRButtonUp(UINT flags, CPoint point);
  virtual void OnMButtonDown(UINT flags, CPoint point);
  virtual void OnMButtonUp(UINT flags, CPoint point);
  // Screen coordinates, as the message carries them.
  virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  virtual void OnContextMenu(CWnd* window, CPoint point);
  virtual LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  virtual void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
  virtual void OnChar(UINT character, UINT repeatCount, UINT flags);
  // Notifications not taken by the child's OnChildNotify. FALSE: not handled (the default
  // handling follows).
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
  virtual void OnMeasureItem(int id, MEASUREITEMSTRUCT* item);
  virtual HBRUSH OnCtlColor(HDC dc, CWnd* window, UINT message);

 private:
  friend struct CWndAccess;
  WNDPROC m_superProc;          // the window procedure before ours, NULL when not bound
  CControlSite* m_controlSite;  // owned; set by CreateControl
};

// Paints the client area of a window between BeginPaint and EndPaint (one per WM_PAINT).
class OMBRA_FRAMEWORK_API CPaintDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;
  operator HDC() const { return m_hDC; }
  HDC m_hDC;
  PAINTSTRUCT m_ps;

 private:
  HWND m_window;
};

// A DC of a window's client area, released when it goes.
class OMBRA_FRAMEWORK_API CClientDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC();
  CClientDC(const CClientDC&) = delete;
  CClientDC& operator=(const CClientDC&) = delete;
  operator HDC() const { return m_hDC; }
  HDC m_hDC;

 private:
  HWND m_window;
};

// ---- module-wide helpers ----
// The framework DLL's own instance: the module its classes are registered with.
OMBRA_FRAMEWORK_API HINSTANCE FrameworkInstance();
// Where dialog templates are looked up (CDialog::Create); the EXE until set.
OMBRA_FRAMEWORK_API HINSTANCE GetResourceModule();
OMBRA_FRAMEWORK_API void SetResourceModule(HINSTANCE module);
// Registers (once; later calls with the same values reuse it) a window class of the
// framework's instance with these values and returns its name (valid for the process's
// life), or NULL when registration failed. NULL cursor, brush, icon mean none.
OMBRA_FRAMEWORK_API LPCWSTR RegisterWindowClass(UINT classStyle, HCURSOR cursor = nullptr,
                                                HBRUSH background = nullptr, HICON icon = nullptr);
// Lets CreateControl host ActiveX controls on this thread: initialises OLE (once per thread)
// for the in-place and event interfaces. FALSE when OLE could not be initialised.
OMBRA_FRAMEWORK_API BOOL EnableControlContainer();
