/*
 * Carries ExternalInterface traffic both ways between the bound CFlash and the host's
 * IFlashCallEvent. Call packs up to fifteen arguments into a call record, serializes it to UTF-8
 * XML, converts that to wide text for CallFunction, and decodes the reply with the proxy's number
 * mode. OnFlashCall runs the reverse path: a length check, conversion and decoding, then it either
 * records the movie's request for right-button messages or passes the call to the handler and
 * sends the encoded result back as the return value.
 */
#include "ui/flash/FlashExternalInterfaceProxy.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "utility/Utf8.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace UI {

// A movie that calls this name is marked as wanting the right-button message; that call never
// reaches the handler.
const wchar_t* const CFlashExternalInterfaceProxy::ms_strSupportMessageCallBackFunctionName =
    L"GiveMeMyMessage";
const wchar_t* const CFlashExternalInterfaceProxy::kRightButtonCallback =
    L"onReflectMessage_RightButtonDown";

CFlashExternalInterfaceProxy::CFlashExternalInterfaceProxy(enmFlashNumberDecodeMode mode)
    : m_mode(mode) {}

CFlashExternalInterfaceProxy::CFlashExternalInterfaceProxy(
    const CFlashExternalInterfaceProxy& other) = default;

CFlashExternalInterfaceProxy& CFlashExternalInterfaceProxy::operator=(
    const CFlashExternalInterfaceProxy& other) = default;

CFlashExternalInterfaceProxy::~CFlashExternalInterfaceProxy() = default;

void CFlashExternalInterfaceProxy::BindFlash(CFlash* flash) {
  // A null flash is ignored, leaving any earlier binding in place.
  if (flash == nullptr) return;
  m_flash = flash;
  flash->AddEventHandler(this);
}

CFlashArgument CFlashExternalInterfaceProxy::Call(
    const wchar_t* functionName, const CFlashArgument& a1, const CFlashArgument& a2,
    const CFlashArgument& a3, const CFlashArgument& a4, const CFlashArgument& a5,
    const CFlashArgument& a6, const CFlashArgument& a7, const CFlashArgument& a8,
    const CFlashArgument& a9, const CFlashArgument& a10, const CFlashArgument& a11,
    const CFlashArgument& a12, const CFlashArgument& a13, const CFlashArgument& a14,
    const CFlashArgument& a15) {
  CFlashArgument result;
  // An empty name or an unbound proxy returns the invalid result without touching the movie.
  if (functionName == nullptr || *functionName == L'\0' || m_flash == nullptr) return result;
  // Parameters the caller leaves out default to InvalidFlashArgument, so Call(L"f", 1L, 2.0) sends
  // two arguments; an invalid a2 also drops a3 and everything after it.
  const CFlashArgument* arguments[kMaxCallArguments] = {&a1, &a2,  &a3,  &a4,  &a5,  &a6,  &a7, &a8,
                                                        &a9, &a10, &a11, &a12, &a13, &a14, &a15};
  CFlashExternalInterfaceCall call;
  call.SetFunctionName(functionName);
  for (const CFlashArgument* argument : arguments) {
    if (!argument->IsValid()) break;  // the list ends at the first invalid argument
    call.AddArgument(*argument);
  }
  std::wstring request;
  // EncodeInvoke yields UTF-8 while the control takes wide text; a failed conversion returns
  // invalid.
  if (!Utility::Utf8ToWideString(CFlashExternalInterfaceSerializer::EncodeInvoke(call).c_str(),
                                 request)) {
    return result;
  }
  const CString reply = m_flash->CallFunction(request.c_str());
  std::string utf8;
  // A reply that fails conversion leaves result invalid; one that parses without a root element is
  // also invalid, through DecodeValue's reset.
  if (Utility::WideToUtf8String(reply.GetString(), utf8)) {
    CFlashExternalInterfaceSerializer::DecodeResult(utf8.data(), utf8.size(), result, m_mode);
  }
  return result;
}

