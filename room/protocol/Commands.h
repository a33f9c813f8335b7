// The logic-server command numbers, fixed by the servers. Each protocol registers the numbers
// it receives and dispatches them itself (ProtocolBase.h); which file writes and reads each
// body is tabled in room/README.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ombra {
namespace Client {
namespace Protocol {

constexpr uint16_t kCmdLogin = 0x2001;
constexpr uint16_t kCmdUpdatePlayerInfo = 0x2003;
constexpr uint16_t kCmdEnterRoom = 0x2101;
constexpr uint16_t kCmdLeaveRoom = 0x2102;
constexpr uint16_t kCmdViewPart = 0x2104;
constexpr uint16_t kCmdHeartBeat = 0x2105;
constexpr uint16_t kCmdRoomEvents = 0x2106;
constexpr uint16_t kCmdPlayerActionOnTable = 0x2107;
constexpr uint16_t kCmdMiniGameFirst = 0x2201;  // 0x2201 to 0x2206: mini-game and table commands
constexpr uint16_t kCmdMiniGameLast = 0x2206;
constexpr uint16_t kCmdMiniGame = 0x2207;
constexpr uint16_t kCmdLockTable = 0x2208;
constexpr uint16_t kCmdMiniGameTableCommand = 0x2209;
constexpr uint16_t kCmdMiniGameSecond = 0x220A;
constexpr uint16_t kCmdPlayerState = 0x220B;
constexpr uint16_t kCmdTalkOnTable = 0x220C;
constexpr uint16_t kCmdTalkOnTableSecondForm = 0x220D;
constexpr uint16_t kCmdKickUser = 0x2211;
constexpr uint16_t kCmdDirectMessage = 0x2300;

// Offset of the command number (u16, little-endian) in the connection's frame header.
constexpr size_t kHeaderCommandOffset = 6;

}  // namespace Protocol
}  // namespace Client
}  // namespace Ombra
