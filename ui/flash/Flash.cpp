/*
 * Hosts the Shockwave Flash control as a child that fills this window and relays traffic both
 * ways. OnCreate creates the control, records it in ms_mapWindow2FlashObject and subclasses its
 * window. ByPassFlashConextMenuWindowProc then finds this object and lets listeners handle hit
 * tests, right presses and caption drags before the control's own procedure. Control events arrive
 * through OnControlEvent, are decoded from DISPPARAMS and fired to IFlashEvent listeners.
 * OnDestroy and the destructor undo the subclassing, and m_alive lets frames on the stack notice a
 * delete.
 */
#include "ui/flash/Flash.h"

#include <oleauto.h>

namespace Ombra {
namespace Client {
namespace UI {

namespace {

const wchar_t kControlName[] = L"LoomFlash";
const DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;  // 0x54000000
const wchar_t kNullReply[] = L"<null/>";
const long kHitError = -2;  // HTERROR
// This value is what the hit-test relay and HandleControlMessage both read as "pass the message to
// the control".
const LRESULT kLetControlAnswer = 1;
const WPARAM kEscape = VK_ESCAPE;

// Argument i (in call order) of an event: the control passes them last first.
VARIANT* EventArgument(DISPPARAMS* params, UINT i) {
  if (params == nullptr || i >= params->cArgs) return nullptr;
  // Reverse order: with cArgs 2, argument 0 is rgvarg[1] and argument 1 is rgvarg[0]. An index out
  // of range returns null, which makes the readers fail.
  return &params->rgvarg[params->cArgs - 1 - i];
}

bool ReadLong(DISPPARAMS* params, UINT i, long& value) {
  VARIANT* argument = EventArgument(params, i);
  if (argument == nullptr) return false;
  VARIANT converted;
  VariantInit(&converted);
  // Coerces any convertible argument, so a BSTR "42" becomes 42. A failed conversion leaves value
  // unchanged and returns false.
  if (FAILED(VariantChangeType(&converted, argument, 0, VT_I4))) return false;
  value = converted.lVal;
  return true;
}

bool ReadText(DISPPARAMS* params, UINT i, std::wstring& text) {
  VARIANT* argument = EventArgument(params, i);
  if (argument == nullptr) return false;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, argument, 0, VT_BSTR))) return false;
  // A null BSTR counts as success but leaves text as it was. The length comes from SysStringLen,
  // so embedded nulls are kept; VariantClear frees the converted copy.
  if (converted.bstrVal != nullptr) text.assign(converted.bstrVal, SysStringLen(converted.bstrVal));
  VariantClear(&converted);
  return true;
}

// Moves rect by the least that puts it inside area, left and top edges first.
void ClampInto(RECT& rect, const RECT& area) {
  // For example, rect (-10,20,90,120) in area (0,0,800,600) moves by +10 to (0,20,100,120). A rect
  // wider or taller than area ends flush with the right or bottom edge, since those steps run
  // last.
  if (rect.left < area.left) OffsetRect(&rect, area.left - rect.left, 0);
  if (rect.top < area.top) OffsetRect(&rect, 0, area.top - rect.top);
  if (rect.right > area.right) OffsetRect(&rect, area.right - rect.right, 0);
  if (rect.bottom > area.bottom) OffsetRect(&rect, 0, area.bottom - rect.bottom);
}

}  // namespace

std::map<HWND, CFlash*> CFlash::ms_mapWindow2FlashObject;

CFlash::CFlash() : m_alive(std::make_shared<bool>(true)) {}

CFlash::~CFlash() {
  *m_alive = false;
  // m_alive is cleared first so that a HandleControlMessage frame below this delete stops touching
  // members. RestoreControlProc runs again after DestroyWindow, so the map entries go even when no
  // OnDestroy ran.
  DestroyWindow();
  RestoreControlProc();
}

void CFlash::AddEventHandler(IFlashEvent* handler) { m_listeners.Add(handler); }

void CFlash::RemoveEventHandler(IFlashEvent* handler) { m_listeners.Remove(handler); }

