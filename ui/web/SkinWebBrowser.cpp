/*
 * Hosts the WebBrowser control as a child window that fills this one, and turns its dispatch
 * events into typed calls. OnCreate makes the control, OnSize keeps it the window's size, and
 * OnDestroy takes it down. Each command and query first checks IsWebBrowserControlValid and then
 * fetches IWebBrowser2 again. OnControlEvent unpacks DISPPARAMS with the helpers below, wraps each
 * cancel flag in CCancelFlag and calls the matching On* method, which hands everything to the
 * single handler.
 */
#include "ui/web/SkinWebBrowser.h"

#include <exdisp.h>
#include <exdispid.h>

#include "utility/ComPointer.h"

namespace Ombra {
namespace Client {
namespace UI {

namespace {

using Utility::CComPointer;

const DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;  // 0x54000000

// Argument i in call order; events pass them last first.
VARIANT* Argument(DISPPARAMS* params, UINT i) {
  // Arguments arrive last first, so the call-order index i maps to rgvarg[cArgs - 1 - i]. For
  // example, BeforeNavigate2 has seven arguments, and its cancel flag at i = 6 is rgvarg[0]. An
  // index past cArgs, or null params, gives null, so a short event reads as missing arguments.
  if (params == nullptr || i >= params->cArgs) return nullptr;
  return &params->rgvarg[params->cArgs - 1 - i];
}

// A VARIANT* parameter: by-reference variants point at the caller's value.
VARIANT* VariantParameter(DISPPARAMS* params, UINT i) {
  VARIANT* value = Argument(params, i);
  // Unwraps one level of VT_VARIANT|VT_BYREF so the handler reads and writes the control's own
  // variant; any other type is returned as it is.
  if (value != nullptr && value->vt == (VT_VARIANT | VT_BYREF)) return value->pvarVal;
  return value;
}

IDispatch* DispatchParameter(DISPPARAMS* params, UINT i) {
  VARIANT* value = Argument(params, i);
  if (value == nullptr) return nullptr;
  // Accepts a plain or a by-reference dispatch; any other type, or a null by-reference slot, gives
  // null.
  if (value->vt == VT_DISPATCH) return value->pdispVal;
  if (value->vt == (VT_DISPATCH | VT_BYREF) && value->ppdispVal != nullptr)
    return *value->ppdispVal;
  return nullptr;
}

IDispatch** DispatchOutParameter(DISPPARAMS* params, UINT i) {
  VARIANT* value = Argument(params, i);
  // Only a by-reference dispatch yields a slot, which the handler may fill with the browser for a
  // new window.
  return value != nullptr && value->vt == (VT_DISPATCH | VT_BYREF) ? value->ppdispVal : nullptr;
}

VARIANT_BOOL* BoolOutParameter(DISPPARAMS* params, UINT i) {
  VARIANT* value = Argument(params, i);
  // Null unless the argument is a by-reference VARIANT_BOOL, so a cancel argument of any other
  // type leaves nothing to write back.
  return value != nullptr && value->vt == (VT_BOOL | VT_BYREF) ? value->pboolVal : nullptr;
}

long LongParameter(DISPPARAMS* params, UINT i) {
  VARIANT* value = Argument(params, i);
  if (value == nullptr) return 0;
  VARIANT converted;
  VariantInit(&converted);
  // A missing argument or a failed conversion to a 32-bit integer reads as 0, so the full-screen
  // and closing flags then count as false.
  if (FAILED(VariantChangeType(&converted, value, 0, VT_I4))) return 0;
  return converted.lVal;
}

const wchar_t* TextParameter(DISPPARAMS* params, UINT i) {
  VARIANT* value = Argument(params, i);
  if (value == nullptr) return nullptr;
  if (value->vt == VT_BSTR) return value->bstrVal;
  // Text is read only from a plain or a by-reference BSTR; any other type gives null.
  if (value->vt == (VT_BSTR | VT_BYREF) && value->pbstrVal != nullptr) return *value->pbstrVal;
  return nullptr;
}

// The handler sees a BOOL; the control keeps its VARIANT_BOOL.
class CCancelFlag {
 public:
  // Copies the control's flag in as TRUE or FALSE; a null flag starts as FALSE and is never
  // written.
  explicit CCancelFlag(VARIANT_BOOL* flag)
      : m_flag(flag), m_value(flag != nullptr && *flag != VARIANT_FALSE) {}
  ~CCancelFlag() {
    // Runs when the case block ends, after the On* call, so a cancel that the handler set through
    // Get() reaches the control's VARIANT_BOOL.
    if (m_flag != nullptr) *m_flag = m_value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  CCancelFlag(const CCancelFlag&) = delete;
  CCancelFlag& operator=(const CCancelFlag&) = delete;
  BOOL* Get() { return &m_value; }

 private:
  VARIANT_BOOL* m_flag;
  BOOL m_value;
};

}  // namespace

const CLSID CWebBrowser::kClsid = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

// Queries the hosted control for IWebBrowser2 and detaches it from the local wrapper; the callers
// below wrap it again at once and test it, since the query can fail.
IWebBrowser2* CWebBrowser::GetBrowser() const {
  CComPointer<IWebBrowser2> browser;
  browser.QueryFrom(GetControlUnknown(), IID_IWebBrowser2);
  return browser.Detach();
}

CSkinWebBrowser::CSkinWebBrowser() = default;

// Destroying the window here also runs OnDestroy's teardown of the control when the object is
// deleted while its window is still open.
CSkinWebBrowser::~CSkinWebBrowser() { DestroyWindow(); }

BOOL CSkinWebBrowser::IsWebBrowserControlValid() const {
  // The control counts as usable only when its window exists and it has a control site; every
  // command returns quietly otherwise.
  return m_browser.m_hWnd != nullptr && IsWindow(m_browser.m_hWnd) &&
         m_browser.GetControlSite() != nullptr;
}

void CSkinWebBrowser::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CWnd::PreSubclassWindow();
}

int CSkinWebBrowser::OnCreate(LPCREATESTRUCTW cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  RECT client = {};
  GetClientRect(&client);
  // The control fills the client area and carries kControlId, which OnControlEvent uses to pick
  // out its events. The result is not checked and the window is created anyway, so later calls
  // depend on IsWebBrowserControlValid.
  m_browser.CreateControl(CWebBrowser::kClsid, L"", kControlStyle, client, this, kControlId);
  return 0;
}

void CSkinWebBrowser::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!IsWebBrowserControlValid()) return;
  // Pushes the new client size to the control so the page keeps filling the window.
  if (CComPointer<IWebBrowser2> browser{m_browser.GetBrowser()}) {
    browser->put_Width(cx);
    browser->put_Height(cy);
  }
}

void CSkinWebBrowser::OnDestroy() {
  CWnd::OnDestroy();
  Detach();
  // The control window is destroyed only while it still exists, so a control that was never
  // created is skipped.
  if (m_browser.m_hWnd != nullptr && IsWindow(m_browser.m_hWnd)) m_browser.DestroyWindow();
}

BOOL CSkinWebBrowser::GetControlSize(long* width, long* height) {
  if (!IsWebBrowserControlValid()) return FALSE;
  CComPointer<IWebBrowser2> browser(m_browser.GetBrowser());
  if (!browser) return FALSE;
  // Both getters must succeed. When only the width succeeds, *width may already be written even
  // though FALSE is returned.
  const bool ok = SUCCEEDED(browser->get_Width(width)) && SUCCEEDED(browser->get_Height(height));
  return ok ? TRUE : FALSE;
}

// Each generated command does nothing without a usable control or interface, and its HRESULT is
// dropped.
#define OMBRA_WEB_COMMAND(name)                                \
  void CSkinWebBrowser::name() {                               \
    if (!IsWebBrowserControlValid()) return;                   \
    CComPointer<IWebBrowser2> browser(m_browser.GetBrowser()); \
    if (browser) browser->name();                              \
  }
OMBRA_WEB_COMMAND(GoBack)
OMBRA_WEB_COMMAND(GoForward)
OMBRA_WEB_COMMAND(GoHome)
OMBRA_WEB_COMMAND(Refresh)
OMBRA_WEB_COMMAND(Stop)
#undef OMBRA_WEB_COMMAND

void CSkinWebBrowser::Navigate(const wchar_t* url, VARIANT* flags, VARIANT* targetFrameName,
                               VARIANT* postData, VARIANT* headers) {
  if (!IsWebBrowserControlValid()) return;
  CComPointer<IWebBrowser2> browser(m_browser.GetBrowser());
  if (!browser) return;
  // A null url navigates to an empty address. The BSTR lives only for this call, and the other
  // VARIANT* arguments pass through unchanged.
  BSTR address = SysAllocString(url != nullptr ? url : L"");
  browser->Navigate(address, flags, targetFrameName, postData, headers);
  SysFreeString(address);
}

BOOL CSkinWebBrowser::OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) {
  // Events from other controls go to the base class; a dispid not listed here returns FALSE as
  // unhandled.
  if (controlId != kControlId) return CWnd::OnControlEvent(controlId, dispid, params);
  switch (dispid) {
    case DISPID_BEFORENAVIGATE2: {
      // Indices follow the event's call order: browser, URL, flags, target frame, post data and
      // headers, with cancel at 6.
      CCancelFlag cancel(BoolOutParameter(params, 6));
      OnBeforeNavigate2(DispatchParameter(params, 0), VariantParameter(params, 1),
                        VariantParameter(params, 2), VariantParameter(params, 3),
                        VariantParameter(params, 4), VariantParameter(params, 5), cancel.Get());
      return TRUE;
    }
    case DISPID_NAVIGATECOMPLETE2:
      OnNavigateComplete2(DispatchParameter(params, 0), VariantParameter(params, 1));
      return TRUE;
    case DISPID_NAVIGATEERROR: {
      // Here cancel is argument 4, after the browser, URL, frame and status code.
      CCancelFlag cancel(BoolOutParameter(params, 4));
      OnNavigateError(DispatchParameter(params, 0), VariantParameter(params, 1),
                      VariantParameter(params, 2), VariantParameter(params, 3), cancel.Get());
      return TRUE;
    }
    case DISPID_NEWWINDOW2: {
      CCancelFlag cancel(BoolOutParameter(params, 1));
      OnNewWindow2(DispatchOutParameter(params, 0), cancel.Get());
      return TRUE;
    }
    case DISPID_NEWWINDOW3: {
      CCancelFlag cancel(BoolOutParameter(params, 1));
      // NewWindow3 carries the slot and cancel, then the flags, and then the URL context and the
      // URL as text.
      OnNewWindow3(DispatchOutParameter(params, 0), cancel.Get(),
                   static_cast<DWORD>(LongParameter(params, 2)), TextParameter(params, 3),
                   TextParameter(params, 4));
      return TRUE;
    }
    case DISPID_ONFULLSCREEN:
      OnFullScreen(LongParameter(params, 0) != 0);
      return TRUE;
    case DISPID_WINDOWCLOSING: {
      CCancelFlag cancel(BoolOutParameter(params, 1));
      OnWindowClosing(LongParameter(params, 0) != 0, cancel.Get());
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void CSkinWebBrowser::OnBeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT* flags,
                                        VARIANT* targetFrameName, VARIANT* postData,
                                        VARIANT* headers, BOOL* cancel) {
  // Without a handler the event is dropped and cancel keeps the control's value, so navigation
  // goes on.
  if (m_handler != nullptr) {
    m_handler->OnBeforeNavigate2(browser, url, flags, targetFrameName, postData, headers, cancel);
  }
}

void CSkinWebBrowser::OnNavigateComplete2(IDispatch* browser, VARIANT* url) {
  if (m_handler != nullptr) m_handler->OnNavigateComplete2(browser, url);
}

void CSkinWebBrowser::OnNavigateError(IDispatch* browser, VARIANT* url, VARIANT* frame,
                                      VARIANT* statusCode, BOOL* cancel) {
  if (m_handler != nullptr) m_handler->OnNavigateError(browser, url, frame, statusCode, cancel);
}

void CSkinWebBrowser::OnNewWindow2(IDispatch** newBrowser, BOOL* cancel) {
  if (m_handler != nullptr) {
    m_handler->OnNewWindow2(newBrowser, cancel);
  } else if (cancel != nullptr) {
    *cancel = TRUE;  // nobody to host a new window: the page gets none
  }
}

void CSkinWebBrowser::OnNewWindow3(IDispatch** newBrowser, BOOL* cancel, DWORD flags,
                                   const wchar_t* urlContext, const wchar_t* url) {
  // As in OnNewWindow2, having no handler means the new window is refused.
  if (m_handler != nullptr) {
    m_handler->OnNewWindow3(newBrowser, cancel, flags, urlContext, url);
  } else if (cancel != nullptr) {
    *cancel = TRUE;
  }
}

void CSkinWebBrowser::OnFullScreen(BOOL fullScreen) {
  if (m_handler != nullptr) m_handler->OnFullScreen(fullScreen);
}

void CSkinWebBrowser::OnWindowClosing(BOOL isChildWindow, BOOL* cancel) {
  if (m_handler != nullptr) m_handler->OnWindowClosing(isChildWindow, cancel);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
