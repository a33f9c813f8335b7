// The ActiveX control container: one CControlSite per control made by CWnd::CreateControl,
// with the COM objects the control talks to (client, in-place and control site with the
// ambient properties; the in-place frame; the event sink). The site owns the control; the
// COM objects hold the site only through a pointer that teardown clears, so a control that
// keeps them past teardown reaches nothing. UI thread of the container only.
#include <ole2.h>
#include <olectl.h>
#include <ocidl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "ui/framework/FrameworkInternal.h"

using namespace Ombra::Framework;
using Ombra::Client::Utility::CComPointer;

namespace {

// HIMETRIC units per inch; the container works at the screen's 96 pixels per inch.
constexpr long kHimetricPerInch = 2540;
constexpr long kPixelsPerInch = 96;

// MulDiv rounds to the nearest value. For example, 100 pixels is 100*2540/96 = 2645.83, giving
// 2646 HIMETRIC, and 2646 converts back to 100.006, giving 100.
long PixelsToHimetric(long pixels) { return MulDiv(pixels, kHimetricPerInch, kPixelsPerInch); }
long HimetricToPixels(long himetric) { return MulDiv(himetric, kPixelsPerInch, kHimetricPerInch); }

// Reference counting of the container's COM objects.
class RefCounted {
 protected:
  ULONG AddRefImpl() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  ULONG ReleaseImpl() {
    LONG refs = InterlockedDecrement(&m_refs);
    // The object deletes itself when the last reference goes. The virtual destructor makes this
    // delete reach the most derived type.
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
  }
  virtual ~RefCounted() = default;

 private:
  // Starts at one for the reference held by whoever creates the object, so construction needs no
  // extra AddRef.
  LONG m_refs = 1;
};

// QueryInterface's answer: the interface, counted, or nothing.
HRESULT Answer(IUnknown* object, void** out) {
  *out = object;
  // On no match *out has already been set to null, as QueryInterface requires.
  if (object == nullptr) return E_NOINTERFACE;
  object->AddRef();
  return S_OK;
}

// The part of IDispatch that neither the site nor the sink describes: no type information,
// no names.
class DispatchWithoutTypes : public IDispatch {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    // Name lookup always fails, so callers of the site or the sink must use dispatch ids.
    return DISP_E_UNKNOWNNAME;
  }
};

// Forward declarations are needed because CControlSite holds counted pointers to these classes
// before their definitions.
class SiteObject;
class FrameObject;
class SinkObject;

}  // namespace

// The owner of one hosted control. Not a COM object; see the file comment.
class CControlSite {
 public:
  // Only records the parameters. No COM object exists until Create runs.
  CControlSite(CWnd* wrapper, HWND container, UINT id, const RECT& rect)
      : m_wrapper(wrapper), m_container(container), m_id(id), m_rect(rect) {}
  ~CControlSite();

  // Returns false on any failed step. The caller then deletes the site, and the destructor tears
  // down whatever was built.
  bool Create(REFCLSID clsid, LPCWSTR windowName, DWORD style);
  // Unadvise, deactivate, close, destroy the window, drop the client site, release.
  void Teardown();

  CWnd* Wrapper() const { return m_wrapper; }
  HWND Container() const { return m_container; }
  HWND ControlWindow() const { return m_window; }
  IUnknown* Control() const { return m_control.Get(); }
  // Queries the control's IDispatch once and caches it. Returns null after teardown or when the
  // control has no IDispatch.
  IDispatch* Dispatch();
  // Stores the rectangle and passes it to the in-place object as both position and clip.
  void SetObjectRects(const RECT& rect);

  // Called by the COM objects while the site lives.
  void FireEvent(DISPID dispid, DISPPARAMS* params);
  const RECT& Rect() const { return m_rect; }
  IOleInPlaceFrame* Frame() const;
  IOleInPlaceObject* InPlaceObject() const { return m_inPlace.Get(); }

 private:
  bool AdviseEvents(REFCLSID clsid);
  bool FindEventInterface(REFCLSID clsid, IID* iid);

