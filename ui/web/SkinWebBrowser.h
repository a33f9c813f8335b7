// CSkinWebBrowser: a child window hosting the system's WebBrowser control over its client
// area, as a skinned element. Navigation commands go to the control when it is hosted; its
// navigation and window events go to one ISkinWebBrowserEvent handler. Without a handler, a
// page's request for a new window is refused. The host owns the object and the handler (which
// must be cleared or outlive it); the control lives from WM_CREATE to WM_DESTROY. UI thread
// only (the control is apartment-threaded).
#pragma once

#include <oaidl.h>

#include "ui/framework/Wnd.h"
#include "ui/layout/SkinworkExport.h"
#include "ui/layout/WindowedUI.h"

struct IWebBrowser2;

namespace Ombra {
namespace Client {
namespace UI {

class ISkinWebBrowserEvent {
 public:
  virtual void OnBeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT* flags,
                                 VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers,
                                 BOOL* cancel) = 0;
  virtual void OnNavigateComplete2(IDispatch* browser, VARIANT* url) = 0;
  virtual void OnNavigateError(IDispatch* browser, VARIANT* url, VARIANT* frame,
                               VARIANT* statusCode, BOOL* cancel) = 0;
  virtual void OnNewWindow2(IDispatch** newBrowser, BOOL* cancel) = 0;
  virtual void OnNewWindow3(IDispatch** newBrowser, BOOL* cancel, DWORD flags,
                            const wchar_t* urlContext, const wchar_t* url) = 0;
  virtual void OnFullScreen(BOOL fullScreen) = 0;
  virtual void OnWindowClosing(BOOL isChildWindow, BOOL* cancel) = 0;
};

// The WebBrowser control as a window object: creation and the calls the web view makes.
class SKINWORK_API CWebBrowser : public CWnd {
 public:
  // {8856F961-340A-11D0-A96B-00C04FD705A2}
  static const CLSID kClsid;
  // The control's IWebBrowser2, borrowed (released by the caller), or NULL.
  IWebBrowser2* GetBrowser() const;
};

class SKINWORK_API CSkinWebBrowser : public CWnd, public CWindowedUI {
 public:
  static constexpr UINT kControlId = 1;

  CSkinWebBrowser();
  ~CSkinWebBrowser() override;

  SKINWORK_INLINE void SetEventHandler(ISkinWebBrowserEvent* handler) { m_handler = handler; }
  void GoBack();
  void GoForward();
  void GoHome();
  void Refresh();
  void Stop();
  void Navigate(const wchar_t* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                VARIANT* headers);
  // The hosted control's size as it reports it; FALSE without a usable control.
  BOOL GetControlSize(long* width, long* height);

 protected:
  BOOL IsWebBrowserControlValid() const;
  void PreSubclassWindow() override;
  int OnCreate(LPCREATESTRUCTW cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  BOOL OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

  void OnBeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                         VARIANT* postData, VARIANT* headers, BOOL* cancel);
  void OnNavigateComplete2(IDispatch* browser, VARIANT* url);
  void OnNavigateError(IDispatch* browser, VARIANT* url, VARIANT* frame, VARIANT* statusCode,
                       BOOL* cancel);
  void OnNewWindow2(IDispatch** newBrowser, BOOL* cancel);
  void OnNewWindow3(IDispatch** newBrowser, BOOL* cancel, DWORD flags, const wchar_t* urlContext,
                    const wchar_t* url);
  void OnFullScreen(BOOL fullScreen);
  void OnWindowClosing(BOOL isChildWindow, BOOL* cancel);

 private:
  CWebBrowser m_browser;
  ISkinWebBrowserEvent* m_handler = nullptr;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
