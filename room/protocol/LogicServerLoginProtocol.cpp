/*
 * Sends the logic-server login request and turns its answer into events. Sending gathers the
 * request from the user objects, sizes the body exactly, writes it into a packet of that size, and
 * sends it with the identity's option values. The registered answer handler decodes the body and
 * then does one of three things: it stores the two accepted values and fires success, it fires
 * failure with the server's text, or it does nothing.
 */
#include "room/protocol/LogicServerLoginProtocol.h"

#include "room/protocol/Commands.h"
#include "room/protocol/LoginMessages.h"
#include "room/protocol/OutgoingPacket.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Client::Protocol::COutgoingPacket;
using Client::Protocol::kCmdLogin;

CLogicServerLoginProtocol::CLogicServerLoginProtocol() {
  RegisterCommand(kCmdLogin, &CLogicServerLoginProtocol::OnLoginAnswer);
}

bool CLogicServerLoginProtocol::SendLoginRequest(IUserIdentity* identity, IUserProfile* profile,
                                                 IUserPropertyStore* store, uint32_t loginValue1,
                                                 uint32_t loginValue2) {
  if (identity == nullptr || profile == nullptr || !CanSend()) return false;
  LoginRequest request;
  if (!CollectLoginRequest(*identity, *profile, store, loginValue1, loginValue2, request))
    return false;
  const uint32_t bodyLength = LoginRequestBodySize(request);
  // Zero means a length field would overflow, so nothing is allocated or sent.
  if (bodyLength == 0) return false;
  COutgoingPacket packet(GetConnection(), bodyLength);
  if (!WriteLoginRequest(request, packet.Writer())) return false;
  return packet.Send(kCmdLogin, request.option, request.optionValue);
}

void CLogicServerLoginProtocol::OnLoginAnswer(const uint8_t*, const uint8_t* body,
                                              uint32_t bodyLength) {
  const LoginAnswer answer = DecodeLoginAnswer(body, bodyLength);
  switch (answer.outcome) {
    case LoginOutcome::kAccepted:
      // Stored before firing, so a handler can already read them through the getters.
      m_sessionValue = answer.sessionValue;
      m_secondValue = answer.secondValue;
      Handlers().Fire(&ILogicServerLoginEvent::OnLoginSucceeded, answer.sessionValue,
                      answer.secondValue);
      break;
    case LoginOutcome::kRefused:
      Handlers().Fire(&ILogicServerLoginEvent::OnLoginFailed, answer.result,
                      answer.message.c_str());
      break;
    case LoginOutcome::kIgnored:
      break;
  }
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