  // The CWnd that the control's window is bound to and that owns this site.
  CWnd* m_wrapper;
  // Parent window handle. It is passed to DoVerb and used to find the root frame and the CWnd that
  // receives events.
  HWND m_container;
  // Child id. It is set on the control's window and passed to OnControlEvent with each event.
  UINT m_id;
  // Position in container pixels. It serves as both position and clip in GetWindowContext.
  RECT m_rect;
  HWND m_window = nullptr;
  // The owning reference to the control. Teardown may park it in the thread's deferred list
  // instead of releasing it.
  CComPointer<IUnknown> m_control;
  CComPointer<IOleObject> m_oleObject;
  CComPointer<IOleInPlaceObject> m_inPlace;
  CComPointer<IDispatch> m_dispatch;
  // Set only when Advise succeeded, so Teardown unadvises only a live connection.
  CComPointer<IConnectionPoint> m_connectionPoint;
  // Advise cookie, needed by Unadvise.
  DWORD m_cookie = 0;
  CComPointer<SiteObject> m_site;
  CComPointer<FrameObject> m_frame;
  CComPointer<SinkObject> m_sink;
  // Makes Teardown run once, and stops Dispatch from querying the control again after teardown.
  bool m_torndown = false;
};

namespace {

// The in-place frame: the container's top-level window, with no tool space or menus.
class FrameObject : public IOleInPlaceFrame, public RefCounted {
 public:
  explicit FrameObject(CControlSite* site) : m_site(site) {}
  // After Detach, GetWindow fails with E_FAIL. A control that still holds the frame gets no
  // window.
  void Detach() { m_site = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    const bool known = iid == IID_IUnknown || iid == IID_IOleWindow ||
                       iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame;
    return Answer(known ? static_cast<IOleInPlaceFrame*>(this) : nullptr, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

  STDMETHODIMP GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = m_site != nullptr ? GetAncestor(m_site->Container(), GA_ROOT) : nullptr;
    return *window != nullptr ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // The frame has no toolbar space to offer the control.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE means the frame has no accelerator for the message.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  CControlSite* m_site;
};

// Client, in-place and control site in one object, and the ambient properties.
class SiteObject : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleControlSite,
                   public DispatchWithoutTypes,
                   public RefCounted {
 public:
  explicit SiteObject(CControlSite* site) : m_site(site) {}
  void Detach() { m_site = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    IUnknown* answer = nullptr;
    // IUnknown always maps through the IOleClientSite base, so every query for IUnknown returns
    // the same pointer, as COM identity needs.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      answer = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
      answer = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IOleControlSite) {
      answer = static_cast<IOleControlSite*>(this);
    } else if (iid == IID_IDispatch) {
      answer = static_cast<IDispatch*>(this);
    }
    return Answer(answer, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker != nullptr) *moniker = nullptr;
    return E_NOTIMPL;
  }
  // No IOleContainer is offered, so the control cannot enumerate other objects in the container.
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    if (container != nullptr) *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = m_site != nullptr ? m_site->Container() : nullptr;
    return *window != nullptr ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Once detached, the site refuses in-place activation.
  STDMETHODIMP CanInPlaceActivate() override { return m_site != nullptr ? S_OK : S_FALSE; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    // info may be null; the other four outputs are required.
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr)
      return E_POINTER;
    *frame = nullptr;
    *document = nullptr;
    if (m_site == nullptr) return E_UNEXPECTED;
    *frame = m_site->Frame();
    // The frame pointer goes out to the caller, which owns the reference, so it is counted here.
    if (*frame != nullptr) (*frame)->AddRef();
    *position = m_site->Rect();
    *clip = m_site->Rect();
    if (info != nullptr) {
      // cb is the caller's.
      info->fMDIApp = FALSE;
      info->hwndFrame = GetAncestor(m_site->Container(), GA_ROOT);
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  // The site accepts the control's requested rectangle as given and passes it back through
  // SetObjectRects.
  STDMETHODIMP OnPosRectChange(LPCRECT position) override {
    if (m_site == nullptr || position == nullptr) return E_UNEXPECTED;
    m_site->SetObjectRects(*position);
    return S_OK;
  }

  // IOleControlSite
  STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
  STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
  STDMETHODIMP GetExtendedControl(IDispatch** control) override {
    if (control != nullptr) *control = nullptr;
    return E_NOTIMPL;
  }
  // With the HIMETRIC-to-container flag, 2540 HIMETRIC gives 96.0. In the other direction the
  // float is truncated first: 10.7 pixels becomes 10, and 10*2540/96 = 264.58 rounds to 265.
  // Position and size flags are treated alike.
  STDMETHODIMP TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override {
    if (himetric == nullptr || container == nullptr) return E_POINTER;
    if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
      container->x = static_cast<float>(HimetricToPixels(himetric->x));
      container->y = static_cast<float>(HimetricToPixels(himetric->y));
    } else {
      himetric->x = PixelsToHimetric(static_cast<long>(container->x));
      himetric->y = PixelsToHimetric(static_cast<long>(container->y));
    }
    return S_OK;
  }
  STDMETHODIMP TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  STDMETHODIMP OnFocus(BOOL) override { return S_OK; }
  STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

  // IDispatch: the ambient properties.
  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    // Only property reads are answered. Puts and method calls report the member as not found.
    if (!(flags & DISPATCH_PROPERTYGET) || result == nullptr) return DISP_E_MEMBERNOTFOUND;
    // The result is initialized before the switch, so the default case returns an empty VARIANT.
    VariantInit(result);
    switch (dispid) {
      case DISPID_AMBIENT_USERMODE:
      case DISPID_AMBIENT_AUTOCLIP:
        // User mode and auto-clip are reported true.
        return Bool(result, true);
      case DISPID_AMBIENT_UIDEAD:
      case DISPID_AMBIENT_SHOWGRABHANDLES:
      case DISPID_AMBIENT_SHOWHATCHING:
      case DISPID_AMBIENT_DISPLAYASDEFAULT:
      case DISPID_AMBIENT_MESSAGEREFLECT:
      case DISPID_AMBIENT_SUPPORTSMNEMONICS:
        return Bool(result, false);
      // Colors come from the current system colors and are passed as 32-bit integers.
      case DISPID_AMBIENT_BACKCOLOR:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(GetSysColor(COLOR_WINDOW));
        return S_OK;
      case DISPID_AMBIENT_FORECOLOR:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(GetSysColor(COLOR_WINDOWTEXT));
        return S_OK;
      case DISPID_AMBIENT_LOCALEID:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(GetUserDefaultLCID());
        return S_OK;
      case DISPID_AMBIENT_APPEARANCE:
        result->vt = VT_I2;
        // The appearance value is reported as zero.
        result->iVal = 0;  // flat
        return S_OK;
      default:
        // Any other ambient property is reported as not found.
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  static HRESULT Bool(VARIANT* result, bool value) {
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  CControlSite* m_site;
};

// The control's event interface, whatever its IID: every call goes to the container's
// OnControlEvent.
class SinkObject : public DispatchWithoutTypes, public RefCounted {
 public:
  // events is the IID found by FindEventInterface. QueryInterface accepts it, so the connection
  // point can take the sink under that interface.
  SinkObject(CControlSite* site, REFIID events) : m_site(site), m_events(events) {}
  void Detach() { m_site = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    const bool known = iid == IID_IUnknown || iid == IID_IDispatch || iid == m_events;
    return Answer(known ? static_cast<IDispatch*>(this) : nullptr, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    // The result is initialized even when the sink is detached, so the caller never reads an
    // uninitialized VARIANT.
    if (result != nullptr) VariantInit(result);
    // After Detach, events are accepted and dropped.
    if (m_site == nullptr) return S_OK;
    // The handler may tear the control down: the sink and the control outlive this call.
    AddRef();
    ThreadState& state = CurrentThreadState();
    // controlCalls stays raised during the handler, so a Teardown inside it parks the control in
    // deferredControls instead of releasing it.
    ++state.controlCalls;
    m_site->FireEvent(dispid, params);
    --state.controlCalls;
    // This may delete the sink if the site has already dropped its reference during the handler.
    Release();
    return S_OK;
  }

 private:
  CControlSite* m_site;
  IID m_events;
};

// The default source interface of a coclass's type information.
bool DefaultSourceOf(ITypeInfo* coclass, IID* iid) {
  TYPEATTR* attributes = nullptr;
  if (FAILED(coclass->GetTypeAttr(&attributes))) return false;
  bool found = false;
  if (attributes->typekind == TKIND_COCLASS) {
    for (UINT i = 0; i < attributes->cImplTypes && !found; ++i) {
      INT flags = 0;
      if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
      // Both bits must be set. A default interface that is not a source, or a non-default source,
      // is skipped.
      if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) !=
          (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) {
        continue;
      }
      HREFTYPE reference = 0;
      CComPointer<ITypeInfo> source;
      if (SUCCEEDED(coclass->GetRefTypeOfImplType(i, &reference)) &&
          SUCCEEDED(coclass->GetRefTypeInfo(reference, source.Receive()))) {
        TYPEATTR* sourceAttributes = nullptr;
        if (SUCCEEDED(source->GetTypeAttr(&sourceAttributes))) {
          *iid = sourceAttributes->guid;
          found = true;
          source->ReleaseTypeAttr(sourceAttributes);
        }
      }
    }
  }
  // The coclass attributes are released whether or not a source was found.
  coclass->ReleaseTypeAttr(attributes);
  return found;
}

}  // namespace

// ---------------------------------------------------------------- CControlSite

CControlSite::~CControlSite() { Teardown(); }

IOleInPlaceFrame* CControlSite::Frame() const { return m_frame.Get(); }

IDispatch* CControlSite::Dispatch() {
  // Lazy and cached. After teardown m_control is null, and m_torndown stops any new query.
  if (!m_dispatch && m_control && !m_torndown) m_dispatch.QueryFrom(m_control.Get(), IID_IDispatch);
  return m_dispatch.Get();
}

bool CControlSite::FindEventInterface(REFCLSID clsid, IID* iid) {
  // The control's own word first, then its class's type information, then its class in the
  // type library of its dispatch interface.
  CComPointer<IProvideClassInfo2> info2;
  if (SUCCEEDED(info2.QueryFrom(m_control.Get(), IID_IProvideClassInfo2)) &&
      SUCCEEDED(info2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, iid))) {
    return true;
  }
  CComPointer<IProvideClassInfo> info;
  if (SUCCEEDED(info.QueryFrom(m_control.Get(), IID_IProvideClassInfo))) {
    CComPointer<ITypeInfo> coclass;
    if (SUCCEEDED(info->GetClassInfo(coclass.Receive())) && coclass &&
        DefaultSourceOf(coclass.Get(), iid)) {
      return true;
    }
  }
  // Dispatch caches the IDispatch in m_dispatch, so this step also serves later InvokeHelper
  // calls.
  IDispatch* dispatch = Dispatch();
  CComPointer<ITypeInfo> interfaceInfo;
  if (dispatch == nullptr ||
      FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, interfaceInfo.Receive())) ||
      !interfaceInfo) {
    return false;
  }
  CComPointer<ITypeLib> library;
  UINT index = 0;
  if (FAILED(interfaceInfo->GetContainingTypeLib(library.Receive(), &index)) || !library)
    return false;
  CComPointer<ITypeInfo> coclass;
  // Looks up the coclass by the class id that was used to create the control, then reads its
  // default source.
  return SUCCEEDED(library->GetTypeInfoOfGuid(clsid, coclass.Receive())) && coclass &&
         DefaultSourceOf(coclass.Get(), iid);
}

