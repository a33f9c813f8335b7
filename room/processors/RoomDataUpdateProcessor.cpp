#include "room/processors/RoomDataUpdateProcessor.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CRoomDataUpdateProcessor::CRoomDataUpdateProcessor(int roomId)
    : m_events(roomId, &m_handlers), m_viewPart(roomId, &m_handlers) {
  // The event processor first, so a packet's events are in place before a snapshot.
  AddSubLogicServerAware(&m_events);
  AddSubLogicServerAware(&m_viewPart);
  AddSubRoomDataModifier(&m_events);
  AddSubRoomDataModifier(&m_viewPart);
  AddSubGameRoomAware(&m_events);
  AddSubGameRoomAware(&m_viewPart);
  AddSubGameAware(&m_events);
}

void CRoomDataUpdateProcessor::AddEventHandler(IRoomDataUpdateEvent* handler, int group) {
  m_handlers.Add(handler, group);
}

void CRoomDataUpdateProcessor::RemoveEventHandler(IRoomDataUpdateEvent* handler) {
  m_handlers.Remove(handler);
}

void CRoomDataUpdateProcessor::RequestViewPart() { m_viewPart.RequestSnapshot(); }

void CRoomDataUpdateProcessor::RequestViewPartRange(int first, int last) {
  m_viewPart.RequestTableRange(first, last);
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
