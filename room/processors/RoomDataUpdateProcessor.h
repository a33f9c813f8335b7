// CRoomDataUpdateProcessor: the room's processor that keeps the room data current. It owns
// the room-event processor and the timed view-part updater, hands them the room's logic
// server, modifiable room data and room (the event processor also the game), and keeps the
// registry of IRoomDataUpdateEvent handlers, the host among them, that both of them tell.
// One per room, created and destroyed with it (it is large: the event slots of a packet are
// allocated with it). UI thread only.
#pragma once

#include "room/logicserver/AwareBases.h"
#include "room/processors/IRoomDataUpdateProcessor.h"
#include "room/processors/RoomEventProccessor.h"
#include "room/processors/ViewPartSnapshotUpdater.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CRoomDataUpdateProcessor : public TRoomProcessorBase<IRoomDataUpdateProcessor>,
                                 public CLogicServerAwareBase,
                                 public CRoomDataModifierBase,
                                 public CGameAwareBase {
 public:
  explicit CRoomDataUpdateProcessor(int roomId);
  CRoomDataUpdateProcessor(const CRoomDataUpdateProcessor&) = delete;
  CRoomDataUpdateProcessor& operator=(const CRoomDataUpdateProcessor&) = delete;

  void AddEventHandler(IRoomDataUpdateEvent* handler, int group) override;
  void RemoveEventHandler(IRoomDataUpdateEvent* handler) override;
  void RequestViewPart() override;
  void RequestViewPartRange(int first, int last) override;

  CRoomEventProccessor& GetEventProcessor() { return m_events; }
  CTimedRoomViewPartSnapshotUpdater& GetViewPartUpdater() { return m_viewPart; }

 private:
  RoomDataUpdateHandlers m_handlers;  // not owned; declared first, the parts below use it
  CRoomEventProccessor m_events;
  CTimedRoomViewPartSnapshotUpdater m_viewPart;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
