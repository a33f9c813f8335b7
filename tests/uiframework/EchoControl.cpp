// The container tests' control: just enough of an in-place ActiveX control.
#include "tests/uiframework/EchoControl.h"

#include <olectl.h>

#include <stdexcept>

namespace {

// Registered with DefWindowProcW by RegisterEchoControl; DoVerb creates the control's in-place
// child window from this class.
const wchar_t kWindowClass[] = L"EchoControlWindow";
// {6B1B8E4A-2C33-4F57-9F0B-5D2A1C0E7A13}, {...7A14}: the library and the dispatch interface.
constexpr GUID kLibraryGuid = {0x6b1b8e4a, 0x2c33, 0x4f57, {0x9f, 0x0b, 0x5d, 0x2a, 0x1c, 0x0e, 0x7a, 0x13}};
// Identifies the IEcho dispatch entry that GetTypeInfo looks up in the built library.
constexpr IID kEchoDispatchIid = {0x6b1b8e4a, 0x2c33, 0x4f57, {0x9f, 0x0b, 0x5d, 0x2a, 0x1c, 0x0e, 0x7a, 0x14}};

// A type library made in memory: the dispatch interface, the event interface and the
// coclass with the events as its default source. NULL when the platform cannot build it.
ITypeLib* BuildTypeLibrary() {
  ICreateTypeLib2* library = nullptr;
  // The system kind follows the pointer size of the process. If the library cannot be created,
  // null is returned before anything else is allocated.
  if (FAILED(CreateTypeLib2(sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32, L"echo.tlb", &library))) return nullptr;
  library->SetGuid(kLibraryGuid);
  library->SetVersion(1, 0);
  ICreateTypeInfo* events = nullptr;
  ICreateTypeInfo* dispatch = nullptr;
  ICreateTypeInfo* coclass = nullptr;
  ITypeLib* result = nullptr;
  // All three type infos must be created before any is given an id or linked. On a failure
  // `result` stays null, and the releases below still drop whatever was created.
  if (SUCCEEDED(library->CreateTypeInfo(const_cast<LPOLESTR>(L"EchoEvents"), TKIND_DISPATCH, &events)) &&
      SUCCEEDED(library->CreateTypeInfo(const_cast<LPOLESTR>(L"IEcho"), TKIND_DISPATCH, &dispatch)) &&
      SUCCEEDED(library->CreateTypeInfo(const_cast<LPOLESTR>(L"Echo"), TKIND_COCLASS, &coclass))) {
    events->SetGuid(kEchoEventsIid);
    dispatch->SetGuid(kEchoDispatchIid);
    coclass->SetGuid(kEchoClsid);
    ITypeInfo* eventsInfo = nullptr;
    ITypeInfo* dispatchInfo = nullptr;
    HREFTYPE eventsRef = 0, dispatchRef = 0;
    // The coclass takes IEcho as its default interface in slot 0 and EchoEvents as its default
    // source in slot 1, so a reader of the coclass finds the events as the default source.
    if (SUCCEEDED(events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&eventsInfo))) &&
        SUCCEEDED(dispatch->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&dispatchInfo))) &&
        SUCCEEDED(coclass->AddRefTypeInfo(dispatchInfo, &dispatchRef)) &&
        SUCCEEDED(coclass->AddImplType(0, dispatchRef)) &&
        SUCCEEDED(coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT)) &&
        SUCCEEDED(coclass->AddRefTypeInfo(eventsInfo, &eventsRef)) &&
        SUCCEEDED(coclass->AddImplType(1, eventsRef)) &&
        SUCCEEDED(coclass->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))) {
      // The ITypeLib reference is taken only after every link succeeded, and it survives the
      // release of the builder at the end.
      library->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&result));
    }
    if (eventsInfo != nullptr) eventsInfo->Release();
    if (dispatchInfo != nullptr) dispatchInfo->Release();
  }
  // These run on every path, whether or not a library was produced.
  if (events != nullptr) events->Release();
  if (dispatch != nullptr) dispatch->Release();
  if (coclass != nullptr) coclass->Release();
  library->Release();
  return result;
}

