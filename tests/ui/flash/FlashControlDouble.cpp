// The Flash control double: an in-place ActiveX control with the Flash control's class id,
// dispatch ids and event interface.
#include "tests/ui/flash/FlashControlDouble.h"

#include <olectl.h>

#include "tests/support/InPlaceControl.h"

namespace {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
const CLSID kFlashClsid = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The control's event interface. {D27CDB6D-AE6D-11CF-96B8-444553540000}
const IID kFlashEventsIid = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Dispatch ids shared with the host. Invoke serves only kLoadMovie, kCallFunction, kSetReturnValue
// and kStop; the other four are ids of events the control fires.
const DISPID kLoadMovie = 142;
const DISPID kCallFunction = 198;
const DISPID kSetReturnValue = 199;
const DISPID kStop = 113;
const DISPID kFlashCall = 197;
const DISPID kReadyStateChange = -609;
const DISPID kProgress = 1958;
const DISPID kFSCommand = 150;
// Window class the control's window is made with; RegisterFlashDouble registers it with
// ControlWindowProc.
const wchar_t kWindowClass[] = L"FlashControlDoubleWindow";
// CallFunction's reply for any function name that has no entry in FlashDoubleScript::replies.
const wchar_t kUndefinedReply[] = L"<undefined/>";

class CFlashDouble;
// g_current points at the control made last. g_script is set by RegisterFlashDouble and cleared by
// RevokeFlashDouble. While g_script is null, Invoke fails with E_UNEXPECTED and the window
// procedure hands every message to DefWindowProcW.
CFlashDouble* g_current = nullptr;
FlashDoubleScript* g_script = nullptr;

std::wstring FunctionName(const std::wstring& request) {
  const size_t start = request.find(L"name=\"");
  if (start == std::wstring::npos) return std::wstring();
  const size_t end = request.find(L'"', start + 6);
  return end == std::wstring::npos ? std::wstring() : request.substr(start + 6, end - start - 6);
}

// Only a non-null BSTR gives text, with its length taken from SysStringLen; any other type gives
// an empty string.
std::wstring Text(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal != nullptr
             ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
             : std::wstring();
}

// Button messages are logged and swallowed, so DefWindowProcW never sees them. WM_NCHITTEST always
// answers HTCLIENT. WM_USER sends WM_USER + 1 synchronously to the same window, so a second
// message is handled inside the first one.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_script != nullptr) {
    switch (message) {
      case WM_LBUTTONDOWN:
        g_script->calls.push_back(L"lbuttondown");
        return 0;
      case WM_LBUTTONUP:
        g_script->calls.push_back(L"lbuttonup");
        return 0;
      case WM_RBUTTONDOWN:
        g_script->calls.push_back(L"rbuttondown");
        return 0;
      case WM_RBUTTONUP:
        g_script->calls.push_back(L"rbuttonup");
        return 0;
      case WM_NCHITTEST:
        return HTCLIENT;
      case WM_USER:
        SendMessageW(window, WM_USER + 1, 0, 0);
        return 0;  // a nested message
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The shared skeleton plus the four methods the host calls and the control's events.
class CFlashDouble final : public Ombra::TestSupport::CInPlaceControl {
 public:
  CFlashDouble() : CInPlaceControl(kFlashClsid, kFlashEventsIid, kWindowClass) { g_current = this; }
  // g_current is cleared only when it still points at this control, so destroying an older control
  // leaves a newer one reachable.
  ~CFlashDouble() override {
    DestroyControlWindow();
    if (g_current == this) g_current = nullptr;
    if (g_script != nullptr) g_script->released = true;
  }

  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    FlashDoubleScript* script = g_script;
    if (script == nullptr) return E_UNEXPECTED;
    switch (dispid) {
      case kLoadMovie:
        // DISPPARAMS holds its arguments in reverse order, so rgvarg[0] is the last of the two:
        // the URL. The three events fire synchronously before LoadMovie returns.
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
        // The call is logged before it fails, so tests see both the attempt and the failure.
        if (script->failCalls) {
          if (exception != nullptr) exception->scode = E_FAIL;
          return DISP_E_EXCEPTION;
        }
        // The callback is copied and cleared before it fires. A CallFunction the host makes while
        // handling it therefore does not fire it again. It also reaches the host before the outer
        // call has its reply.
        if (!script->callBackDuringCall.empty()) {
          const std::wstring callBack = script->callBackDuringCall;
          script->callBackDuringCall.clear();
          FireText(kFlashCall, callBack.c_str(), nullptr);
        }
        const auto reply = script->replies.find(FunctionName(request));
        // The BSTR is allocated for the caller, who owns it.
        if (result != nullptr) {
          result->vt = VT_BSTR;
          result->bstrVal = SysAllocString(reply != script->replies.end() ? reply->second.c_str()
                                                                          : kUndefinedReply);
        }
        return S_OK;
      }
      case kSetReturnValue:
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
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

  void FireLong(DISPID dispid, long value) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = value;
    Fire(dispid, &argument, 1);
  }
  // One or two texts, in call order.
  void FireText(DISPID dispid, const wchar_t* first, const wchar_t* second) {
    // With no sink, it returns before any BSTR is allocated. second goes into the array first
    // because arguments are stored in reverse, so the handler receives first, then second. A null
    // first is passed as a VT_BSTR holding a null pointer.
    if (!HasSink()) return;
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
    AddRef();  // the host may let go of the control while it handles the event
    Fire(dispid, arguments, count);
    // Frees the BSTRs after Fire returns. The AddRef before Fire keeps the object alive until
    // Release.
    for (UINT i = 0; i < count; ++i) VariantClear(&arguments[i]);
    Release();
  }

 private:
  void OnActivated(HWND window) override {
    if (g_script != nullptr) g_script->window = window;
  }
};

// The class object makes a new CFlashDouble for each creation request; each new one replaces
// g_current.
Ombra::TestSupport::CInPlaceControlFactory g_factory([] { return new CFlashDouble(); });

}  // namespace

// Entries must match as whole strings; substrings do not count.
bool FlashDoubleScript::Has(const std::wstring& call) const { return Count(call) > 0; }

int FlashDoubleScript::Count(const std::wstring& call) const {
  int count = 0;
  for (const std::wstring& entry : calls) count += entry == call ? 1 : 0;
  return count;
}

// g_script is set before the class object is registered, so a control created right away already
// has a script to write into.
DWORD RegisterFlashDouble(FlashDoubleScript* script) {
  g_script = script;
  return Ombra::TestSupport::RegisterInPlaceControl(kFlashClsid, &g_factory, kWindowClass,
                                                    ControlWindowProc);
}

// A control that outlives this call then gets E_UNEXPECTED from Invoke, and its window passes
// every message on to DefWindowProcW.
void RevokeFlashDouble(DWORD cookie) {
  CoRevokeClassObject(cookie);
  g_script = nullptr;
}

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
