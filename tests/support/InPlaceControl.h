// The skeleton of a windowed in-place ActiveX control for tests that host one: IOleObject,
// IOleInPlaceObject, IProvideClassInfo2 (the event interface's id) and one connection point
// (the object itself), activated in a child window of a class the test registers. A test
// double derives from it, answers IDispatch::Invoke and reads what the container did through
// Trace. The class object is registered in-process with CoRegisterClassObject. Test thread only.
#pragma once

#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <utility>

namespace Ombra {
namespace TestSupport {

class CInPlaceControl : public IOleObject,
                        public IOleInPlaceObject,
                        public IDispatch,
                        public IProvideClassInfo2,
                        public IConnectionPointContainer,
                        public IConnectionPoint {
 public:
  CInPlaceControl(const CLSID& clsid, const IID& eventsIid, const wchar_t* windowClass)
      : m_clsid(clsid), m_eventsIid(eventsIid), m_windowClass(windowClass) {}
  virtual ~CInPlaceControl() { DestroyControlWindow(); }
  CInPlaceControl(const CInPlaceControl&) = delete;
  CInPlaceControl& operator=(const CInPlaceControl&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject)
      *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
      *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IDispatch)
      *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
      *out = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_IConnectionPointContainer)
      *out = static_cast<IConnectionPointContainer*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    Trace(site != nullptr ? "SetClientSite" : "SetClientSite(null)");
    if (m_site != nullptr) m_site->Release();
    m_site = site;
    if (m_site != nullptr) {
      m_site->AddRef();
      OnSiteSet(m_site);
    }
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    *site = m_site;
    if (m_site != nullptr) m_site->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    Trace("Close");
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // In-place activation only, in a child of the site's window at the site's position.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT) override {
    Trace("DoVerb");
    if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr) return E_NOTIMPL;
    IOleInPlaceSite* inPlace = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
      return E_FAIL;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    HWND siteWindow = nullptr;
    HRESULT result = E_FAIL;
    if (inPlace->CanInPlaceActivate() == S_OK && SUCCEEDED(inPlace->OnInPlaceActivate()) &&
        SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info)) &&
        SUCCEEDED(inPlace->GetWindow(&siteWindow)) && siteWindow == parent && frame != nullptr) {
      m_window =
          CreateWindowExW(0, m_windowClass, L"", WS_CHILD | WS_VISIBLE, position.left, position.top,
                          position.right - position.left, position.bottom - position.top, parent,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
      if (m_window != nullptr) {
        OnActivated(m_window);
        result = S_OK;
      }
    }
    if (frame != nullptr) frame->Release();
    if (document != nullptr) document->Release();
    inPlace->Release();
    return result;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override {
    *clsid = m_clsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override {
    Trace("SetExtent");
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  // Unadvise(DWORD) is shared with IConnectionPoint below.
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject. Deactivation keeps the window: the container must destroy it.
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = m_window;
    return m_window != nullptr ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    Trace("InPlaceDeactivate");
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT, LPCRECT) override { return S_OK; }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IDispatch without type information; Invoke is the double's.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }

  // IProvideClassInfo2: no coclass, only the event interface's id.
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override {
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_NOTIMPL;
    *guid = m_eventsIid;
    return S_OK;
  }

  // IConnectionPointContainer with one point, this object, for the event interface.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    *point = nullptr;
    if (iid != m_eventsIid) return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetConnectionInterface(IID* iid) override {
    *iid = m_eventsIid;
    return S_OK;
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
    *container = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    // The sink must answer for the event interface itself.
    IDispatch* events = nullptr;
    if (FAILED(sink->QueryInterface(m_eventsIid, reinterpret_cast<void**>(&events))))
      return CONNECT_E_CANNOTCONNECT;
    Trace("Advise");
    m_sink = events;
    *cookie = 1;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    if (cookie != 1 || m_sink == nullptr) return CONNECT_E_NOCONNECTION;
    Trace("Unadvise");
    m_sink->Release();
    m_sink = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  // Calls the sink with arguments in DISPPARAMS order (last argument first); nothing without
  // a sink. Takes no reference of its own: a double that must outlive a host letting go
  // inside the event holds one around the call.
  void Fire(DISPID dispid, VARIANT* arguments, UINT count) {
    if (m_sink == nullptr) return;
    DISPPARAMS params{arguments, nullptr, count, 0};
    m_sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }

 protected:
  // What the container called: "SetClientSite", "SetClientSite(null)", "Close", "DoVerb",
  // "SetExtent", "InPlaceDeactivate", "Advise", "Unadvise".
  virtual void Trace(const char* call) { (void)call; }
  virtual void OnSiteSet(IOleClientSite* site) { (void)site; }
  virtual void OnActivated(HWND window) { (void)window; }

  void DestroyControlWindow() {
    if (m_window != nullptr) DestroyWindow(m_window);
    m_window = nullptr;
  }
  bool HasSink() const { return m_sink != nullptr; }

 private:
  const CLSID m_clsid;
  const IID m_eventsIid;
  const wchar_t* m_windowClass;
  ULONG m_refs = 1;
  IOleClientSite* m_site = nullptr;
  IDispatch* m_sink = nullptr;
  HWND m_window = nullptr;
};

// The class object of a test control: makes one with make() per CreateInstance. Lives as long
// as the test program (its reference count is not kept).
class CInPlaceControlFactory final : public IClassFactory {
 public:
  explicit CInPlaceControlFactory(std::function<CInPlaceControl*()> make)
      : m_make(std::move(make)) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    CInPlaceControl* control = m_make();
    const HRESULT result = control->QueryInterface(iid, out);
    control->Release();
    return result;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  std::function<CInPlaceControl*()> m_make;
};

// Registers the control's window class (procedure windowProc) and its class object under
// clsid; the cookie goes to CoRevokeClassObject.
inline DWORD RegisterInPlaceControl(const CLSID& clsid, CInPlaceControlFactory* factory,
                                    const wchar_t* windowClass, WNDPROC windowProc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = windowClass;
  RegisterClassW(&wc);
  DWORD cookie = 0;
  CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  return cookie;
}

}  // namespace TestSupport
}  // namespace Ombra