// Created by EchoFactory. One reference count serves all seven interfaces, and the object is also
// the single connection point its container hands out. Notable calls are appended to the shared
// EchoControlLog so tests can check the order of the container's calls.
class EchoControl final : public IOleObject,
                    public IOleInPlaceObject,
                    public IDispatch,
                    public IProvideClassInfo2,
                    public IConnectionPointContainer,
                    public IConnectionPoint,
                    public IPersistStreamInit {
 public:
  explicit EchoControl(EchoControlLog* log) : m_log(log) {}
  // Runs when the last reference is released; the flag lets tests see that the container let the
  // control go.
  ~EchoControl() {
    if (m_window != nullptr) DestroyWindow(m_window);
    m_log->destroyed = true;
  }

  // IUnknown resolves through the IOleObject base, so every IUnknown query yields the same
  // pointer; each success adds a reference.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) *out = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IPersistStreamInit) *out = static_cast<IPersistStreamInit*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count starts at 1 from construction; reaching zero deletes the object.
    ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The old site is released before the new one is stored. A non-null site gets its own
    // reference and is asked straight away for the user-mode ambient.
    m_log->calls.push_back(site != nullptr ? "SetClientSite" : "SetClientSite(null)");
    if (m_site != nullptr) m_site->Release();
    m_site = site;
    if (m_site != nullptr) {
      m_site->AddRef();
      ReadUserMode();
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
    m_log->calls.push_back("Close");
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override {
    m_log->calls.push_back("DoVerb");
    // Only in-place activation with a site is supported; any other verb gets E_NOTIMPL.
    if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr) return E_NOTIMPL;
    IOleInPlaceSite* inPlace = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) return E_FAIL;
    HRESULT result = E_FAIL;
    // Only S_OK proceeds; S_FALSE leaves the result at E_FAIL.
    if (inPlace->CanInPlaceActivate() == S_OK) {
      inPlace->OnInPlaceActivate();
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* document = nullptr;
      RECT position{}, clip{};
      OLEINPLACEFRAMEINFO info{};
      info.cb = sizeof(info);
      HWND siteWindow = nullptr;
      // The child is made only when the site's window equals the parent passed in and a frame came
      // back. It is placed at the site's reported position; `rect` is ignored.
      if (SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info)) &&
          SUCCEEDED(inPlace->GetWindow(&siteWindow)) && siteWindow == parent && frame != nullptr) {
        m_window = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE, position.left, position.top,
                                   position.right - position.left, position.bottom - position.top, parent,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        // The log gets the handle even when creation failed (then null), so tests can inspect the
        // child.
        m_log->window = m_window;
        result = m_window != nullptr ? S_OK : E_FAIL;
      }
      // References from GetWindowContext are released whether or not the window was made.
      if (frame != nullptr) frame->Release();
      if (document != nullptr) document->Release();
    }
    inPlace->Release();
    (void)rect;
    return result;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override {
    *clsid = kEchoClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override {
    m_log->calls.push_back("SetExtent");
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

  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = m_window;
    return m_window != nullptr ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // The handle is cleared so the destructor does not destroy the window again; GetWindow fails
  // afterwards.
  STDMETHODIMP InPlaceDeactivate() override {
    m_log->calls.push_back("InPlaceDeactivate");
    if (m_window != nullptr) {
      DestroyWindow(m_window);
      m_window = nullptr;
    }
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    // Keeps the container's last position rectangle in the log for size checks.
    m_log->lastObjectRect = *position;
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    *info = nullptr;
    // Type information is offered only in kDispatchTypeLib mode, as the IEcho entry of a freshly
    // built library. The library is released once the lookup is done.
    if (m_log->discovery != EventDiscovery::kDispatchTypeLib) return E_NOTIMPL;
    ITypeLib* library = BuildTypeLibrary();
    if (library == nullptr) return E_FAIL;
    HRESULT result = library->GetTypeInfoOfGuid(kEchoDispatchIid, info);
    library->Release();
    return result;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    // Echo returns a copy of its one argument. Fail reports E_ACCESSDENIED with "refused" as an
    // exception. Fire raises the event with its argument. Value gets or puts a VT_I4, and Throw
    // leaves as a C++ exception.
    switch (dispid) {
      case kEchoMethod:
        // Echo needs exactly one argument and a result slot; VariantCopy's HRESULT is passed back
        // unchanged.
        if (params->cArgs != 1 || result == nullptr) return DISP_E_BADPARAMCOUNT;
        return VariantCopy(result, &params->rgvarg[0]);
      case kFailMethod:
        if (exception != nullptr) {
          exception->scode = E_ACCESSDENIED;
          exception->bstrDescription = SysAllocString(L"refused");
        }
        return DISP_E_EXCEPTION;
      case kFireMethod:
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        Fire(params->rgvarg[0]);
        return S_OK;
      case kValueProperty:
        if (flags & DISPATCH_PROPERTYPUT) {
          // A put accepts only one VT_I4 argument; a count or type mismatch gives
          // DISP_E_TYPEMISMATCH.
          if (params->cArgs != 1 || params->rgvarg[0].vt != VT_I4) return DISP_E_TYPEMISMATCH;
          m_value = params->rgvarg[0].lVal;
          return S_OK;
        }
        if (result == nullptr) return E_POINTER;
        result->vt = VT_I4;
        result->lVal = m_value;
        return S_OK;
      case kThrowMethod:
        throw std::runtime_error("broken control");
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // IProvideClassInfo2: the event interface's id, or the coclass, as the log says.
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    *info = nullptr;
    // Answers only in kClassInfo mode, with the coclass whose default source is the event
    // interface.
    if (m_log->discovery != EventDiscovery::kClassInfo) return E_NOTIMPL;
    ITypeLib* library = BuildTypeLibrary();
    if (library == nullptr) return E_FAIL;
    HRESULT result = library->GetTypeInfoOfGuid(kEchoClsid, info);
    library->Release();
    return result;
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override {
    // Only the default-source dispatch id is given, and only in kClassInfo2Guid mode.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || m_log->discovery != EventDiscovery::kClassInfo2Guid) {
      return E_NOTIMPL;
    }
    *guid = kEchoEventsIid;
    return S_OK;
  }

  // IConnectionPointContainer with one point, this object.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    *point = nullptr;
    // Only the event interface has a point, and it is this object with an added reference.
    if (iid != kEchoEventsIid) return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetConnectionInterface(IID* iid) override {
    *iid = kEchoEventsIid;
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
    // The sink must answer for kEchoEventsIid itself. That reference becomes m_sink until Unadvise
    // releases it, and the cookie is always 1.
    if (FAILED(sink->QueryInterface(kEchoEventsIid, reinterpret_cast<void**>(&events)))) return CONNECT_E_CANNOTCONNECT;
    m_log->calls.push_back("Advise");
    m_sink = events;
    *cookie = 1;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    // Only cookie 1 with a live sink disconnects, so a second Unadvise returns
    // CONNECT_E_NOCONNECTION.
    if (cookie != 1 || m_sink == nullptr) return CONNECT_E_NOCONNECTION;
    m_log->calls.push_back("Unadvise");
    m_sink->Release();
    m_sink = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = kEchoClsid;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP InitNew() override {
    m_log->calls.push_back("InitNew");
    return S_OK;
  }

  // Fires the event from the outside too (the last state of the sink).
  void Fire(const VARIANT& argument) {
    // Without a sink nothing is sent. The VARIANT struct is copied as plain bytes, so the caller
    // keeps owning any data it points to; no result or exception slot is passed.
    if (m_sink == nullptr) return;
    VARIANT copy = argument;
    DISPPARAMS params{&copy, nullptr, 1, 0};
    m_sink->Invoke(kEchoEvent, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }

 private:
  // Asks the site's IDispatch for DISPID_AMBIENT_USERMODE. The flag becomes true only for a
  // VT_BOOL VARIANT_TRUE answer, and stays as it was if the site has no IDispatch or the call
  // fails.
  void ReadUserMode() {
    IDispatch* ambient = nullptr;
    if (FAILED(m_site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)))) return;
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none{};
    if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                                  nullptr, nullptr))) {
      m_log->userModeAmbient = value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
    }
    ambient->Release();
  }

  EchoControlLog* m_log;
  // The creator's reference, which CreateInstance drops after its own QueryInterface.
  ULONG m_refs = 1;
  IOleClientSite* m_site = nullptr;
  IDispatch* m_sink = nullptr;
  HWND m_window = nullptr;
  LONG m_value = 0;
};

