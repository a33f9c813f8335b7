// CRoomViewPartSnapshotUpdater: asks the logic server for the state of a range of tables
// (the host shows only some of a room's tables) and applies the answer, tables and the
// players at them, to the room data; then tells the room-data update handlers.
// CTimedRoomViewPartSnapshotUpdater holds range requests back until the host's view has
// rested for a moment, so that scrolling sends one request. Embedded in the room-data update
// processor, which hands them the room's parts and its handler registry; the protocol is
// attached while there is a logic server. UI thread only (window timer of that thread).
#pragma once

#include "room/logicserver/AwareBases.h"
#include "room/model/IPlayerListAdopter.h"
#include "room/processors/IRoomDataUpdateProcessor.h"
#include "room/processors/ViewPartProtocol.h"
#include "utility/ListenerRegistry.h"
#include "utility/TimerUser.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::CUpdateViewPartProtocol;
using LogicServer::Protocol::IUpdateViewPartProtocolEvent;
typedef Utility::TListenerRegistry<IRoomDataUpdateEvent> RoomDataUpdateHandlers;

// The timer of held-back range requests, and how long the view must rest (ms).
constexpr UINT kViewPartTimerId = 3535;
constexpr UINT kViewPartDelayMs = 1500;

class CRoomViewPartSnapshotUpdater : public CLogicServerAwareBase,
                                     public CRoomDataModifierBase,
                                     public TGameRoomAwareBase<IGameRoomAware>,
                                     public IUpdateViewPartProtocolEvent {
 public:
  // handlers is the owner's registry and must outlive the updater.
  CRoomViewPartSnapshotUpdater(int roomId, RoomDataUpdateHandlers* handlers);
  ~CRoomViewPartSnapshotUpdater();
  CRoomViewPartSnapshotUpdater(const CRoomViewPartSnapshotUpdater&) = delete;
  CRoomViewPartSnapshotUpdater& operator=(const CRoomViewPartSnapshotUpdater&) = delete;

  // Asks for the room's whole table range; the range of the last range request stays.
  // False when there is no room data or the request could not be sent.
  virtual bool RequestSnapshot();
  // Asks for tables first..last at once, telling the server which part of it is new
  // against the last range sent. Ignored for a negative or reversed range and for the range
  // sent last. The range counts as sent only when it was: false when it could not be.
  virtual bool RequestTableRange(int first, int last);

  // The range of the last request that was sent; -1, -1 before the first.
  int GetPreviousFirst() const { return m_previousFirst; }
  int GetPreviousLast() const { return m_previousLast; }

  // Restages the listed tables of the room's range, adds or updates the listed players
  // (never the local player's own record), keeps the local player at its table, then raises
  // OnViewPartApplied. Nothing without room data or room.
  void OnViewPart(int tableCount, const TableRecord* tables, int playerCount,
                  const PlayerRecord* players) override;

 private:
  RoomDataUpdateHandlers* m_handlers;  // the owner's
  CUpdateViewPartProtocol m_protocol;
  int m_previousFirst = kNoTable;
  int m_previousLast = kNoTable;
};

class CTimedRoomViewPartSnapshotUpdater : public CRoomViewPartSnapshotUpdater,
                                          public Utility::CTimerUser {
 public:
  // delayMs: how long the view must rest before a range is asked for.
  CTimedRoomViewPartSnapshotUpdater(int roomId, RoomDataUpdateHandlers* handlers,
                                    UINT delayMs = kViewPartDelayMs);
  ~CTimedRoomViewPartSnapshotUpdater();

  // Holds the range and (re)starts the timer; only the last range of a burst is asked for.
  // True when the timer runs.
  bool RequestTableRange(int first, int last) override;
  void OnTimer(UINT timerId) override;

 private:
  const UINT m_delayMs;
  int m_pendingFirst = kNoTable;
  int m_pendingLast = kNoTable;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
