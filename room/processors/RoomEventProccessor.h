// CRoomEventProccessor: applies the room events that the logic server pushes (players
// entering and leaving, sitting, standing, watching, games starting and ending) to the room
// data, its tables and players, one by one and in order, then tells the room-data update
// handlers. Changes land in the pending copies; the host commits them. Embedded in the
// room-data update processor, which hands it the room's parts and its handler registry.
// Its protocol is attached while it has a logic server. UI thread only.
#pragma once

#include "room/logicserver/AwareBases.h"
#include "room/processors/IRoomDataUpdateProcessor.h"
#include "room/processors/RoomEventProtocol.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::CRoomEventProtocol;
using LogicServer::Protocol::IRoomEventProtocolEvent;
using LogicServer::Protocol::RoomEvent;
typedef Utility::TListenerRegistry<IRoomDataUpdateEvent> RoomDataUpdateHandlers;

// Gives every seated player of a table one status (game started or ended).
class CPlayerStatusSetter : public IPlayerOnSeatVisitor {
 public:
  explicit CPlayerStatusSetter(uint8_t status) : m_status(status) {}
  bool Visit(uint8_t seat, IPlayer* player) override;

 private:
  uint8_t m_status;
};

class CRoomEventProccessor : public CLogicServerAwareBase,
                             public CRoomDataModifierBase,
                             public TGameRoomAwareBase<IGameRoomAware>,
                             public IRoomEventProtocolEvent,
                             public CGameAwareBase {
 public:
  // handlers is the owner's registry and must outlive this processor.
  CRoomEventProccessor(int roomId, RoomDataUpdateHandlers* handlers);
  ~CRoomEventProccessor();
  CRoomEventProccessor(const CRoomEventProccessor&) = delete;
  CRoomEventProccessor& operator=(const CRoomEventProccessor&) = delete;

  // Applies every event in order, whatever its sequence number, then raises
  // OnRoomEventsApplied (also for none). Nothing without events or modifiable room data.
  void OnRoomEvents(const RoomEvent* events, int count) override;

 private:
  CRoomEventProtocol m_protocol;
  RoomDataUpdateHandlers* m_handlers;  // the owner's
};

// Applies one event to the room data; events naming a player, table or seat the room does
// not have change nothing. Exposed for the processor's tests and benchmark.
void ApplyRoomEvent(IModifiableRoomData& room, const RoomEvent& event);

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
