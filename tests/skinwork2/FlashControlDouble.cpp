// The Flash control double: an in-place ActiveX control with the Flash control's class id,
// dispatch ids and event interface.
#include "tests/skinwork2/FlashControlDouble.h"

#include <olectl.h>

namespace {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
const CLSID kFlashClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The control's event interface. {D27CDB6D-AE6D-11CF-96B8-444553540000}
const IID kFlashEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Invoke answers kLoadMovie, kCallFunction, kSetReturnValue and kStop; kFlashCall,
// kReadyStateChange, kProgress and kFSCommand are fired at the host's event sink.
const DISPID kLoadMovie = 142;
const DISPID kCallFunction = 198;
const DISPID kSetReturnValue = 199;
const DISPID kStop = 113;
const DISPID kFlashCall = 197;
const DISPID kReadyStateChange = -609;
const DISPID kProgress = 1958;
const DISPID kFSCommand = 150;
// The window class is registered by RegisterFlashDouble and created by DoVerb. kUndefinedReply is
// the CallFunction result for a function with no scripted reply.
const wchar_t kWindowClass[] = L"FlashControlDoubleWindow";
const wchar_t kUndefinedReply[] = L"<undefined/>";

class CFlashDouble;
// g_current is the last constructed control, which the Fire functions reach. g_script is set by
// RegisterFlashDouble, and Invoke, the window procedure and the destructor record into it.
CFlashDouble* g_current = nullptr;
FlashDoubleScript* g_script = nullptr;

std::wstring FunctionName(const std::wstring& request) {
  const size_t start = request.find(L"name=\"");
  if (start == std::wstring::npos) return std::wstring();
  const size_t end = request.find(L'"', start + 6);
  return end == std::wstring::npos ? std::wstring() : request.substr(start + 6, end - start - 6);
}

// The length comes from SysStringLen, so embedded nulls are kept; a non-string or null argument
// gives empty text.
std::wstring Text(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal != nullptr
             ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
             : std::wstring();
}

// While a script is set, mouse button presses and releases are recorded as calls instead of
// handled, and hit tests always report the client area. WM_USER sends WM_USER + 1 to the same
// window, so a test can have one message handled inside another.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_script != nullptr) {
    switch (message) {
      case WM_LBUTTONDOWN: g_script->calls.push_back(L"lbuttondown"); return 0;
      case WM_LBUTTONUP: g_script->calls.push_back(L"lbuttonup"); return 0;
      case WM_RBUTTONDOWN: g_script->calls.push_back(L"rbuttondown"); return 0;
      case WM_RBUTTONUP: g_script->calls.push_back(L"rbuttonup"); return 0;
      case WM_NCHITTEST: return HTCLIENT;
      case WM_USER: SendMessageW(window, WM_USER + 1, 0, 0); return 0;  // a nested message
      default: break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class CFlashDouble final : public IOleObject,
                           public IOleInPlaceObject,
                           public IDispatch,
                           public IProvideClassInfo2,
                           public IConnectionPointContainer,
                           public IConnectionPoint {
 public:
  // The object starts with one reference for its creator and becomes the control the Fire
  // functions reach.
  CFlashDouble() { g_current = this; }
  // Destroys the window, and clears g_current only if no newer control has replaced it. It also
  // marks the script released, so a test can check that the host let go.
  ~CFlashDouble() {
    if (m_window != nullptr) DestroyWindow(m_window);
    if (g_current == this) g_current = nullptr;
    if (g_script != nullptr) g_script->released = true;
  }

  // Each interface id maps to the base that implements it, with one reference added for any match;
  // a miss leaves *out null. IConnectionPoint is reached only through FindConnectionPoint.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) *out = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  // The count is read into refs before any delete, so nothing of the object is touched after it is
  // gone.
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  // IOleObject: a client site and in-place activation in a window of its own.
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    if (m_site != nullptr) m_site->Release();
    m_site = site;
    if (m_site != nullptr) m_site->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    *site = m_site;
    if (m_site != nullptr) m_site->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override { return S_OK; }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Only in-place activation with a site is supported. The site must allow activation, accept
  // OnInPlaceActivate and give its window context. The window is then created as a child of parent
  // at the context's position rect. frame, document and inPlace are released on every path once
  // the query has succeeded.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT) override {
    if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr) return E_NOTIMPL;
    IOleInPlaceSite* inPlace = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) return E_FAIL;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position = {}, clip = {};
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof(info);
    HRESULT result = E_FAIL;
    if (inPlace->CanInPlaceActivate() == S_OK && SUCCEEDED(inPlace->OnInPlaceActivate()) &&
        SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info))) {
      m_window = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE, position.left, position.top,
                                 position.right - position.left, position.bottom - position.top, parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
      // The script gets the window handle so a test can send messages straight to it.
      if (g_script != nullptr) g_script->window = m_window;
      result = m_window != nullptr ? S_OK : E_FAIL;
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
    *clsid = kFlashClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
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
  STDMETHODIMP InPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT, LPCRECT) override { return S_OK; }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IDispatch: the four methods the host calls.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  // Every call needs a script, and each handled call is recorded in script->calls before it acts.
  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    FlashDoubleScript* script = g_script;
    if (script == nullptr) return E_UNEXPECTED;
    switch (dispid) {
      case kLoadMovie:
        // rgvarg holds the arguments last-first, so rgvarg[0] is the second argument. The two
        // ready-state events and the progress event fire synchronously, before Invoke returns.
        if (params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        script->calls.push_back(L"LoadMovie " + Text(params->rgvarg[0]));
        FireLong(kReadyStateChange, 0);  // loading
        FireLong(kProgress, 100);
        FireLong(kReadyStateChange, 4);  // complete
        return S_OK;
      case kCallFunction: {
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        const std::wstring request = Text(params->rgvarg[0]);
        script->calls.push_back(L"CallFunction " + request);
        // The call is recorded first and then fails with DISP_E_EXCEPTION, with E_FAIL in the
        // exception's scode when one is given.
        if (script->failCalls) {
          if (exception != nullptr) exception->scode = E_FAIL;
          return DISP_E_EXCEPTION;
        }
        // The scripted callback is cleared before it fires. It therefore fires once, even if the
        // host calls CallFunction again while handling it.
        if (!script->callBackDuringCall.empty()) {
          const std::wstring callBack = script->callBackDuringCall;
          script->callBackDuringCall.clear();
          FireText(kFlashCall, callBack.c_str(), nullptr);
        }
        // The reply is looked up by the name inside the request. The new BSTR goes to the caller
        // to free.
        const auto reply = script->replies.find(FunctionName(request));
        if (result != nullptr) {
          result->vt = VT_BSTR;
          result->bstrVal = SysAllocString(reply != script->replies.end() ? reply->second.c_str() : kUndefinedReply);
        }
        return S_OK;
      }
      case kSetReturnValue:
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        // lastReturnValue keeps only the latest value, while calls keeps every one.
        script->lastReturnValue = Text(params->rgvarg[0]);
        script->calls.push_back(L"SetReturnValue " + script->lastReturnValue);
        return S_OK;
      case kStop:
        script->calls.push_back(L"Stop");
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // IProvideClassInfo2: no type library, only the event interface's id.
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }
  // Only the default source dispinterface kind is answered, with the event interface's id.
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override {
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = kFlashEventsIid;
    return S_OK;
  }

  // One connection point: this object.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  // The container and its single connection point are one object, so the point returned is this,
  // with a reference added.
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    *point = nullptr;
    if (iid != kFlashEventsIid) return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetConnectionInterface(IID* iid) override {
    *iid = kFlashEventsIid;
    return S_OK;
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
    *container = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  // The sink's event-interface reference is kept in m_sink. The cookie is always 1, the only one
  // Unadvise accepts.
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    IDispatch* events = nullptr;
    if (FAILED(sink->QueryInterface(kFlashEventsIid, reinterpret_cast<void**>(&events)))) {
      return CONNECT_E_CANNOTCONNECT;
    }
    m_sink = events;
    *cookie = 1;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    if (cookie != 1 || m_sink == nullptr) return CONNECT_E_NOCONNECTION;
    m_sink->Release();
    m_sink = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  // Calls the sink with one VT_I4 argument; with no sink advised the event is dropped.
  void FireLong(DISPID dispid, long value) {
    if (m_sink == nullptr) return;
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = value;
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    m_sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
  // One or two texts, in call order.
  void FireText(DISPID dispid, const wchar_t* first, const wchar_t* second) {
    // Arguments are stored last-first as IDispatch expects: second, when present, goes in
    // arguments[0] and first follows it. A null first is passed as a null BSTR.
    if (m_sink == nullptr) return;
    VARIANT arguments[2];
    UINT count = 0;
    if (second != nullptr) {
      VariantInit(&arguments[count]);
      arguments[count].vt = VT_BSTR;
      arguments[count++].bstrVal = SysAllocString(second);
    }
    VariantInit(&arguments[count]);
    arguments[count].vt = VT_BSTR;
    arguments[count++].bstrVal = first != nullptr ? SysAllocString(first) : nullptr;
    DISPPARAMS params = {arguments, nullptr, count, 0};
    AddRef();  // the host may let go of the control while it handles the event
    m_sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    // The BSTRs allocated here are freed after the call returns.
    for (UINT i = 0; i < count; ++i) VariantClear(&arguments[i]);
    Release();
  }

 private:
  ULONG m_refs = 1;
  IOleClientSite* m_site = nullptr;
  // Holds the reference taken in Advise, released by Unadvise.
  IDispatch* m_sink = nullptr;
  HWND m_window = nullptr;
};

class CFlashDoubleFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives as long as the test program
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Aggregation is refused. The creator's initial reference is given up once QueryInterface has
  // added its own, so a failed query deletes the control and a successful one leaves only the
  // caller's reference.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    CFlashDouble* control = new CFlashDouble();
    const HRESULT result = control->QueryInterface(iid, out);
    control->Release();
    return result;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

CFlashDoubleFactory g_factory;

}  // namespace

bool FlashDoubleScript::Has(const std::wstring& call) const { return Count(call) > 0; }

// Counts exact matches, so a call recorded with its argument, such as "LoadMovie x", must be given
// in that same form.
int FlashDoubleScript::Count(const std::wstring& call) const {
  int count = 0;
  for (const std::wstring& entry : calls) count += entry == call ? 1 : 0;
  return count;
}

// Registers the window class and the class object, and sets the script every control records into.
// The returned cookie is what RevokeFlashDouble needs.
DWORD RegisterFlashDouble(FlashDoubleScript* script) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
  g_script = script;
  DWORD cookie = 0;
  CoRegisterClassObject(kFlashClsid, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  return cookie;
}

// After this, Invoke returns E_UNEXPECTED and the window procedure passes every message to
// DefWindowProcW.
void RevokeFlashDouble(DWORD cookie) {
  CoRevokeClassObject(cookie);
  g_script = nullptr;
}

// Each Fire function targets the most recently constructed control still alive. It does nothing
// when there is none, or when that control has no sink.
void FireFlashCall(const wchar_t* request) {
  if (g_current != nullptr) g_current->FireText(kFlashCall, request, nullptr);
}

void FireReadyStateChange(long state) {
  if (g_current != nullptr) g_current->FireLong(kReadyStateChange, state);
}

void FireProgress(long percent) {
  if (g_current != nullptr) g_current->FireLong(kProgress, percent);
}

void FireFSCommand(const wchar_t* command, const wchar_t* args) {
  if (g_current != nullptr) g_current->FireText(kFSCommand, command, args);
}
