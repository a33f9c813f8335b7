// CGameRuleProcessor: the room's processor for the local player's table and the game
// program, the face the host sees (IGameRoom::GetGameRuleProcessor). The host's requests go
// to the embedded table-action processor while the room is entered; the embedded
// table-notification processor takes the server's player-action notices (0x2107).
// Owner: the room's parts (built and destroyed with the room). UI thread only.
#pragma once

#include "room/logicserver/AwareBases.h"
#include "room/processors/IGameRuleProcessor.h"
#include "room/processors/TableActionProcessor.h"
#include "room/processors/TableProtocols.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::CPlayerActionOnTableProtocol;
using LogicServer::Protocol::IPlayerActionOnTableProtocolEvent;

// Listens to the server's player-action notices on the local player's table; nothing in this
// system reacts to them yet.
class CMyTableNotificationProcessor : public TGameRoomAwareBase<IGameRoomAware>,
                                      public CLogicServerAwareBase,
                                      public CGameAwareBase,
                                      public CRoomDataModifierBase,
                                      public IPlayerActionOnTableProtocolEvent {
 public:
  CMyTableNotificationProcessor(
      int roomId, Utility::TListenerRegistry<IGameRuleEvent>* ruleHandlers,
      Utility::TListenerRegistry<ITableNotificationEvent>* notificationHandlers);
  ~CMyTableNotificationProcessor();
  CMyTableNotificationProcessor(const CMyTableNotificationProcessor&) = delete;
  CMyTableNotificationProcessor& operator=(const CMyTableNotificationProcessor&) = delete;

  void OnPlayerActionOnTable(int, int, uint8_t, int, const PlayerRecord*) override {}

 private:
  Utility::TListenerRegistry<IGameRuleEvent>* m_ruleHandlers;                   // not used
  Utility::TListenerRegistry<ITableNotificationEvent>* m_notificationHandlers;  // not used
  CPlayerActionOnTableProtocol m_protocol;
};

class CGameRuleProcessor : public TRoomProcessorBase<IGameRuleProcessor>,
                           public CLogicServerAwareBase,
                           public CGameAwareBase,
                           public CRoomDataModifierBase {
 public:
  explicit CGameRuleProcessor(int roomId);
  CGameRuleProcessor(const CGameRuleProcessor&) = delete;
  CGameRuleProcessor& operator=(const CGameRuleProcessor&) = delete;

  // A disabled processor (room left, refused or disconnected) waits for no sit-down answer.
  void Disable() override;

  void AddEventHandler(IGameRuleEvent* handler, int group) override {
    m_ruleHandlers.Add(handler, group);
  }
  void RemoveEventHandler(IGameRuleEvent* handler) override { m_ruleHandlers.Remove(handler); }
  void AddTableNotificationHandler(ITableNotificationEvent* handler, int group) override {
    m_notificationHandlers.Add(handler, group);
  }
  void RemoveTableNotificationHandler(ITableNotificationEvent* handler) override {
    m_notificationHandlers.Remove(handler);
  }
  void CloseGame() override;
  bool SitDown(uint32_t tableNo, uint8_t seat, uint8_t option, const wchar_t* text) override;
  bool LeaveTable(uint32_t tableNo, uint8_t flag) override;
  bool WatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text) override;
  bool StopWatching(uint32_t tableNo) override;
  bool RequestStatus2() override;
  bool RequestReplay() override;
  bool KickPlayer(uint32_t value1, uint32_t value2) override;

  CTableActionProcessor& TableActions() { return m_tableActions; }

 private:
  Utility::TListenerRegistry<IGameRuleEvent> m_ruleHandlers;
  Utility::TListenerRegistry<ITableNotificationEvent> m_notificationHandlers;
  CTableActionProcessor m_tableActions;
  CMyTableNotificationProcessor m_tableNotifications;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
