// An ILogicServer played in memory around a FakeConnection: fixed id and session, the
// handlers it is given, and a close the test reports to them. Owned by the test, used on
// its thread; rooms and processors must let go of it before it goes.
#pragma once

#include <cstdint>

#include "room/logicserver/LogicServerInterfaces.h"
#include "tests/support/FakeConnection.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace TestSupport {

class FakeLogicServer : public Client::Lobby::LogicServer::ILogicServer {
 public:
  using ILogicServerEvent = Client::Lobby::LogicServer::ILogicServerEvent;

  explicit FakeLogicServer(int id = 1, uint32_t sessionId = 1) : id(id), sessionId(sessionId) {}
  void AddEventHandler(ILogicServerEvent* handler) override { handlers.Add(handler); }
  void RemoveEventHandler(ILogicServerEvent* handler) override { handlers.Remove(handler); }
  int GetId() override { return id; }
  uint32_t GetSessionId() override { return sessionId; }
  Client::Utility::INetworkConnection* GetConnection() override { return &connection; }
  bool SetPlayerState(uint8_t, uint32_t) override { return false; }
  bool UpdatePlayerInfo(Client::Lobby::LogicServer::IUserProfile*,
                        Client::Lobby::LogicServer::IUserPropertyStore*, uint8_t) override {
    return false;
  }
  // The connection closed after the login.
  void ReportClosed() { handlers.Fire(&ILogicServerEvent::OnLogicServerClosed, this, 0); }

  int id;
  uint32_t sessionId;
  FakeConnection connection;
  Client::Utility::TListenerRegistry<ILogicServerEvent> handlers;
};

}  // namespace TestSupport
}  // namespace Ombra
