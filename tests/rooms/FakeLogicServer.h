// A logic server and its connection played in memory for the game-room tests: the connection
// records registrations and requests and delivers bodies to the registered protocols as the
// network module would; the server reports its close to its handlers.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "room/logicserver/LogicServerInterfaces.h"
#include "utility/ListenerRegistry.h"
#include "utility/NetworkModule.h"

namespace Ombra {
namespace Client {
namespace Testing {

// Every packet is treated as carrying this many header bytes ahead of its body, in Send and in
// Deliver alike.
constexpr uint32_t kFakeHeaderSize = 24;

struct SentRequest {
  uint16_t command;
  std::vector<uint8_t> body;
};

// A connection that never connects. GetState returns the test-settable state, Send records the
// command and body, and RegisterProtocol keeps each protocol's command ids so Deliver can route by
// them.
class FakeConnection : public Utility::INetworkConnection {
 public:
  bool Connect(const wchar_t*, uint16_t) override { return false; }
  void Reserved1() override {}
  void Close() override {}
  int GetState() override { return state; }
  void Reserved4() override {}
  void Reserved5() override {}
  uint32_t GetHeaderSize() override { return kFakeHeaderSize; }
  void Reserved7() override {}
  bool Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t, uint32_t,
            uint32_t headerSize) override {
    // The body starts headerSize bytes into the buffer, and only bodyLength bytes after the header
    // are kept.
    sent.push_back({command, std::vector<uint8_t>(buffer + headerSize, buffer + headerSize + bodyLength)});
    return true;
  }
  void AddEventHandler(Protocol::IBaseProtocolEvent*) override {}
  void RemoveEventHandler(Protocol::IBaseProtocolEvent*) override {}
  // Registering the same protocol again appends its ids, so one protocol can list a command twice;
  // Deliver then hands it the body twice.
  void RegisterProtocol(Protocol::IProtocol* protocol, const uint16_t* ids, uint32_t count) override {
    std::vector<uint16_t>& registered = protocols[protocol];
    for (uint32_t i = 0; i < count; ++i) registered.push_back(ids[i]);
  }
  void UnregisterProtocol(Protocol::IProtocol* protocol) override { protocols.erase(protocol); }
  void SetSessionId(uint32_t) override {}
  void Reserved14() override {}
  void SetUserId(uint32_t) override {}
  void Reserved16() override {}
  void Configure(int) override {}

  // Hands a body to every protocol registered for the command.
  void Deliver(uint16_t command, const std::vector<uint8_t>& body) {
    // The command number goes into header bytes 6 and 7, low byte first; every other header byte
    // stays 0.
    uint8_t header[kFakeHeaderSize] = {};
    header[6] = static_cast<uint8_t>(command);
    header[7] = static_cast<uint8_t>(command >> 8);
    // Targets are collected before any call and each is looked up again before it runs. A protocol
    // unregistered during an earlier OnReceive is therefore skipped, and the map is never walked
    // while it changes.
    std::vector<Protocol::IProtocol*> targets;
    for (const auto& entry : protocols) {
      for (uint16_t id : entry.second) {
        if (id == command) targets.push_back(entry.first);
      }
    }
    for (Protocol::IProtocol* protocol : targets) {
      if (protocols.count(protocol) != 0) protocol->OnReceive(header, body.data(), static_cast<uint32_t>(body.size()));
    }
  }
  // Counts recorded sends of one command, for tests that expect a request a given number of times.
  size_t CountSent(uint16_t command) const {
    size_t count = 0;
    for (const SentRequest& request : sent) count += request.command == command ? 1 : 0;
    return count;
  }

  int state = Utility::kConnectionConnected;
  std::map<Protocol::IProtocol*, std::vector<uint16_t>> protocols;
  std::vector<SentRequest> sent;
};

// Its session id is always 77, its connection is the FakeConnection member, and SetPlayerState and
// UpdatePlayerInfo always return false.
class FakeServer : public Lobby::LogicServer::ILogicServer {
 public:
  explicit FakeServer(int id = 3) : id(id) {}
  void AddEventHandler(Lobby::LogicServer::ILogicServerEvent* handler) override { handlers.Add(handler); }
  void RemoveEventHandler(Lobby::LogicServer::ILogicServerEvent* handler) override { handlers.Remove(handler); }
  int GetId() override { return id; }
  uint32_t GetSessionId() override { return 77; }
  Utility::INetworkConnection* GetConnection() override { return &connection; }
  bool SetPlayerState(uint8_t, uint32_t) override { return false; }
  bool UpdatePlayerInfo(Lobby::LogicServer::IUserProfile*, Lobby::LogicServer::IUserPropertyStore*, uint8_t) override {
    return false;
  }
  // The connection closed after the login.
  void ReportClosed() { handlers.Fire(&Lobby::LogicServer::ILogicServerEvent::OnLogicServerClosed, this, 0); }

  int id;
  FakeConnection connection;
  // Holds the handlers added through AddEventHandler; ReportClosed fires OnLogicServerClosed to
  // them with code 0.
  Utility::TListenerRegistry<Lobby::LogicServer::ILogicServerEvent> handlers;
};

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
