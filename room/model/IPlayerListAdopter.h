// IPlayerListAdopter: how the room's own snapshot updater hands the room data a decoded
// player list to keep instead of copying it. Not one of the host's interfaces: the updater
// finds it on the room data it was given by a cross-cast, which works inside this module
// only, and copies the records through IModifiableRoomData when it is not there. UI thread.
#pragma once

#include <vector>

#include "room/model/PlayerRecord.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class IPlayerListAdopter {
 public:
  // AddOrUpdatePlayer for each record in order, skipping those of session skipSession. The
  // list is taken over: a new player keeps its record where it lies; the rest is reused or
  // freed.
  virtual void AdoptPlayers(std::vector<PlayerRecord>&& records, int skipSession) = 0;

 protected:
  ~IPlayerListAdopter() = default;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
