// What the game room sees of the processors: the basic rule processor as the room drives it
// (enter, leave) and the makers of a room's own processors. The room makes them when it is
// built, owns them and deletes them with itself; the manager needs no processor class.
// UI thread only.
#pragma once

#include <memory>

#include "room/logicserver/GameRoomParts.h"
#include "room/model/UserObjects.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// The basic rule processor with the two calls the room makes on it; the extra slots follow
// the processor's own, so its interface as handed out stays as it is.
class IRoomEntryProcessor : public IBasicRoomRuleProcessor {
 public:
  virtual ~IRoomEntryProcessor() = default;
  // Sends the enter request when both a server and the room data are known; else false.
  virtual bool EnterRoom(IUserProfile* profile) = 0;
  // Sends the leave request (when it can), reports the room left at once, closes a game.
  virtual void LeaveRoom() = 0;
};

// The basic rule processor of the room with the given id.
std::unique_ptr<IRoomEntryProcessor> MakeBasicRoomRuleProcessor(int roomId);

// A GameRoomPartsMaker: the game and the room-data update, game-rule and talk processors;
// null when the parts cannot be made.
std::unique_ptr<IGameRoomParts> MakeRoomGameParts(int roomId);

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
