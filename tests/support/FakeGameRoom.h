// A game room as its processors see it: the room-data slots answered by a real CRoomData,
// the rest inert (no handlers, no logic server, no processors). Owned by the test, used on its
// thread; the CRoomData it is given must outlive it.
#pragma once

#include <cstdint>

#include "room/logicserver/GameRoomInterfaces.h"
#include "room/model/RoomData.h"

namespace Ombra {
namespace TestSupport {

using namespace Client::Lobby::Room::Refactoring;

// Each room-data call is passed straight to the CRoomData held by reference, and nothing is
// copied, so what a processor writes through the fake (players added, tables created, seat count)
// is what the next getter and the test's own CRoomData read back.
class FakeGameRoom : public IGameRoom {
 public:
  // Only a reference is kept: destroying the CRoomData before this fake leaves every forwarding
  // call dangling.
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
  // f and l are handed on unchanged; what they receive is up to CRoomData.
  void GetTableRange(int* f, int* l) override { d.GetTableRange(f, l); }
  uint8_t GetSeatCount() override { return d.GetSeatCount(); }
  bool IsTableInRange(int t) override { return d.IsTableInRange(t); }
  void VisitPlayers(IPlayerVisitor* v) override { d.VisitPlayers(v); }
  void VisitTables(ITableVisitor* v) override { d.VisitTables(v); }
  void VisitTablesInRange(int f, int l, ITableVisitor* v) override {
    d.VisitTablesInRange(f, l, v);
  }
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
  // Handlers are neither stored nor called, so no room event reaches one registered here, and
  // removing one is a no-op.
  void AddEventHandler(IGameRoomEvent*, int) override {}
  void RemoveEventHandler(IGameRoomEvent*) override {}
  // Attaching always fails, so code under test sees a room with no logic server.
  bool AttachLogicServer(ILogicServer*) override { return false; }
  void Close() override {}
  // The state is fixed at kRoomEntered, and Close leaves it there.
  int GetState() override { return kRoomEntered; }
  // Both processor getters return nullptr, so callers must cope with a missing processor.
  IRoomDataUpdateProcessor* GetRoomDataUpdateProcessor() override { return nullptr; }
  IGameRuleProcessor* GetGameRuleProcessor() override { return nullptr; }
  // Added processors are dropped: RemoveProcessor then reports 0 and VisitProcessors visits none.
  void AddProcessor(IRoomProcessor*) override {}
  int RemoveProcessor(IRoomProcessor*) override { return 0; }
  void VisitProcessors(IRoomProcessorVisitor*) override {}
  // The same CRoomData is returned as modifiable, so writes through it and through the setters
  // above land in one object.
  IModifiableRoomData* GetRoomData() override { return &d; }

 private:
  // A reference member also makes the fake impossible to assign.
  CRoomData& d;
};

}  // namespace TestSupport
}  // namespace Ombra