bool CFlash::IsFlashControlReady() const {
  return m_control.m_hWnd != nullptr && IsWindow(m_control.m_hWnd);
}

void CFlash::Record(HRESULT result) {
  // Only failures are kept, so a later success leaves the earlier error in place.
  if (FAILED(result)) m_lastError = result;
}

void CFlash::LoadMovie(long layer, const wchar_t* url) {
  if (!IsFlashControlReady()) return;
  // The serial is counted before the load starts, so any event fired within this call already sees
  // the new serial.
  ++m_movieSerial;
  Record(m_control.LoadMovie(layer, url));
}

CString CFlash::CallFunction(const wchar_t* request) {
  if (!IsFlashControlReady()) return CString(kNullReply);
  std::wstring reply;
  const HRESULT result = m_control.CallFunction(request, reply);
  Record(result);
  // A failed call returns an empty string, not kNullReply, so callers can tell a missing control
  // from a failed call.
  return FAILED(result) ? CString() : CString(std::move(reply));
}

void CFlash::SetReturnValue(const wchar_t* resultXml) {
  if (IsFlashControlReady()) Record(m_control.SetReturnValue(resultXml));
}

void CFlash::Stop() {
  // Without a control there is no movie to stop.
  if (IsFlashControlReady()) Record(m_control.Stop());
}

void CFlash::SetCaptionRect(CRect caption, CRect excluded) {
  m_caption = caption;
  m_excluded = excluded;
}

CFlash* CFlash::FindObject(HWND control) {
  const auto found = ms_mapWindow2FlashObject.find(control);
  return found != ms_mapWindow2FlashObject.end() ? found->second : nullptr;
}

void CFlash::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CWnd::PreSubclassWindow();
}

int CFlash::OnCreate(LPCREATESTRUCTW cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  RECT client = {};
  GetClientRect(&client);
  // The control fills the client area, and OnSize keeps it that way.
  if (m_control.CreateControl(CShockwaveFlash::kClsid, kControlName, kControlStyle, client, this,
                              kControlId) &&
      IsFlashControlReady()) {
    // A window handle of a freed host may come back for this control: the entry is replaced.
    ms_mapWindow2FlashObject[m_control.m_hWnd] = this;
    // The map entry is set before the procedure swap, so the first message routed to the new
    // procedure finds this object. The old procedure that comes back is what HandleControlMessage
    // forwards to. A failed creation still returns 0: the host window exists, and each call checks
    // IsFlashControlReady.
    m_previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_control.m_hWnd, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(&ByPassFlashConextMenuWindowProc)));
  }
  return 0;
}

void CFlash::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (IsFlashControlReady()) m_control.MoveWindow(0, 0, cx, cy, TRUE);
}

void CFlash::RestoreControlProc() {
  HWND control = m_control.m_hWnd;
  // The old procedure is put back only while the control's window exists. Then each entry naming
  // this object is erased, whatever window it is keyed by.
  if (m_previousProc != nullptr && control != nullptr && IsWindow(control)) {
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
  }
  m_previousProc = nullptr;
  for (auto it = ms_mapWindow2FlashObject.begin(); it != ms_mapWindow2FlashObject.end();) {
    it = it->second == this ? ms_mapWindow2FlashObject.erase(it) : std::next(it);
  }
}

void CFlash::OnDestroy() {
  // Order matters: the movie stops while the control still exists, and the subclassing is undone
  // so no more control messages reach this object. Only then is the control's window destroyed.
  Stop();
  RestoreControlProc();
  CWnd::OnDestroy();
  Detach();
  if (IsFlashControlReady()) m_control.DestroyWindow();
}

