// RoomEvent: one decoded room event (command 0x2106) in a fixed slot, as the
// room-event protocol hands a packet's events to the room-event processor. The payload is
// a PlayerRecord for the player types and a small field block for the others. Plain data;
// the protocol owns the slots and reuses them for every packet. Any thread.
#pragma once

#include <cstdint>

#include "room/model/PlayerRecord.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::PlayerRecord;

// Most events one packet may carry (the slots of the protocol).
constexpr int kMaxRoomEventsPerPacket = 100;

// Event types and what the server means by them.
enum RoomEventType : uint8_t {
  kEventNone = 0,              // an empty slot
  kEventPlayerEntered = 1,     // player record
  kEventPlayerLeft = 2,        // session
  kEventSitDown = 3,           // session, table, seat, seat value
  kEventStandUp = 4,           // session, table, seat
  kEventWatch = 5,             // session, table, seat
  kEventStopWatching = 6,      // session, table, seat
  kEventTableFlagSet = 7,      // table
  kEventTableFlagCleared = 8,  // table
  kEventServerState = 9,       // session, table, seat
  kEventGameStarted = 10,      // table
  kEventGameEnded = 11,        // table
  kEventPlayerUpdated = 12,    // player record
  kEventLeaveTable = 13,       // u8, u32, session, table, u8, packet string
  kEventStopWatching2 = 14,    // session, table, seat
  kEventDisconnected = 15,     // session
  kEventPlayerResent = 16,     // player record; no effect
  kLastEventType = 16,
};

// Fields of the non-record types, in wire order; unused ones are read and kept.
struct RoomEventFields {
  uint32_t Session;
  uint32_t Table;
  uint8_t Seat;
  uint8_t Unused[3];
  uint32_t SeatValue;  // type 3
  uint32_t Value;      // type 13: the u32 before the session
  uint8_t Flag1;       // type 13: the first u8
  uint8_t Flag2;       // type 13: the u8 after the table
  uint8_t Unused2[2];
  // Type 13: the text (empty when the wire gives none), owned by the packet reader and
  // valid only while the packet's events are being handled.
  const wchar_t* Text;
};

struct RoomEvent {
  uint32_t Sequence;  // the server's; kept, not checked
  uint8_t Type;       // RoomEventType
  uint8_t Unused[3];
  union {
    PlayerRecord Player;  // types 1, 12, 16
    RoomEventFields Fields;
  };
};

// 2052 bytes in the 32-bit build; the text pointer makes the 64-bit slot a little larger.
static_assert(sizeof(void*) != 4 || sizeof(RoomEvent) == 2052, "a room event slot is 2052 bytes");

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
