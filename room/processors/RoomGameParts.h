// CRoomGameParts: the parts that the game and table components add to every room (the game
// program object, the room-data update, game-rule and talk processors), made by
// MakeRoomGameParts (RoomProcessors.h), the maker that the room manager is given (SetRoomPartsMaker). The room
// owns the parts and deletes them after its own processors; the game is declared first so
// that it outlives the processors that listen to it. UI thread only.
#pragma once

#include <memory>

#include "room/game/Game.h"
#include "room/logicserver/GameRoomParts.h"
#include "room/processors/GameRuleProcessor.h"
#include "room/processors/RoomProcessors.h"
#include "room/processors/RoomDataUpdateProcessor.h"
#include "room/processors/TalkOnTableProcessor.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CRoomGameParts final : public IGameRoomParts {
 public:
  explicit CRoomGameParts(int roomId);

  IGame* GetGame() override { return &m_game; }
  IGameRoomAware* GetGameAsRoomAware() override { return &m_game; }
  IRoomDataAware* GetGameAsRoomDataAware() override { return &m_game; }
  IRoomProcessor* GetRoomDataUpdateProcessor() override { return &m_roomDataUpdate; }
  IRoomProcessor* GetGameRuleProcessor() override { return &m_gameRule; }
  IRoomProcessor* GetTalkProcessor() override { return &m_talk; }
  IRoomDataUpdateProcessor* GetRoomDataUpdateInterface() override { return &m_roomDataUpdate; }
  IGameRuleProcessor* GetGameRuleInterface() override { return &m_gameRule; }

 private:
  CGame m_game;  // first: destroyed last
  CRoomDataUpdateProcessor m_roomDataUpdate;
  CGameRuleProcessor m_gameRule;
  CTalkOnTableProcessor m_talk;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
