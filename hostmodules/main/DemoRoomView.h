// What the demo's list view part shows of the demo room: its tables with people at them and
// its players, as the room part saw them at its fullest. Plain values, filled by the room part
// and read by the list view part on the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ombra {
namespace HostModules {
namespace MainModule {

struct DemoRoomTable {
  int number = 0;
  std::wstring text;  // "table 2: seat 0 alice, seat 1 bob; playing"
};

struct DemoRoomPlayer {
  std::wstring name;
  std::wstring text;     // "alice (session 601, user 2001): sitting at table 2 seat 0"
  int table = 0;         // meaningful when atTable
  bool atTable = false;  // seated or watching
};

struct DemoRoomView {
  int roomId = 0;
  std::vector<DemoRoomTable> tables;
  std::vector<DemoRoomPlayer> players;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
