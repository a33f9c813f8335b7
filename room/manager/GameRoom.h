// CGameRoom: one room that the room manager opened for the host. It owns the room data, its
// processors (the basic rule and direct-message processors, plus the parts that the game
// components add: the game, the room-data update, game-rule and talk processors), a
// registry of IGameRoomEvent handlers and a reference on the Utility module for the word
// filter. The room manager creates it on the heap when the room's server is logged in and
// deletes it through a deferred callback after the room reported itself closed.
// A room that is closed, refused or has lost its server clears the logic server from every
// processor at once, so nothing of it touches a connection after that.
// UI thread only: logic-server and game callbacks must come on that thread.
#pragma once

#include <memory>
#include <vector>

#include "room/manager/DirectMessageProcessor.h"
#include "room/logicserver/GameRoomParts.h"
#include "room/model/RoomData.h"
#include "room/processors/RoomProcessors.h"
#include "utility/DllLoader.h"
#include "utility/ListenerRegistry.h"
#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CGameRoom final : public IGameRoom, public IBasicRoomRuleEvent {
 public:
  // configXml is UTF-8 and copied; identity and profile are the host's, held unowned.
  // makeParts may be null (a room without game parts).
  CGameRoom(int serverId, int roomId, uint16_t kind, IUserIdentity* identity, IUserProfile* profile,
            const char* configXml, GameRoomPartsMaker makeParts);
  ~CGameRoom();
  CGameRoom(const CGameRoom&) = delete;
  CGameRoom& operator=(const CGameRoom&) = delete;

  // IRoomData
  int GetServerId() override { return m_roomData.GetServerId(); }
  int GetRoomId() override { return m_roomData.GetRoomId(); }
  uint16_t GetRoomKind() override { return m_roomData.GetRoomKind(); }
  const char* GetConfigXml() override { return m_roomData.GetConfigXml(); }
  int GetTableConfigSet() override { return m_roomData.GetTableConfigSet(); }
  bool IsReplayAllowed() override { return m_roomData.IsReplayAllowed(); }
  bool IsObservingAllowed() override { return m_roomData.IsObservingAllowed(); }
  int GetPlayerCount() override { return m_roomData.GetPlayerCount(); }
  int GetTableCount() override { return m_roomData.GetTableCount(); }
  bool HasGroup() override { return m_roomData.HasGroup(); }
  const wchar_t* GetGroupId() override { return m_roomData.GetGroupId(); }
  int GetSelfUserId() override { return m_roomData.GetSelfUserId(); }
  const wchar_t* GetSelfUserName() override { return m_roomData.GetSelfUserName(); }
  IUserIdentity* GetUserIdentity() override { return m_roomData.GetUserIdentity(); }
  IUserProfile* GetUserProfile() override { return m_roomData.GetUserProfile(); }
  int GetSessionId() override { return m_roomData.GetSessionId(); }
  IPlayer* GetSelfPlayer() override { return m_roomData.GetSelfPlayer(); }
  ITable* GetSelfTable() override { return m_roomData.GetSelfTable(); }
  bool IsSelfUser(int sessionId) override { return m_roomData.IsSelfUser(sessionId); }
  bool IsSelfAtTable(int tableNo) override { return m_roomData.IsSelfAtTable(tableNo); }
  bool IsSelfAtSeat(int tableNo, uint8_t seat) override {
    return m_roomData.IsSelfAtSeat(tableNo, seat);
  }
  bool IsSelfSeated() override { return m_roomData.IsSelfSeated(); }
  void GetTableRange(int* first, int* last) override { m_roomData.GetTableRange(first, last); }
  uint8_t GetSeatCount() override { return m_roomData.GetSeatCount(); }
  bool IsTableInRange(int tableNo) override { return m_roomData.IsTableInRange(tableNo); }
  void VisitPlayers(IPlayerVisitor* visitor) override { m_roomData.VisitPlayers(visitor); }
  void VisitTables(ITableVisitor* visitor) override { m_roomData.VisitTables(visitor); }
  void VisitTablesInRange(int first, int last, ITableVisitor* visitor) override {
    m_roomData.VisitTablesInRange(first, last, visitor);
  }
  ITable* GetTable(int tableNo) override { return m_roomData.GetTable(tableNo); }
  IPlayer* FindPlayer(int sessionId) override { return m_roomData.FindPlayer(sessionId); }
  IPlayer* FindPlayerById(int userId) override { return m_roomData.FindPlayerById(userId); }

  // IModifiableRoomData
  void ReloadConfig() override { m_roomData.ReloadConfig(); }
  void SetSessionId(int sessionId) override { m_roomData.SetSessionId(sessionId); }
  void CreateTables(int first, int last) override { m_roomData.CreateTables(first, last); }
  void SetSeatCount(uint8_t count) override { m_roomData.SetSeatCount(count); }
  IPlayer* AddOrUpdatePlayer(const PlayerRecord* record) override {
    return m_roomData.AddOrUpdatePlayer(record);
  }
  void RemovePlayer(IPlayer* player) override { m_roomData.RemovePlayer(player); }
  void RemovePlayerById(int sessionId) override { m_roomData.RemovePlayerById(sessionId); }

  // IGameRoom
  void AddEventHandler(IGameRoomEvent* handler, int group) override {
    m_handlers.Add(handler, group);
  }
  void RemoveEventHandler(IGameRoomEvent* handler) override { m_handlers.Remove(handler); }
  bool AttachLogicServer(ILogicServer* server) override;
  void Close() override;
  int GetState() override { return m_state; }
  IRoomDataUpdateProcessor* GetRoomDataUpdateProcessor() override;
  IGameRuleProcessor* GetGameRuleProcessor() override;
  void AddProcessor(IRoomProcessor* processor) override;
  int RemoveProcessor(IRoomProcessor* processor) override;
  void VisitProcessors(IRoomProcessorVisitor* visitor) override;
  IModifiableRoomData* GetRoomData() override { return &m_roomData; }

  // IBasicRoomRuleEvent
  void OnEnterRoomSucceeded(IGameRoom* room, IEnterRoomData* data) override;
  void OnEnterRoomFailed(IGameRoom* room, int result, const char* text) override;
  void OnRoomLeft(IGameRoom* room) override;
  void OnLogicServerLost(IGameRoom* room) override;

  ILogicServer* GetLogicServer() const { return m_server; }
  Utility::ISensitiveWordsFilter* GetSensitiveWordsFilter() const { return m_filter; }

 private:
  IGame* Game() const { return m_parts ? m_parts->GetGame() : nullptr; }
  // Every processor's Enable or Disable, over a copy of the set.
  void EnableProcessors(bool enable);
  // Clears the logic server from the room and every processor (unregistering their protocols).
  void DetachLogicServer();
  void HandProcessorItsParts(IRoomProcessor* processor);

  int m_state = kRoomIdle;
  IUserProfile* m_profile;  // the host's
  CRoomData m_roomData;
  std::unique_ptr<IGameRoomParts> m_parts;       // the game and three processors; may be null
  std::unique_ptr<IRoomEntryProcessor> m_basic;  // never null
  CDirectMessageProcessor m_directMessage;
  ILogicServer* m_server = nullptr;                    // the pool's; null when not attached
  Utility::ISensitiveWordsFilter* m_filter = nullptr;  // the Utility module's; never released
  std::vector<IRoomProcessor*> m_processors;           // no duplicates, in the order added
  Utility::TListenerRegistry<IGameRoomEvent> m_handlers;
  Utility::CDllLoader m_utility;
  Utility::CThreadChecker m_thread;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