BOOL CFlash::OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) {
  // Events of other child controls go to the base. An unknown dispid, or an argument that will not
  // convert, returns FALSE.
  if (controlId != kControlId) return CWnd::OnControlEvent(controlId, dispid, params);
  std::wstring first, second;
  long value = 0;
  switch (dispid) {
    case CShockwaveFlash::kFlashCallEvent:
      if (!ReadText(params, 0, first)) return FALSE;
      OnShockwaveFlash_FlashCall(first.c_str());
      return TRUE;
    case CShockwaveFlash::kReadyStateChangeEvent:
      if (!ReadLong(params, 0, value)) return FALSE;
      OnShockwaveFlash_ReadyStateChange(value);
      return TRUE;
    case CShockwaveFlash::kProgressEvent:
      if (!ReadLong(params, 0, value)) return FALSE;
      OnShockwaveFlash_Progress(value);
      return TRUE;
    case CShockwaveFlash::kFSCommandEvent:
      // FSCommand carries two strings, command then args, and both must convert.
      if (!ReadText(params, 0, first) || !ReadText(params, 1, second)) return FALSE;
      OnShockwaveFlash_FSCommand(first.c_str(), second.c_str());
      return TRUE;
    default:
      return FALSE;
  }
}

void CFlash::OnShockwaveFlash_FlashCall(const wchar_t* request) {
  m_listeners.Fire(&IFlashEvent::OnFlashCall, this, request);
}

void CFlash::OnShockwaveFlash_ReadyStateChange(long state) {
  m_listeners.Fire(&IFlashEvent::OnReadyStateChange, this, state);
}

void CFlash::OnShockwaveFlash_Progress(long percent) {
  m_listeners.Fire(&IFlashEvent::OnProgress, this, percent);
}

void CFlash::OnShockwaveFlash_FSCommand(const wchar_t* command, const wchar_t* args) {
  m_listeners.Fire(&IFlashEvent::OnFSCommand, this, command, args);
}

LRESULT CFlash::OnRightButtonDownInFlash(UINT wParam, LONG lParam) {
  const POINT point = CPoint(static_cast<LPARAM>(lParam));
  bool callDefault = true;
  m_listeners.Fire(&IFlashEvent::OnRightButtonDown, this, wParam, point, &callDefault);
  // If any listener clears callDefault, this returns 0, and HandleControlMessage then swallows the
  // press.
  return callDefault ? 1 : 0;
}

LRESULT CFlash::OnNcHitTestInFlash(UINT, LONG lParam) {
  const POINT point = CPoint(static_cast<LPARAM>(lParam));
  bool callDefault = true;
  long result = kHitError;
  m_listeners.Fire(&IFlashEvent::OnNcHitTest, this, point, &callDefault, &result);
  // A listener that clears callDefault has its result used as the hit-test code. Otherwise 1 sends
  // the message on to the control.
  return callDefault ? kLetControlAnswer : result;
}

BOOL CFlash::TrackMove() {
  // A drag starts only when it is enabled and the cursor, in screen coordinates, lies in the
  // caption but outside the excluded rectangle. Both rectangles are kept in this window's client
  // coordinates.
  if (!m_trackMove || m_hWnd == nullptr) return FALSE;
  POINT start = {};
  GetCursorPos(&start);
  CRect caption = m_caption;
  CRect excluded = m_excluded;
  ClientToScreen(&caption);
  ClientToScreen(&excluded);
  if (!caption.PtInRect(start) || excluded.PtInRect(start)) return FALSE;
  HWND parent = ::GetParent(m_hWnd);
  RECT startRect = {};
  // The dragged window keeps its own size.
  if (parent != nullptr) ::GetWindowRect(parent, &startRect);
  // Capture keeps mouse messages coming here when the cursor leaves the window, and the loop runs
  // until capture is lost.
  SetCapture();
  MSG message = {};
  while (::GetCapture() == m_hWnd) {
    bool quit = false;
    // Pending paints are dispatched first so that windows uncovered by the move repaint while this
    // loop holds the thread. A WM_QUIT found here is posted again for the outer loop.
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(0);
        quit = true;
        break;
      }
      DispatchMessageW(&message);
    }
    if (quit) break;
    // GetMessage returns 0 on WM_QUIT, which is reposted with its exit code, and -1 on error;
    // either ends the drag.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (message.message == WM_LBUTTONUP) break;
    if (message.message == WM_MOUSEMOVE) {
      if (parent == nullptr) continue;
      RECT moved = startRect;
      // The parent's starting rect moves by the cursor's travel. With start (100,100) and the
      // pointer at (130,90), startRect (50,50,450,350) becomes (80,40,480,340). It is then kept
      // inside the work area of the monitor under the pointer.
      OffsetRect(&moved, message.pt.x - start.x, message.pt.y - start.y);
      MONITORINFO monitor = {};
      monitor.cbSize = sizeof(monitor);
      if (GetMonitorInfoW(MonitorFromPoint(message.pt, MONITOR_DEFAULTTONEAREST), &monitor)) {
        ClampInto(moved, monitor.rcWork);
      }
      ::MoveWindow(parent, moved.left, moved.top, moved.right - moved.left,
                   moved.bottom - moved.top, TRUE);
      continue;
    }
    // Escape ends the drag where it is; other key presses are swallowed, so the movie sees no keys
    // during a drag.
    if (message.message == WM_KEYDOWN) {
      if (message.wParam == kEscape) break;
      continue;
    }
    DispatchMessageW(&message);
  }
  if (::GetCapture() == m_hWnd) ReleaseCapture();
  // Returns TRUE once a drag has started, however it ended.
  return TRUE;
}

