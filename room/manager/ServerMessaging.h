// CServerMessaging: the direct-message and player-information protocols of one logged-in
// logic server, kept by the room manager while that server is pooled (the connection object
// itself carries only the login and the heartbeat). It attaches both to
// the server's connection, turns the decoded messages into the server's ILogicServerEvent
// direct-message reports to the given listener (the pool, which passes them on keyed by
// server id), and sends the player state and profile updates. Detach must run while the
// connection is still held: on the server's close report, and before the manager releases
// the server. UI thread only.
#pragma once

#include <cstdint>

#include "room/logicserver/LogicServerInterfaces.h"
#include "room/manager/DirectMessageProtocol.h"
#include "room/manager/UpdatePlayerInfoProtocol.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

class CServerMessaging final : public Protocol::IDirectMessageProtocolEvent,
                               public Protocol::IUpdatePlayerInfoProtocolEvent {
 public:
  // server and listener are borrowed; the messaging is detached before either goes.
  CServerMessaging(ILogicServer* server, ILogicServerEvent* listener);
  ~CServerMessaging();
  CServerMessaging(const CServerMessaging&) = delete;
  CServerMessaging& operator=(const CServerMessaging&) = delete;

  ILogicServer* GetServer() const { return m_server; }
  void Detach();

  bool SendPlayerState(uint8_t value, uint32_t data) { return m_playerInfo.SendPlayerState(value, data); }
  bool SendPlayerInfo(IUserProfile* profile, IUserPropertyStore* store, uint8_t part) {
    return m_playerInfo.SendPlayerInfo(profile, store, part);
  }

  // IDirectMessageProtocolEvent: type 2 is reported from the UTF-16 form before the general
  // report; types 1, 3, 4 and 5 after it.
  void OnMessage(uint16_t type, uint32_t value, const wchar_t* text1, const wchar_t* text2) override;
  void OnMessageUtf8(uint16_t type, uint32_t value, const wchar_t* text1, const char* text2, uint16_t zero) override;

  // IUpdatePlayerInfoProtocolEvent: the answers are not acted on.
  void OnPlayerInfoUpdated() override {}
  void OnPlayerInfoUpdateFailed(uint16_t, const wchar_t*) override {}

 private:
  ILogicServer* m_server;        // the pool's
  ILogicServerEvent* m_listener;  // the pool
  Utility::INetworkConnection* m_connection = nullptr;  // the server's, while attached
  Protocol::CDirectMessageProtocol m_directMessages;
  Protocol::CUpdatePlayerInfoProtocol m_playerInfo;
};

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
