// IRoomDataUpdateProcessor: the room's processor that keeps its room data current from the
// logic server's room events and view-part snapshots, and IRoomDataUpdateEvent, how it
// tells the host that the room data changed (the changes wait in the pending copies of
// players and tables until the host commits them). The room owns the processor; the host
// gets it from IGameRoom::GetRoomDataUpdateProcessor and registers its handler there.
// UI thread only. Cross-module interfaces: fixed slot order, no virtual destructor.
#pragma once

#include "room/logicserver/GameRoomInterfaces.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class IRoomDataUpdateEvent {
 public:
  // 0: a view-part snapshot was applied.
  virtual void OnViewPartApplied(IGameRoom* room) = 0;
  // 1: kept in place; the room client never raises it.
  virtual void OnReserved1(IGameRoom* room) = 0;
  // 2: a room-event packet was applied; reserved is 0.
  virtual void OnRoomEventsApplied(IGameRoom* room, int reserved) = 0;
};

class IRoomDataUpdateProcessor : public IRoomProcessor {
 public:
  virtual void AddEventHandler(IRoomDataUpdateEvent* handler, int group) = 0;  // 3
  virtual void RemoveEventHandler(IRoomDataUpdateEvent* handler) = 0;          // 4
  // 5: asks for a snapshot of the room's whole table range.
  virtual void RequestViewPart() = 0;
  // 6: asks for the tables first..last once the host's view has rested for a moment
  // (a burst of calls sends one request, with the last range).
  virtual void RequestViewPartRange(int first, int last) = 0;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
