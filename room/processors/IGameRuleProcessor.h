// IGameRuleProcessor and IGameRuleEvent: the local player's table business as the host sees
// it (GetGameRoom()->GetGameRuleProcessor()). The host asks to sit down, leave, watch, request
// status 2, replay or remove a player, and hears the outcomes and the game program's life
// through the IGameRuleEvent handler it registers (and removes before it goes).
// Thread: the host's UI thread only. Cross-module interfaces: fixed slot order, no virtual
// destructor; the room creates and destroys the processor.
#pragma once

#include <cstdint>

#include "room/logicserver/GameRoomInterfaces.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// Raised by the table-action processor. Results and texts are the logic server's; texts are
// valid only during the call.
class IGameRuleEvent {
 public:
  virtual void OnSitDownSucceeded(IGameRoom* room, ITable* table, uint8_t seat) = 0;  // 0
  virtual void OnSitDownResult74(IGameRoom* room, const wchar_t* text) = 0;           // 1
  virtual void OnSitDownFailed(IGameRoom* room, int tableNo, uint8_t seat, int result,
                               const wchar_t* text) = 0;                             // 2
  virtual void OnReplaySucceeded(IGameRoom* room, ITable* table, uint8_t seat) = 0;  // 3
  virtual void OnReplayFailed(IGameRoom* room, int tableNo, uint8_t seat, int result,
                              const wchar_t* text) = 0;                                        // 4
  virtual void OnLeftTable(IGameRoom* room) = 0;                                               // 5
  virtual void OnLeaveTableFailed(IGameRoom* room, uint16_t result, const wchar_t* text) = 0;  // 6
  // 7: table is null when the room data has no such table.
  virtual void OnWatchSucceeded(IGameRoom* room, ITable* table, uint8_t seat) = 0;
  virtual void OnWatchFailed(IGameRoom* room, int tableNo, uint8_t seat, uint16_t result,
                             const wchar_t* text) = 0;  // 8
  virtual void OnStoppedWatching(IGameRoom* room) = 0;  // 9
  virtual void OnStopWatchingFailed(IGameRoom* room, int tableNo, uint16_t result,
                                    const wchar_t* text) = 0;                               // 10
  virtual void OnStatus2Succeeded(IGameRoom* room) = 0;                                     // 11
  virtual void OnStatus2Failed(IGameRoom* room, uint16_t result, const wchar_t* text) = 0;  // 12
  virtual void OnGameReady(IGameRoom* room) = 0;                                            // 13
  virtual void OnGameStartFailed(IGameRoom* room) = 0;                                      // 14
  virtual void OnGameExited(IGameRoom* room) = 0;                                           // 15
  virtual void OnGameNotice(IGameRoom* room) = 0;                                           // 16
  virtual void Reserved17() = 0;  // 17: never raised
  // 18: the server's table notice; text is UTF-8.
  virtual void OnTableNotice(IGameRoom* room, uint32_t value, uint16_t value2,
                             const char* text) = 0;
};

// Handlers of the table-notification registry: no event of this system reaches them.
class ITableNotificationEvent {};

class IGameRuleProcessor : public IRoomProcessor {
 public:
  virtual void AddEventHandler(IGameRuleEvent* handler, int group) = 0;                       // 3
  virtual void RemoveEventHandler(IGameRuleEvent* handler) = 0;                               // 4
  virtual void AddTableNotificationHandler(ITableNotificationEvent* handler, int group) = 0;  // 5
  virtual void RemoveTableNotificationHandler(ITableNotificationEvent* handler) = 0;          // 6
  virtual void CloseGame() = 0;                                                               // 7
  // 8-14: false without sending while the processor is disabled (the room is not entered).
  // 8: false also while a sit-down is waiting for its answer or a game program runs.
  virtual bool SitDown(uint32_t tableNo, uint8_t seat, uint8_t option, const wchar_t* text) = 0;
  virtual bool LeaveTable(uint32_t tableNo, uint8_t flag) = 0;                       // 9
  virtual bool WatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text) = 0;  // 10
  virtual bool StopWatching(uint32_t tableNo) = 0;                                   // 11
  virtual bool RequestStatus2() = 0;                                                 // 12
  virtual bool RequestReplay() = 0;                                                  // 13
  virtual bool KickPlayer(uint32_t value1, uint32_t value2) = 0;                     // 14
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