LRESULT CALLBACK CFlash::ByPassFlashConextMenuWindowProc(HWND window, UINT message, WPARAM wParam,
                                                         LPARAM lParam) {
  CFlash* flash = FindObject(window);
  // Only windows in the map are handled; a message for any other window returns 0.
  if (flash == nullptr) return 0;
  try {
    return flash->HandleControlMessage(window, message, wParam, lParam);
  } catch (...) {
    return 0;  // nothing a listener throws leaves the window procedure
  }
}

LRESULT CFlash::HandleControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT answer =
          OnNcHitTestInFlash(static_cast<UINT>(wParam), static_cast<LONG>(lParam));
      // Any answer other than 1 is a listener's hit-test code, and the control never sees the
      // message.
      if (answer != kLetControlAnswer) return answer;
      break;
    }
    case WM_LBUTTONDOWN: {
      // This is taken before TrackMove, whose message loop can run a listener that deletes this
      // object. If that happens, members are not touched again.
      const std::shared_ptr<bool> alive = m_alive;
      // A press that dragged the window ended with its release inside the drag: the movie
      // sees neither, not a press that never comes up.
      if (TrackMove()) return 0;
      if (!*alive) return 0;
      break;
    }
    case WM_RBUTTONDOWN:
      if (OnRightButtonDownInFlash(static_cast<UINT>(wParam), static_cast<LONG>(lParam)) == 0) {
        return 0;
      }
      break;
    default:
      break;
  }
  if (m_previousProc == nullptr) {
    // Once the subclassing is undone, only WM_NCDESTROY still gets default handling; every other
    // message is dropped.
    return message == WM_NCDESTROY ? ::DefWindowProcW(window, message, wParam, lParam) : 0;
  }
  // Without its host the control gets only its last message, so it can let go of its window.
  if ((m_hWnd == nullptr || !IsWindow(m_hWnd)) && message != WM_NCDESTROY) return 0;
  const std::shared_ptr<bool> alive = m_alive;
  const WNDPROC previous = m_previousProc;
  // m_nesting counts calls into the control's procedure that have not yet returned, and listeners
  // read it through IsInCallback.
  ++m_nesting;
  const LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
  // If the object was deleted during the call, nothing of it is touched, m_nesting included.
  if (!*alive) return result;
  --m_nesting;
  if (message == WM_NCDESTROY) {
    // The control's window is gone: no entry may outlive it.
    m_previousProc = nullptr;
    ms_mapWindow2FlashObject.erase(window);
  }
  // OnEndNestCallback fires only when the outermost call returns, so a listener can hold work
  // until the control is out of its procedure.
  if (m_nesting == 0) m_listeners.Fire(&IFlashEvent::OnEndNestCallback, this);
  return result;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
