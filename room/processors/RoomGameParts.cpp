#include "room/processors/RoomGameParts.h"

#include <new>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CRoomGameParts::CRoomGameParts(int roomId)
    : m_roomDataUpdate(roomId), m_gameRule(roomId), m_talk(roomId) {}

std::unique_ptr<IGameRoomParts> MakeRoomGameParts(int roomId) {
  return std::unique_ptr<IGameRoomParts>(new (std::nothrow) CRoomGameParts(roomId));
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
