// Stand-ins for what a room's processors talk to: the host's identity, a logic server and
// its connection (recording what is registered and sent, and delivering bodies to the
// registered protocol as the network module does: command number at offset 6 of the frame
// header), and a game room whose room-data slots a real CRoomData answers.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "room/manager/GameRoomInterfaces.h"
#include "room/model/RoomData.h"

namespace RoomEventsTest {

using namespace Ombra::Client::Lobby::Room::Refactoring;
namespace LS = Ombra::Client::Lobby::LogicServer;
namespace Net = Ombra::Client::Utility;
namespace Proto = Ombra::Client::Protocol;

constexpr int kSelfUserId = 5000;

class FakeIdentity : public LS::Protocol::IUserIdentity {
 public:
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  const wchar_t* GetUserName() override { return L"self"; }
  int GetUserId() override { return kSelfUserId; }
  uint32_t GetLoginValue() override { return 0; }
  const LS::Protocol::SendOptions* GetSendOptions() override { return nullptr; }
};

class FakeConnection : public Net::INetworkConnection {
 public:
  bool Connect(const wchar_t*, uint16_t) override { return false; }
  void Reserved1() override {}
  void Close() override {}
  int GetState() override { return state; }
  void Reserved4() override {}
  void Reserved5() override {}
  uint32_t GetHeaderSize() override { return kHeaderSize; }
  void Reserved7() override {}
  bool Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t, uint32_t,
            uint32_t headerSize) override {
    if (!acceptSends) return false;
    sent.push_back({command, std::vector<uint8_t>(buffer + headerSize, buffer + headerSize + bodyLength)});
    return true;
  }
  void AddEventHandler(Proto::IBaseProtocolEvent*) override {}
  void RemoveEventHandler(Proto::IBaseProtocolEvent*) override {}
  void RegisterProtocol(Proto::IProtocol* protocol, const uint16_t* ids, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) routes[ids[i]] = protocol;
  }
  void UnregisterProtocol(Proto::IProtocol* protocol) override {
    for (auto it = routes.begin(); it != routes.end();) it = it->second == protocol ? routes.erase(it) : ++it;
  }
  void SetSessionId(uint32_t) override {}
  void Reserved14() override {}
  void SetUserId(uint32_t) override {}
  void Reserved16() override {}
  void Configure(int) override {}

  // Hands a body to the protocol registered for the command; false when there is none.
  bool Deliver(uint16_t command, const std::vector<uint8_t>& body) {
    auto it = routes.find(command);
    if (it == routes.end()) return false;
    uint8_t header[kHeaderSize] = {};
    header[6] = static_cast<uint8_t>(command);
    header[7] = static_cast<uint8_t>(command >> 8);
    it->second->OnReceive(header, body.data(), static_cast<uint32_t>(body.size()));
    return true;
  }

  struct Sent {
    uint16_t command;
    std::vector<uint8_t> body;
  };
  static constexpr uint32_t kHeaderSize = 16;
  int state = Net::kConnectionConnected;
  bool acceptSends = true;
  std::map<uint16_t, Proto::IProtocol*> routes;
  std::vector<Sent> sent;
};

class FakeLogicServer : public LS::ILogicServer {
 public:
  void AddEventHandler(LS::ILogicServerEvent*) override {}
  void RemoveEventHandler(LS::ILogicServerEvent*) override {}
  int GetId() override { return 1; }
  uint32_t GetSessionId() override { return 1; }
  Net::INetworkConnection* GetConnection() override { return &connection; }
  bool SetPlayerState(uint8_t, uint32_t) override { return false; }
  bool UpdatePlayerInfo(LS::IUserProfile*, LS::IUserPropertyStore*, uint8_t) override { return false; }

  FakeConnection connection;
};

