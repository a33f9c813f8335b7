// The container tests' control: just enough of an in-place ActiveX control.
#include "tests/ui/framework/EchoControl.h"

#include <olectl.h>

#include <stdexcept>

#include "tests/support/InPlaceControl.h"

namespace {

// One class name serves both the base constructor and RegisterInPlaceControl, so the window the
// control makes and the class registered for it match.
const wchar_t kWindowClass[] = L"EchoControlWindow";
// {6B1B8E4A-2C33-4F57-9F0B-5D2A1C0E7A13}, {...7A14}: the library and the dispatch interface.
constexpr GUID kLibraryGuid = {
    0x6b1b8e4a, 0x2c33, 0x4f57, {0x9f, 0x0b, 0x5d, 0x2a, 0x1c, 0x0e, 0x7a, 0x13}};
// GetTypeInfo looks up the IEcho type info in the built library by this id.
constexpr IID kEchoDispatchIid = {
    0x6b1b8e4a, 0x2c33, 0x4f57, {0x9f, 0x0b, 0x5d, 0x2a, 0x1c, 0x0e, 0x7a, 0x14}};

// A type library made in memory: the dispatch interface, the event interface and the
// coclass with the events as its default source. NULL when the platform cannot build it.
ITypeLib* BuildTypeLibrary() {
  // SYS_WIN64 is chosen when pointers are 8 bytes wide. Nothing here saves the library, so the
  // file name is only stored and the library lives in memory alone.
  ICreateTypeLib2* library = nullptr;
  if (FAILED(CreateTypeLib2(sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32, L"echo.tlb", &library)))
    return nullptr;
  library->SetGuid(kLibraryGuid);
  library->SetVersion(1, 0);
  ICreateTypeInfo* events = nullptr;
  ICreateTypeInfo* dispatch = nullptr;
  ICreateTypeInfo* coclass = nullptr;
  ITypeLib* result = nullptr;
  // If any of the three creations fails, result stays null and whatever was created is released
  // below. The two dispatch interfaces get only their GUIDs and no members.
  if (SUCCEEDED(
          library->CreateTypeInfo(const_cast<LPOLESTR>(L"EchoEvents"), TKIND_DISPATCH, &events)) &&
      SUCCEEDED(
          library->CreateTypeInfo(const_cast<LPOLESTR>(L"IEcho"), TKIND_DISPATCH, &dispatch)) &&
      SUCCEEDED(library->CreateTypeInfo(const_cast<LPOLESTR>(L"Echo"), TKIND_COCLASS, &coclass))) {
    events->SetGuid(kEchoEventsIid);
    dispatch->SetGuid(kEchoDispatchIid);
    coclass->SetGuid(kEchoClsid);
    ITypeInfo* eventsInfo = nullptr;
    ITypeInfo* dispatchInfo = nullptr;
    HREFTYPE eventsRef = 0, dispatchRef = 0;
    // AddRefTypeInfo needs ITypeInfo, not ICreateTypeInfo. Impl type 0 is IEcho as the default
    // interface. Impl type 1 is the events, flagged default and source, which marks them as the
    // coclass's event interface.
    if (SUCCEEDED(events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&eventsInfo))) &&
        SUCCEEDED(
            dispatch->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&dispatchInfo))) &&
        SUCCEEDED(coclass->AddRefTypeInfo(dispatchInfo, &dispatchRef)) &&
        SUCCEEDED(coclass->AddImplType(0, dispatchRef)) &&
        SUCCEEDED(coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT)) &&
        SUCCEEDED(coclass->AddRefTypeInfo(eventsInfo, &eventsRef)) &&
        SUCCEEDED(coclass->AddImplType(1, eventsRef)) &&
        SUCCEEDED(coclass->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))) {
      // This QueryInterface takes its own reference, so result outlives the library->Release at
      // the end.
      library->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&result));
    }
    // These two references are the ones QueryInterface took for the AddRefTypeInfo calls, whether
    // or not the chain succeeded.
    if (eventsInfo != nullptr) eventsInfo->Release();
    if (dispatchInfo != nullptr) dispatchInfo->Release();
  }
  if (events != nullptr) events->Release();
  if (dispatch != nullptr) dispatch->Release();
  if (coclass != nullptr) coclass->Release();
  // This drops the creation reference, and the library also goes on a failure path.
  library->Release();
  return result;
}

// The shared skeleton plus what the container tests look at: a log of every call, the
// user-mode ambient, the last object rectangle, the three ways of telling the event
// interface, a few dispatch calls and persistence without state.
class EchoControl final : public Ombra::TestSupport::CInPlaceControl, public IPersistStreamInit {
 public:
  // The log is not owned and must outlive the control, because the destructor still writes to it.
  explicit EchoControl(EchoControlLog* log)
      : CInPlaceControl(kEchoClsid, kEchoEventsIid, kWindowClass), m_log(log) {}
  // The window goes first, and destroyed is set only once the object itself is deleted.
  ~EchoControl() override {
    DestroyControlWindow();
    m_log->destroyed = true;
  }