void CFlashExternalInterfaceProxy::OnFlashCall(CFlash* flash, const wchar_t* request) {
  // Without a handler the call is dropped and no return value is set.
  IFlashCallEvent* handler = m_handler;
  if (handler == nullptr) return;
  // Each UTF-16 unit is at least one UTF-8 byte: a call of more units than the decoder takes
  // bytes is refused by its length (read no further than one unit past the cap), before it is
  // converted or scanned.
  std::string utf8;
  if (request == nullptr || *request == L'\0' ||
      wcsnlen(request, Utility::kMaxXmlBytes + 1) > Utility::kMaxXmlBytes ||
      !Utility::WideToUtf8String(request, utf8)) {
    handler->OnInvalidExternalCall(flash, request);
    return;
  }
  CFlashExternalInterfaceCall call;
  // A document without an invoke element, or with no usable name, fails here.
  if (!CFlashExternalInterfaceSerializer::DecodeInvoke(utf8.data(), utf8.size(), call, m_mode)) {
    handler->OnInvalidExternalCall(flash, request);
    return;
  }
  // The serial ties the acceptance to the movie playing now; no return value is set for this call.
  if (std::wcscmp(call.GetFunctionName(), ms_strSupportMessageCallBackFunctionName) == 0) {
    m_movieAcceptsRightButton = true;
    m_acceptingFlash = flash;
    m_acceptingMovie = flash != nullptr ? flash->GetMovieSerial() : 0;
    return;
  }
  const CFlashArgument value = handler->OnExternalCall(flash, call);
  std::wstring reply;
  // The control gets a return value only when flash is given and the handler's value encodes and
  // converts.
  if (flash != nullptr &&
      Utility::Utf8ToWideString(CFlashExternalInterfaceSerializer::EncodeResult(value).c_str(),
                                reply)) {
    flash->SetReturnValue(reply.c_str());
  }
}

bool CFlashExternalInterfaceProxy::MovieAcceptsRightButton(CFlash* flash) const {
  // The flag, the same CFlash and the serial recorded when the movie asked must all match; a null
  // flash gives false.
  return m_movieAcceptsRightButton && flash == m_acceptingFlash && flash != nullptr &&
         flash->GetMovieSerial() == m_acceptingMovie;
}

void CFlashExternalInterfaceProxy::OnRightButtonDown(CFlash* flash, UINT flags, POINT point,
                                                     bool* callDefault) {
  // Without an out flag nothing happens, not even the handler call.
  if (callDefault == nullptr) return;
  *callDefault = false;
  // The default starts off; a handler that clears proceed keeps it off and the movie is not
  // called.
  if (m_handler != nullptr) {
    bool proceed = true;
    m_handler->OnRightButtonDown(flash, flags, point, &proceed);
    if (!proceed) return;
  }
  // Only a movie that asked gets the callback, with the control's default kept off; any other
  // falls back to the default.
  if (MovieAcceptsRightButton(flash)) {
    Call(kRightButtonCallback);
  } else {
    *callDefault = true;
  }
}

void CFlashExternalInterfaceProxy::OnNcHitTest(CFlash* flash, POINT point, bool* callDefault,
                                               long* result) {
  // Without a handler or a result slot, callDefault is left as the caller set it.
  if (m_handler == nullptr || result == nullptr) return;
  *result = m_handler->OnNcHitTest(flash, point, callDefault);
}

void CFlashExternalInterfaceProxy::OnReadyStateChange(CFlash* flash, long state) {
  // Like the forwards below, dropped when no handler is set.
  if (m_handler != nullptr) m_handler->OnReadyStateChange(flash, state);
}

void CFlashExternalInterfaceProxy::OnProgress(CFlash* flash, long percent) {
  if (m_handler != nullptr) m_handler->OnProgress(flash, percent);
}

void CFlashExternalInterfaceProxy::OnFSCommand(CFlash* flash, const wchar_t* command,
                                               const wchar_t* args) {
  if (m_handler != nullptr) m_handler->OnFSCommand(flash, command, args);
}

void CFlashExternalInterfaceProxy::OnEndNestCallback(CFlash* flash) {
  if (m_handler != nullptr) m_handler->OnEndNestCallback(flash);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