// The room as the processors see it: its room-data slots answered by a real CRoomData.
class FakeGameRoom : public IGameRoom {
 public:
  explicit FakeGameRoom(CRoomData& data) : d(data) {}
  int GetServerId() override { return d.GetServerId(); }
  int GetRoomId() override { return d.GetRoomId(); }
  uint16_t GetRoomKind() override { return d.GetRoomKind(); }
  const char* GetConfigXml() override { return d.GetConfigXml(); }
  int GetTableConfigSet() override { return d.GetTableConfigSet(); }
  bool IsReplayAllowed() override { return d.IsReplayAllowed(); }
  bool IsObservingAllowed() override { return d.IsObservingAllowed(); }
  int GetPlayerCount() override { return d.GetPlayerCount(); }
  int GetTableCount() override { return d.GetTableCount(); }
  bool HasGroup() override { return d.HasGroup(); }
  const wchar_t* GetGroupId() override { return d.GetGroupId(); }
  int GetSelfUserId() override { return d.GetSelfUserId(); }
  const wchar_t* GetSelfUserName() override { return d.GetSelfUserName(); }
  IUserIdentity* GetUserIdentity() override { return d.GetUserIdentity(); }
  IUserProfile* GetUserProfile() override { return d.GetUserProfile(); }
  int GetSessionId() override { return d.GetSessionId(); }
  IPlayer* GetSelfPlayer() override { return d.GetSelfPlayer(); }
  ITable* GetSelfTable() override { return d.GetSelfTable(); }
  bool IsSelfUser(int s) override { return d.IsSelfUser(s); }
  bool IsSelfAtTable(int t) override { return d.IsSelfAtTable(t); }
  bool IsSelfAtSeat(int t, uint8_t s) override { return d.IsSelfAtSeat(t, s); }
  bool IsSelfSeated() override { return d.IsSelfSeated(); }
  void GetTableRange(int* f, int* l) override { d.GetTableRange(f, l); }
  uint8_t GetSeatCount() override { return d.GetSeatCount(); }
  bool IsTableInRange(int t) override { return d.IsTableInRange(t); }
  void VisitPlayers(IPlayerVisitor* v) override { d.VisitPlayers(v); }
  void VisitTables(ITableVisitor* v) override { d.VisitTables(v); }
  void VisitTablesInRange(int f, int l, ITableVisitor* v) override { d.VisitTablesInRange(f, l, v); }
  ITable* GetTable(int t) override { return d.GetTable(t); }
  IPlayer* FindPlayer(int s) override { return d.FindPlayer(s); }
  IPlayer* FindPlayerById(int u) override { return d.FindPlayerById(u); }
  void ReloadConfig() override { d.ReloadConfig(); }
  void SetSessionId(int s) override { d.SetSessionId(s); }
  void CreateTables(int f, int l) override { d.CreateTables(f, l); }
  void SetSeatCount(uint8_t c) override { d.SetSeatCount(c); }
  IPlayer* AddOrUpdatePlayer(const PlayerRecord* r) override { return d.AddOrUpdatePlayer(r); }
  void RemovePlayer(IPlayer* p) override { d.RemovePlayer(p); }
  void RemovePlayerById(int s) override { d.RemovePlayerById(s); }
  void AddEventHandler(IGameRoomEvent*, int) override {}
  void RemoveEventHandler(IGameRoomEvent*) override {}
  bool AttachLogicServer(ILogicServer*) override { return false; }
  void Close() override {}
  int GetState() override { return kRoomEntered; }
  IRoomDataUpdateProcessor* GetRoomDataUpdateProcessor() override { return nullptr; }
  IGameRuleProcessor* GetGameRuleProcessor() override { return nullptr; }
  void AddProcessor(IRoomProcessor*) override {}
  int RemoveProcessor(IRoomProcessor*) override { return 0; }
  void VisitProcessors(IRoomProcessorVisitor*) override {}
  IModifiableRoomData* GetRoomData() override { return &d; }

 private:
  CRoomData& d;
};

}  // namespace RoomEventsTest