// Returns false, and hooks up no events, if no event IID is found, the control has no connection
// point for it, or Advise fails.
bool CControlSite::AdviseEvents(REFCLSID clsid) {
  IID events;
  if (!FindEventInterface(clsid, &events)) return false;
  CComPointer<IConnectionPointContainer> points;
  if (FAILED(points.QueryFrom(m_control.Get(), IID_IConnectionPointContainer))) return false;
  if (FAILED(points->FindConnectionPoint(events, m_connectionPoint.Receive()))) return false;
  // The sink is created only after a connection point is found. If Advise fails, the sink stays,
  // and Teardown detaches and drops it.
  m_sink.Attach(new SinkObject(this, events));
  const bool advised =
      SUCCEEDED(m_connectionPoint->Advise(static_cast<IDispatch*>(m_sink.Get()), &m_cookie));
  if (!advised) m_connectionPoint.Reset();
  return advised;
}

bool CControlSite::Create(REFCLSID clsid, LPCWSTR windowName, DWORD style) {
  // The control may be an in-process or a local server.
  if (FAILED(m_control.Create(clsid, IID_IUnknown, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)))
    return false;
  if (FAILED(m_oleObject.QueryFrom(m_control.Get(), IID_IOleObject))) return false;
  // Site and frame objects exist before the control is given its client site.
  m_site.Attach(new SiteObject(this));
  m_frame.Attach(new FrameObject(this));
  IOleClientSite* clientSite = static_cast<IOleClientSite*>(m_site.Get());

  DWORD misc = 0;
  // The return value is ignored; on failure misc stays 0, and the client site is then set after
  // InitNew.
  m_oleObject->GetMiscStatus(DVASPECT_CONTENT, &misc);
  const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
  // Controls that ask for their client site first get it before InitNew. All others get it after.
  if (siteFirst && FAILED(m_oleObject->SetClientSite(clientSite))) return false;
  // No persisted state: a new, empty control.
  CComPointer<IPersistStreamInit> persist;
  // InitNew's result is ignored; a control without IPersistStreamInit is used as it is.
  if (SUCCEEDED(persist.QueryFrom(m_control.Get(), IID_IPersistStreamInit))) persist->InitNew();
  if (!siteFirst && FAILED(m_oleObject->SetClientSite(clientSite))) return false;
  // A control without events is still usable.
  AdviseEvents(clsid);

  // The extent is in HIMETRIC. For example, a 200 by 150 pixel rectangle becomes 5292 by 3969.
  SIZEL extent{PixelsToHimetric(m_rect.right - m_rect.left),
               PixelsToHimetric(m_rect.bottom - m_rect.top)};
  m_oleObject->SetExtent(DVASPECT_CONTENT, &extent);
  // In-place activation creates the control's window as a child of m_container at m_rect.
  if (FAILED(m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, m_container,
                                 &m_rect))) {
    return false;
  }
  if (FAILED(m_inPlace.QueryFrom(m_control.Get(), IID_IOleInPlaceObject)) ||
      FAILED(m_inPlace->GetWindow(&m_window)) || m_window == nullptr) {
    return false;  // windowless controls are not hosted
  }
  // The child id is set on the control's own window.
  SetWindowLongPtrW(m_window, GWLP_ID, static_cast<LONG_PTR>(m_id));
  if (windowName != nullptr) SetWindowTextW(m_window, windowName);
  // SW_SHOWNA shows the window without activating it.
  ShowWindow(m_window, (style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
  // Create succeeds only if the wrapper can be bound to the control's window.
  return BindWindow(m_wrapper, m_window);
}

void CControlSite::SetObjectRects(const RECT& rect) {
  m_rect = rect;
  // Reached from OnPosRectChange and MoveControlSite. Before activation there is no in-place
  // object, and only m_rect changes.
  if (m_inPlace) m_inPlace->SetObjectRects(&m_rect, &m_rect);
}

void CControlSite::FireEvent(DISPID dispid, DISPPARAMS* params) {
  // If the container window has no permanent CWnd, the event is dropped.
  CWnd* container = LookupPermanent(m_container);
  if (container == nullptr) return;
  try {
    container->OnControlEvent(m_id, dispid, params);
  } catch (...) {
    // An event handler's fault stays on this side of the control.
  }
}

// The order matters. Events stop first, then the control is deactivated and closed, its window is
// unbound and destroyed, the client site is cleared, and finally the references are released.
void CControlSite::Teardown() {
  if (m_torndown) return;
  m_torndown = true;
  // No events while the control goes.
  if (m_connectionPoint) {
    m_connectionPoint->Unadvise(m_cookie);
    m_connectionPoint.Reset();
  }
  if (m_sink) m_sink->Detach();
  // In-place deactivation comes before Close.
  if (m_inPlace) m_inPlace->InPlaceDeactivate();
  if (m_oleObject) m_oleObject->Close(OLECLOSE_NOSAVE);
  // The wrapper lets go of the window; a window the control left behind goes now.
  if (m_window != nullptr) {
    // The wrapper is unbound only if it is still bound to this window.
    if (m_wrapper->m_hWnd == m_window) UnbindWindow(m_wrapper);
    // The control may already have destroyed its window during deactivation or close.
    if (IsWindow(m_window)) DestroyWindow(m_window);
    m_window = nullptr;
  }
  // The client site is cleared after Close, so the control stops calling into the site.
  if (m_oleObject) m_oleObject->SetClientSite(nullptr);
  m_dispatch.Reset();
  m_inPlace.Reset();
  m_oleObject.Reset();
  if (m_control) {
    ThreadState& state = CurrentThreadState();
    // A message handler or a control call may be on the stack. Releasing the last reference then
    // could destroy the control under it, so the reference waits for ReleaseDeferredControls.
    if (state.depth > 0 || state.controlCalls > 0) {
      state.deferredControls.push_back(std::move(m_control));  // a call may be on the stack
    } else {
      m_control.Reset();
    }
  }
  if (m_site) {
    // Detached before release, so a control that still holds the site reaches nothing.
    m_site->Detach();
    m_site.Reset();
  }
  if (m_frame) {
    m_frame->Detach();
    m_frame.Reset();
  }
  // The sink was already detached above, so this drops only the site's own reference.
  m_sink.Reset();
}

// ---------------------------------------------------------------- registry

namespace Ombra {
namespace Framework {

void DestroyControlSite(CWnd* control) {
  CControlSite*& slot = CWndAccess::Site(control);
  CControlSite* site = slot;
  if (site == nullptr) return;
  // The slot is cleared before the delete, so a reentrant call during teardown finds no site.
  slot = nullptr;
  auto& sites = CurrentThreadState().controlSites;
  sites.erase(std::remove(sites.begin(), sites.end(), site), sites.end());
  delete site;  // tears down
}

void ReleaseDeferredControls() {
  ThreadState& state = CurrentThreadState();
  // Does nothing while a message is dispatching or a control call is active. Those paths call it
  // again once they unwind.
  if (state.depth > 0 || state.controlCalls > 0 || state.deferredControls.empty()) return;
  // Released after the swap: a control's release may defer another one.
  std::vector<CComPointer<IUnknown>> controls;
  // Swapping first leaves the thread's list empty and usable if a release below defers another
  // control.
  controls.swap(state.deferredControls);
  controls.clear();
}

void MoveControlSite(CWnd* control, const RECT& rect) {
  if (CControlSite* site = CWndAccess::Site(control)) site->SetObjectRects(rect);
}

// Wrappers are collected first because DestroyControlSite erases entries from sites, which would
// break the loop.
void DestroyControlSitesOf(HWND window) {
  auto& sites = CurrentThreadState().controlSites;
  if (sites.empty()) return;
  // The container goes (its children still exist), or a control's own window goes.
  std::vector<CWnd*> doomed;
  for (CControlSite* site : sites) {
    if (site->Container() == window || site->ControlWindow() == window)
      doomed.push_back(site->Wrapper());
  }
  for (CWnd* control : doomed) DestroyControlSite(control);
}

}  // namespace Framework
}  // namespace Ombra

// ---------------------------------------------------------------- CWnd's container calls

BOOL CWnd::CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect,
                         CWnd* parent, UINT id) {
  // A wrapper hosts at most one window or control, and the parent must already have a window.
  if (m_hWnd != nullptr || m_controlSite != nullptr || parent == nullptr ||
      parent->m_hWnd == nullptr) {
    return FALSE;
  }
  ThreadState& state = CurrentThreadState();
  // EnableControlContainer must already have succeeded on this thread.
  if (!state.oleInitialized) return FALSE;
  std::unique_ptr<CControlSite> site(new CControlSite(this, parent->m_hWnd, id, rect));
  if (!site->Create(clsid, windowName, style)) return FALSE;  // the site's destructor tears down
  // Ownership passes to the wrapper; DestroyControlSite deletes the site later.
  m_controlSite = site.release();
  state.controlSites.push_back(m_controlSite);
  return TRUE;
}

