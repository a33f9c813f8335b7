// CLogicServerLoginProtocol: logs the local user in on a freshly connected logic server.
// It sends the login request (0x2001) built from the host's user objects and turns the
// server's answer into ILogicServerLoginEvent. Owned by one logic-server connection, which is
// its only handler; UI thread only.
#pragma once

#include <cstdint>

#include "room/protocol/ProtocolBase.h"
#include "room/model/UserObjects.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

class ILogicServerLoginEvent {
 public:
  virtual void OnLoginSucceeded(uint32_t sessionValue, uint32_t secondValue) = 0;  // 0
  virtual void OnLoginFailed(uint16_t result, const wchar_t* message) = 0;         // 1
};

class CLogicServerLoginProtocol
    : public Client::Protocol::CProtocolBase<CLogicServerLoginProtocol, ILogicServerLoginEvent> {
 public:
  CLogicServerLoginProtocol();

  // Builds and sends the login request. False when identity or profile is null, the
  // profile has no record or an unusable block, the protocol cannot send, or the connection
  // refuses. A null store sends the request without its property section.
  bool SendLoginRequest(IUserIdentity* identity, IUserProfile* profile, IUserPropertyStore* store,
                        uint32_t loginValue1, uint32_t loginValue2);

  // The values of the last accepted answer (0xFFFFFFFF and 0 before the first).
  uint32_t GetSessionValue() const { return m_sessionValue; }
  uint32_t GetSecondValue() const { return m_secondValue; }

 private:
  void OnLoginAnswer(const uint8_t* header, const uint8_t* body, uint32_t bodyLength);

  uint32_t m_sessionValue = 0xFFFFFFFF;
  uint32_t m_secondValue = 0;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
