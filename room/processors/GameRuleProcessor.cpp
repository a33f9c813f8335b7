/*
 * Wires the game rule processor to its two embedded processors. The host's table requests pass an
 * enabled check and go to the table-action processor. The table-notification processor is attached
 * to the player-action protocol without reacting to it.
 */
#include "room/processors/GameRuleProcessor.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CMyTableNotificationProcessor::CMyTableNotificationProcessor(
    int roomId, Utility::TListenerRegistry<IGameRuleEvent>* ruleHandlers,
    Utility::TListenerRegistry<ITableNotificationEvent>* notificationHandlers)
    : m_ruleHandlers(ruleHandlers),
      m_notificationHandlers(notificationHandlers),
      m_protocol(roomId) {
  RegisterProtocol(&m_protocol);
  // The protocol is registered first and this object then becomes its handler; the destructor
  // removes that handler link.
  m_protocol.AddEventHandler(this);
}

CMyTableNotificationProcessor::~CMyTableNotificationProcessor() {
  m_protocol.RemoveEventHandler(this);
  // The protocol is a member: detach it while it still exists.
  SetLogicServer(nullptr);
}

CGameRuleProcessor::CGameRuleProcessor(int roomId)
    : m_tableActions(roomId, &m_ruleHandlers),
      m_tableNotifications(roomId, &m_ruleHandlers, &m_notificationHandlers) {
  // What the room gives this processor reaches both embedded ones, table actions first.
  AddSubLogicServerAware(&m_tableActions);
  AddSubLogicServerAware(&m_tableNotifications);
  AddSubGameAware(&m_tableActions);
  AddSubGameAware(&m_tableNotifications);
  AddSubRoomDataModifier(&m_tableActions);
  AddSubRoomDataModifier(&m_tableNotifications);
  AddSubGameRoomAware(&m_tableActions);
  AddSubGameRoomAware(&m_tableNotifications);
}

void CGameRuleProcessor::Disable() {
  // After the base disables, the table-action processor drops any pending sit-down request, so an
  // answer that no longer comes does not keep SitDown refused.
  TRoomProcessorBase<IGameRuleProcessor>::Disable();
  m_tableActions.ForgetPendingRequest();
}

void CGameRuleProcessor::CloseGame() {
  // Without a game program this does nothing.
  if (IGame* game = GetGame()) game->Close();
}

bool CGameRuleProcessor::SitDown(uint32_t tableNo, uint8_t seat, uint8_t option,
                                 const wchar_t* text) {
  // IsEnabled short-circuits: a disabled processor returns false without reaching the table-action
  // processor, and each request below follows the same rule.
  return IsEnabled() && m_tableActions.SitDown(tableNo, seat, option, text);
}

bool CGameRuleProcessor::LeaveTable(uint32_t tableNo, uint8_t flag) {
  return IsEnabled() && m_tableActions.LeaveTable(tableNo, flag);
}

bool CGameRuleProcessor::WatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text) {
  return IsEnabled() && m_tableActions.WatchTable(tableNo, seat, text);
}

bool CGameRuleProcessor::StopWatching(uint32_t tableNo) {
  return IsEnabled() && m_tableActions.StopWatching(tableNo);
}

bool CGameRuleProcessor::RequestStatus2() { return IsEnabled() && m_tableActions.RequestStatus2(); }

bool CGameRuleProcessor::RequestReplay() { return IsEnabled() && m_tableActions.RequestReplay(); }

bool CGameRuleProcessor::KickPlayer(uint32_t value1, uint32_t value2) {
  return IsEnabled() && m_tableActions.KickPlayer(value1, value2);
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
