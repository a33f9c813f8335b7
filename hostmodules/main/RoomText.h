// How the demo host writes players and tables of a room as text for its output.
// Pure functions over the room's interfaces; UI thread only (they read the room data).
#pragma once

#include <string>

#include "room/model/IPlayer.h"
#include "room/model/ITable.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

namespace Refactoring = Client::Lobby::Room::Refactoring;

// "alice (session 601, user 2001): sitting at table 2 seat 0"
std::wstring DescribePlayer(Refactoring::IPlayerDetail* player);
// "table 2: seat 0 alice, seat 1 bob, playing"
std::wstring DescribeTable(Refactoring::ITableDetail* table);

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
