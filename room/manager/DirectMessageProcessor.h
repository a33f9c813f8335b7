// CDirectMessageProcessor: the room's processor for direct messages. Direct messages reach
// the host through the logic-server pool and the room manager, not through rooms, so this
// processor only keeps its handlers and its enabled flag and acts on nothing it hears.
// Embedded in the game room; UI thread only.
#pragma once

#include "room/logicserver/AwareBases.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CDirectMessageProcessor : public TRoomProcessorBase<IDirectMessageProcessor>,
                                public CLogicServerAwareBase,
                                public CGameAwareBase,
                                public CRoomDataAwareBase {
 public:
  explicit CDirectMessageProcessor(int roomId) : m_roomId(roomId) {}
  CDirectMessageProcessor(const CDirectMessageProcessor&) = delete;
  CDirectMessageProcessor& operator=(const CDirectMessageProcessor&) = delete;

  void AddEventHandler(IDirectMessageEvent* handler, int group) override {
    m_handlers.Add(handler, group);
  }
  void RemoveEventHandler(IDirectMessageEvent* handler) override { m_handlers.Remove(handler); }
  int GetRoomId() const { return m_roomId; }

 private:
  int m_roomId;
  Utility::TListenerRegistry<IDirectMessageEvent> m_handlers;  // never fired
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