  // The base class answers every interface except IPersistStreamInit.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IPersistStreamInit) return CInPlaceControl::QueryInterface(iid, out);
    *out = static_cast<IPersistStreamInit*>(this);
    AddRef();
    return S_OK;
  }
  // IPersistStreamInit brings its own pure IUnknown methods. These overrides send both bases to
  // CInPlaceControl's one reference count.
  STDMETHODIMP_(ULONG) AddRef() override { return CInPlaceControl::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return CInPlaceControl::Release(); }

  // Deactivation takes the window down, as most controls do.
  STDMETHODIMP InPlaceDeactivate() override {
    CInPlaceControl::InPlaceDeactivate();
    DestroyControlWindow();
    return S_OK;
  }
  // Only the position rectangle is kept, and the clip rectangle is ignored. A null position would
  // be dereferenced.
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    m_log->lastObjectRect = *position;
    return S_OK;
  }

  // IDispatch
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    *info = nullptr;
    // GetTypeInfo answers only in kDispatchTypeLib mode, so each discovery way is tested alone. A
    // fresh library is built on every call.
    if (m_log->discovery != EventDiscovery::kDispatchTypeLib) return E_NOTIMPL;
    ITypeLib* library = BuildTypeLibrary();
    if (library == nullptr) return E_FAIL;
    HRESULT result = library->GetTypeInfoOfGuid(kEchoDispatchIid, info);
    library->Release();
    return result;
  }
  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    switch (dispid) {
      case kEchoMethod:
        // A missing result slot counts as a bad call too. VariantCopy copies deeply, so a BSTR
        // argument comes back as a new BSTR the caller owns.
        if (params->cArgs != 1 || result == nullptr) return DISP_E_BADPARAMCOUNT;
        return VariantCopy(result, &params->rgvarg[0]);
      case kFailMethod:
        // The EXCEPINFO is filled only when the caller passed one. DISP_E_EXCEPTION tells the
        // caller to read its scode and description.
        if (exception != nullptr) {
          exception->scode = E_ACCESSDENIED;
          exception->bstrDescription = SysAllocString(L"refused");
        }
        return DISP_E_EXCEPTION;
      case kFireMethod:
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        // The event is fired synchronously, so sinks see it before Invoke returns S_OK.
        FireEcho(params->rgvarg[0]);
        return S_OK;
      case kValueProperty:
        // A put needs exactly one VT_I4 argument and does no coercion, so a VT_I2 gets
        // DISP_E_TYPEMISMATCH. Any call without DISPATCH_PROPERTYPUT is treated as a get.
        if (flags & DISPATCH_PROPERTYPUT) {
          if (params->cArgs != 1 || params->rgvarg[0].vt != VT_I4) return DISP_E_TYPEMISMATCH;
          m_value = params->rgvarg[0].lVal;
          return S_OK;
        }
        if (result == nullptr) return E_POINTER;
        result->vt = VT_I4;
        result->lVal = m_value;
        return S_OK;
      case kThrowMethod:
        // The C++ exception propagates out of Invoke to its caller.
        throw std::runtime_error("broken control");
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // IProvideClassInfo2: the event interface's id, or the coclass, as the log says.
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    *info = nullptr;
    if (m_log->discovery != EventDiscovery::kClassInfo) return E_NOTIMPL;
    ITypeLib* library = BuildTypeLibrary();
    if (library == nullptr) return E_FAIL;
    // This returns the coclass type info, whose default source impl type names the event
    // interface.
    HRESULT result = library->GetTypeInfoOfGuid(kEchoClsid, info);
    library->Release();
    return result;
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override {
    // The base GetGUID is used only in kClassInfo2Guid mode. In the other modes E_NOTIMPL pushes
    // the container to another way.
    if (m_log->discovery != EventDiscovery::kClassInfo2Guid) return E_NOTIMPL;
    return CInPlaceControl::GetGUID(kind, guid);
  }

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = kEchoClsid;
    return S_OK;
  }
  // With no state, there is never anything to save, and Load and Save are unsupported.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP InitNew() override {
    // InitNew goes into the same log as the base class's traces, so tests can check its order
    // against SetClientSite or Advise.
    m_log->calls.push_back("InitNew");
    return S_OK;
  }

 private:
  void Trace(const char* call) override { m_log->calls.push_back(call); }
  // The user-mode ambient is read whenever a site is set.
  void OnSiteSet(IOleClientSite* site) override { ReadUserMode(site); }
  void OnActivated(HWND window) override { m_log->window = window; }

  void FireEcho(const VARIANT& argument) {
    // This bitwise copy gives Fire a non-const argument array without taking ownership. Nothing
    // here clears it, so the contents stay owned by Invoke's caller.
    VARIANT copy = argument;
    Fire(kEchoEvent, &copy, 1);
  }

  void ReadUserMode(IOleClientSite* site) {
    IDispatch* ambient = nullptr;
    // A site without IDispatch leaves userModeAmbient unchanged.
    if (FAILED(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)))) return;
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none{};
    if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                  &value, nullptr, nullptr))) {
      // Only a VT_BOOL holding VARIANT_TRUE counts as user mode. A VT_I4 of -1, for example, gives
      // false.
      m_log->userModeAmbient = value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
    }
    ambient->Release();
  }

  EchoControlLog* m_log;
  // m_value starts at 0 for each new control.
  LONG m_value = 0;
};

}  // namespace

bool EchoControlLog::Has(const std::string& call) const { return IndexOf(call) >= 0; }

// The search is linear and returns the first match. For calls {"InitNew","Advise","Advise"},
// IndexOf("Advise") gives 1.
int EchoControlLog::IndexOf(const std::string& call) const {
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == call) return static_cast<int>(i);
  }
  return -1;
}

DWORD RegisterEchoControl(EchoControlLog* log) {
  // Each registration deletes the factory from the previous call and makes a new one. Controls
  // made afterwards log into the newest log.
  static Ombra::TestSupport::CInPlaceControlFactory* factory = nullptr;
  delete factory;
  factory = new Ombra::TestSupport::CInPlaceControlFactory([log] { return new EchoControl(log); });
  return Ombra::TestSupport::RegisterInPlaceControl(kEchoClsid, factory, kWindowClass,
                                                    DefWindowProcW);
}

// The factory object stays allocated until the next RegisterEchoControl replaces it.
void RevokeEchoControl(DWORD cookie) { CoRevokeClassObject(cookie); }