IUnknown* CWnd::GetControlUnknown() const {
  return m_controlSite != nullptr ? m_controlSite->Control() : nullptr;
}

HRESULT CWnd::InvokeHelper(DISPID id, WORD flags, VARIANT* result, UINT argCount, VARIANT* args) {
  IDispatch* dispatch = m_controlSite != nullptr ? m_controlSite->Dispatch() : nullptr;
  if (dispatch == nullptr) return E_NOINTERFACE;
  // A null args is allowed only when argCount is zero.
  if (argCount > 0 && args == nullptr) return E_INVALIDARG;
  // IDispatch takes the arguments last first.
  std::vector<VARIANT> reversed(args != nullptr ? args : nullptr,
                                args != nullptr ? args + argCount : nullptr);
  // For example, LoadMovie's {layer, url} becomes rgvarg {url, layer}.
  std::reverse(reversed.begin(), reversed.end());
  // Property puts must name their single argument DISPID_PROPERTYPUT.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.cArgs = argCount;
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &named;
  }
  EXCEPINFO exception{};
  UINT badArgument = 0;
  // The result is initialized before the call, so it is a valid empty VARIANT on failure.
  if (result != nullptr) VariantInit(result);
  HRESULT hr = E_UNEXPECTED;
  // This object may be deleted by an event handler during the call: no member is touched
  // after it.
  ThreadState& state = CurrentThreadState();
  ++state.controlCalls;
  try {
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception,
                          &badArgument);
  } catch (...) {
    hr = E_UNEXPECTED;  // a control must not throw; if one does, it is a failed call
  }
  --state.controlCalls;
  // Any control parked during the call is released here, once no call remains on the stack.
  ReleaseDeferredControls();
  // The exception strings are owned by the caller and freed whether or not the call raised one.
  // SysFreeString accepts null.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  // A dispatch exception is reported as its own error code when the control supplied one.
  if (hr == DISP_E_EXCEPTION && exception.scode != 0) hr = exception.scode;
  return hr;
}

// value is initialized by InvokeHelper and owned by the caller, which must clear it.
HRESULT CWnd::GetProperty(DISPID id, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  return InvokeHelper(id, DISPATCH_PROPERTYGET, value, 0, nullptr);
}

HRESULT CWnd::SetProperty(DISPID id, const VARIANT& value) {
  VARIANT argument = value;  // shallow: the callee does not own it
  return InvokeHelper(id, DISPATCH_PROPERTYPUT, nullptr, 1, &argument);
}

// Initializes OLE once per thread. Any success code from OleInitialize counts, and later calls
// return TRUE at once.
BOOL EnableControlContainer() {
  ThreadState& state = CurrentThreadState();
  if (state.oleInitialized) return TRUE;
  HRESULT result = OleInitialize(nullptr);
  if (FAILED(result)) return FALSE;
  state.oleInitialized = true;
  return TRUE;
}
