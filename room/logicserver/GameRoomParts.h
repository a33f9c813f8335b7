// IGameRoomParts: the parts that the game and table components add to every room: the game
// program object and the room-data update, game-rule and talk processors. The room makes
// them at construction through the maker the room manager was given, owns them, and deletes
// them after its own processors (so the game outlives every processor that listens to it).
// Any part may be null; the room then works without it. UI thread only.
#pragma once

#include <memory>

#include "room/logicserver/GameRoomInterfaces.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class IGameRoomParts {
 public:
  virtual ~IGameRoomParts() = default;

  // The game, and the game's own aware interfaces through which the room hands it the room
  // and the room data.
  virtual IGame* GetGame() = 0;
  virtual IGameRoomAware* GetGameAsRoomAware() = 0;
  virtual IRoomDataAware* GetGameAsRoomDataAware() = 0;

  // The three processors as the room's processor set keeps them, and the two that the room
  // hands out by their own interfaces.
  virtual IRoomProcessor* GetRoomDataUpdateProcessor() = 0;
  virtual IRoomProcessor* GetGameRuleProcessor() = 0;
  virtual IRoomProcessor* GetTalkProcessor() = 0;
  virtual IRoomDataUpdateProcessor* GetRoomDataUpdateInterface() = 0;
  virtual IGameRuleProcessor* GetGameRuleInterface() = 0;
};

// Makes the parts of a room with the given id; null for none.
typedef std::unique_ptr<IGameRoomParts> (*GameRoomPartsMaker)(int roomId);

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
