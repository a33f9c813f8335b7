// The logic-server command numbers, and the table of every command with the direction it
// travels and the protocol class that carries it. The numbers are fixed by the servers;
// each body is written and read by the protocol class named beside it.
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

struct CommandInfo {
  uint16_t first;             // first command number of the row
  uint16_t last;              // last one (equal to first for a single command)
  bool sent;                  // the client sends packets with this number
  bool received;              // a protocol registers it and decodes what the server sends
  const char* protocolClass;  // the class that carries it
  const char* meaning;
};

constexpr CommandInfo kCommandTable[] = {
    {kCmdLogin, kCmdLogin, true, true, "CLogicServerLoginProtocol", "log in"},
    {kCmdUpdatePlayerInfo, kCmdUpdatePlayerInfo, true, true, "CUpdatePlayerInfoProtocol",
     "update the player's information"},
    {kCmdEnterRoom, kCmdEnterRoom, true, true, "CEnterLeaveRoomProtocol", "enter room"},
    {kCmdLeaveRoom, kCmdLeaveRoom, true, true, "CEnterLeaveRoomProtocol", "leave room"},
    {kCmdViewPart, kCmdViewPart, true, true, "CUpdateViewPartProtocol", "view-part snapshot"},
    {kCmdHeartBeat, kCmdHeartBeat, true, false, "CHeartBeatProtocol", "heartbeat"},
    {kCmdRoomEvents, kCmdRoomEvents, false, true, "CRoomEventProtocol", "room events"},
    {kCmdPlayerActionOnTable, kCmdPlayerActionOnTable, false, true, "CPlayerActionOnTableProtocol",
     "player action on a table"},
    {kCmdMiniGameFirst, kCmdMiniGameLast, true, true, "CMiniGameProtocol", "mini-game and table commands"},
    {kCmdMiniGame, kCmdMiniGame, false, true, "CMiniGameProtocol", "mini-game"},
    {kCmdLockTable, kCmdLockTable, false, true, "CLockTableProtocol", "lock table"},
    {kCmdMiniGameTableCommand, kCmdMiniGameTableCommand, true, true, "CMiniGameProtocol",
     "mini-game and table command"},
    {kCmdMiniGameSecond, kCmdMiniGameSecond, false, true, "CMiniGameProtocol", "mini-game"},
    {kCmdPlayerState, kCmdPlayerState, true, false, "CUpdatePlayerInfoProtocol", "player state"},
    {kCmdTalkOnTable, kCmdTalkOnTable, true, true, "CTalkOnTableProtocol", "talk on a table"},
    {kCmdTalkOnTableSecondForm, kCmdTalkOnTableSecondForm, false, true, "CTalkOnTableProtocol",
     "talk on a table, second form"},
    {kCmdKickUser, kCmdKickUser, true, true, "CKickUserProtocol", "remove a user from a table"},
    {kCmdDirectMessage, kCmdDirectMessage, false, true, "CDirectMessageProtocol", "direct message"},
};

// The row of a command number, or null for a number that no protocol carries.
inline const CommandInfo* FindCommand(uint16_t command) {
  for (const CommandInfo& info : kCommandTable) {
    if (command >= info.first && command <= info.last) return &info;
  }
  return nullptr;
}

}  // namespace Protocol
}  // namespace Client
}  // namespace Ombra