class EchoFactory final : public IClassFactory {
 public:
  explicit EchoFactory(EchoControlLog* log) : m_log(log) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts mean Release never deletes the factory; only the next RegisterEchoControl does.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // static lifetime in the test
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Aggregation is refused. QueryInterface adds the caller's reference before the creator's is
  // dropped, so an unsupported iid deletes the control at once and returns E_NOINTERFACE.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    EchoControl* control = new EchoControl(m_log);
    HRESULT result = control->QueryInterface(iid, out);
    control->Release();
    return result;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  EchoControlLog* m_log;
};

}  // namespace

bool EchoControlLog::Has(const std::string& call) const { return IndexOf(call) >= 0; }

// The position of the first matching call, or -1, so tests can compare the order of two calls.
int EchoControlLog::IndexOf(const std::string& call) const {
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == call) return static_cast<int>(i);
  }
  return -1;
}

// RegisterClassW's result is ignored, so a repeated call proceeds with the class already present.
// Each call then replaces the previous factory with one writing to `log`, and returns the COM
// cookie for RevokeEchoControl.
DWORD RegisterEchoControl(EchoControlLog* log) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
  static EchoFactory* factory = nullptr;
  delete factory;
  factory = new EchoFactory(log);
  DWORD cookie = 0;
  CoRegisterClassObject(kEchoClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  return cookie;
}

// Takes the cookie returned by RegisterEchoControl.
void RevokeEchoControl(DWORD cookie) { CoRevokeClassObject(cookie); }
