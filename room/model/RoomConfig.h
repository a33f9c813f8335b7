// The room's configuration: the attributes of the Room element of the configuration XML
// that the host passes when it opens the room. A pure parser over the text; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

constexpr uint8_t kDefaultSeatCount = 4;

// What one parse found. Values that are absent keep what the room data had, except the two
// permissions and the group, which every parse that finds the Room element sets.
struct RoomConfig {
  bool HasSeatCount = false;
  uint8_t SeatCount = kDefaultSeatCount;  // PerTableSeatCount, truncated to 8 bits
  bool HasTableConfigSet = false;
  int TableConfigSet = 0;        // TableConfigSet
  bool ReplayAllowed = true;     // no_replay = 0 (absent or not a number: 0)
  bool ObservingAllowed = true;  // no_observing = 0 likewise
  bool HasGroup = false;         // GroupID present, non-empty and valid UTF-8
  std::wstring GroupId;
};

// Parses the UTF-8 text (may be null). False, with *config untouched, when the text is not
// XML or its document has no Room element.
bool ParseRoomConfig(const char* xml, RoomConfig* config);

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
