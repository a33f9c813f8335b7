// CTableActionProcessor: the local player's table business inside the game rule processor.
// It sends the table requests, applies the server's answers to the room data, starts, stops
// and ends the game program around them, gives the program its start information and player
// list when it is ready, relays the program's requests to the server and the server's game
// data to the program, and tells the host through the rule processor's IGameRuleEvent
// registry. Owner: the game rule processor (embedded). UI thread only.
#pragma once

#include <cstdint>

#include "room/logicserver/AwareBases.h"
#include "room/processors/IGameRuleProcessor.h"
#include "room/processors/MiniGameProtocol.h"
#include "room/processors/TableProtocols.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::CKickUserProtocol;
using LogicServer::Protocol::CLockTableProtocol;
using LogicServer::Protocol::CMiniGameProtocol;
using LogicServer::Protocol::IKickUserProtocolEvent;
using LogicServer::Protocol::IMiniGameProtocolEvent;

// How the local player came to the table; the start information carries it.
enum TableMode : int {
  kTableModeNone = 0,
  kTableModeSeated = 1,
  kTableModeWatching = 2,
  kTableModeReplay = 3,
};

// Automatic replays after the game program ended on its own, per accepted sit-down.
constexpr int kMaxAutomaticReplays = 1;

class ITableActionProcessor : public IGameRoomAware {
 public:
  virtual bool SitDown(uint32_t tableNo, uint8_t seat, uint8_t option,
                       const wchar_t* text) = 0;                                     // 1
  virtual bool LeaveTable(uint32_t tableNo, uint8_t flag) = 0;                       // 2
  virtual bool WatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text) = 0;  // 3
  virtual bool StopWatching(uint32_t tableNo) = 0;                                   // 4
  virtual bool RequestStatus2() = 0;                                                 // 5
  virtual bool RequestReplay() = 0;                                                  // 6
  virtual bool KickPlayer(uint32_t value1, uint32_t value2) = 0;                     // 7
};

class CTableActionProcessor : public TGameRoomAwareBase<ITableActionProcessor>,
                              public CLogicServerAwareBase,
                              public CGameAwareBase,
                              public CRoomDataModifierBase,
                              public IMiniGameProtocolEvent,
                              public IKickUserProtocolEvent {
 public:
  CTableActionProcessor(int roomId, Utility::TListenerRegistry<IGameRuleEvent>* ruleHandlers);
  ~CTableActionProcessor();
  CTableActionProcessor(const CTableActionProcessor&) = delete;
  CTableActionProcessor& operator=(const CTableActionProcessor&) = delete;

  // False while a sit-down waits for its answer, without a game, or while a game runs; the
  // request counts as pending only once it was sent.
  bool SitDown(uint32_t tableNo, uint8_t seat, uint8_t option, const wchar_t* text) override;
  // Stops a started game and leaves the seat locally, then sends the request.
  bool LeaveTable(uint32_t tableNo, uint8_t flag) override;
  bool WatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text) override;
  bool StopWatching(uint32_t tableNo) override;
  bool RequestStatus2() override;
  bool RequestReplay() override;
  bool KickPlayer(uint32_t value1, uint32_t value2) override;

  // A sit-down answer will not come (the server is gone or the room was left).
  void ForgetPendingRequest() { m_requestPending = false; }
  int GetMode() const { return m_mode; }
  bool IsRequestPending() const { return m_requestPending; }

  // ILogicServerAware / ILogicServerEvent: losing the server also loses the pending answer.
  void SetLogicServer(ILogicServer* server) override;
  void OnLogicServerClosed(ILogicServer* server, int code) override;

  // IGameEvent
  void OnGameReady(IGameRoom* room) override;
  void OnGameStartFailed(IGameRoom* room) override;
  void OnGameNotice(IGameRoom* room) override;
  void OnGameExited(IGameRoom* room) override;
  void OnGameMessage(IGameRoom* room, const uint8_t* message) override;

  // IMiniGameProtocolEvent
  void OnSitDownSucceeded(int roomId, int tableNo, uint8_t seat, int seatValue, int count,
                          const PlayerRecord* records) override;
  void OnResult74(int roomId, const wchar_t* text) override;
  void OnSitDownFailed(int roomId, int tableNo, uint8_t seat, int result,
                       const wchar_t* text) override;
  void OnReplaySucceeded(int roomId, int tableNo, uint8_t seat, int seatValue, int count,
                         const PlayerRecord* records) override;
  void OnReplayFailed(int roomId, int tableNo, uint8_t seat, int result,
                      const wchar_t* text) override;
  void OnStatus2Succeeded(int roomId) override;
  void OnStatus2Failed(int roomId, uint16_t result, const wchar_t* text) override;
  void OnLeaveTableSucceeded(int roomId) override;
  void OnLeaveTableFailed(int roomId, uint16_t result, const wchar_t* text) override;
  void OnWatchSucceeded(int roomId, int tableNo, uint8_t seat) override;
  void OnWatchFailed(int roomId, int tableNo, uint8_t seat, uint16_t result,
                     const wchar_t* text) override;
  void OnStopWatchingSucceeded(int roomId) override;
  void OnStopWatchingFailed(int roomId, int tableNo, uint16_t result, const wchar_t* text) override;
  void OnGameData(const uint8_t* bytes, int length) override;
  void OnTableNotice(int value, uint16_t value2, const char* text) override;

  // IKickUserProtocolEvent: nothing reacts to the answers.
  void OnKickUserSucceeded(CKickUserProtocol*, int, int) override {}
  void OnKickUserAnswered(CKickUserProtocol*, int, int, const wchar_t*) override {}

 private:
  IPlayer* Self() const;
  ITable* SelfTable() const;
  // Seats the local player by an accepted sit-down or replay answer.
  void TakeSeat(int tableNo, uint8_t seat, int seatValue, uint8_t status, int count,
                const PlayerRecord* records);
  // Starts the game; a game that does not start makes the local player leave the table once.
  void StartGameOrLeave(IGameRoom* room);
  // Leaves the local player's table with the request that fits: stop watching for a
  // watcher, leave (flag 1) for a seated player.
  void LeaveSelfTable(IGameRoom* room);
  void SendStartInformation(IGameRoom* room, IGame* game, IPlayer* self, ITable* table);
  void HandleLeaveMessage(const uint8_t* body, uint32_t length);
  void HandleGameDataMessage(uint32_t totalSize, const uint8_t* body);

  Utility::TListenerRegistry<IGameRuleEvent>* m_ruleHandlers;  // the rule processor's
  int m_mode;
  bool m_requestPending;
  int m_replayCount;
  bool m_startFailureReported;  // OnGameStartFailed came during the current start
  CMiniGameProtocol m_miniGame;
  CKickUserProtocol m_kick;
  CLockTableProtocol m_lock;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
