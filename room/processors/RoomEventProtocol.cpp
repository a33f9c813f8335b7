#include "room/processors/RoomEventProtocol.h"

#include <algorithm>
#include <cstring>

#include "room/processors/AnswerFields.h"
#include "room/protocol/Commands.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::ReadPlayerRecord;
using Utility::CPacketReader;

namespace {

void ReadSessionTableSeat(CPacketReader& body, RoomEventFields& fields) {
  body.ReadU32(fields.Session);
  body.ReadU32(fields.Table);
  body.ReadU8(fields.Seat);
}

// Reads the fields of one event after its declared length. Returns whether the event is one
// to hand on: a known type whose fields were read (a player record that did not decode is
// not). Short reads leave the buffer's error flag for the caller.
bool ReadEventFields(CPacketReader& body, RoomEvent& event, const LocalDate& today) {
  RoomEventFields& fields = event.Fields;
  switch (event.Type) {
    case kEventPlayerEntered:
    case kEventPlayerUpdated:
    case kEventPlayerResent:
      return ReadPlayerRecord(body, &event.Player, today) > 0;
    case kEventPlayerLeft:
    case kEventDisconnected:
      return body.ReadU32(fields.Session);
    case kEventSitDown:
      ReadSessionTableSeat(body, fields);
      return body.ReadU32(fields.SeatValue);
    case kEventStandUp:
    case kEventWatch:
    case kEventStopWatching:
    case kEventServerState:
    case kEventStopWatching2:
      ReadSessionTableSeat(body, fields);
      return body.IsOk();
    case kEventTableFlagSet:
    case kEventTableFlagCleared:
    case kEventGameStarted:
    case kEventGameEnded:
      return body.ReadU32(fields.Table);
    case kEventLeaveTable: {
      body.ReadU8(fields.Flag1);
      body.ReadU32(fields.Value);
      body.ReadU32(fields.Session);
      body.ReadU32(fields.Table);
      body.ReadU8(fields.Flag2);
      const wchar_t* text = body.ReadString();
      fields.Text = text != nullptr ? text : L"";
      return body.IsOk();
    }
    default:
      return false;  // unknown type: no fields
  }
}

}  // namespace

int DecodeRoomEvents(CPacketReader& body, int roomId, RoomEvent* slots, int capacity,
                     const LocalDate& today) {
  uint16_t count = 0;
  if (slots == nullptr || !ReadOwnRoomId(body, roomId) || !body.ReadU16(count)) {
    return -1;
  }
  if (count > capacity || count > body.GetRemaining() / kRoomEventHeaderBytes) {
    return -1;
  }
  int decoded = 0;
  for (int i = 0; i < count; ++i) {
    RoomEvent& event = slots[decoded];
    std::memset(&event, 0, sizeof(event));
    uint16_t rawLength = 0;
    if (!body.ReadU32(event.Sequence) || !body.ReadU8(event.Type) || !body.ReadU16(rawLength)) {
      break;
    }
    const int declared = static_cast<int16_t>(rawLength);
    if (declared > 0 && static_cast<size_t>(declared) > body.GetRemaining()) {
      body.SetError();
      break;  // the event runs past the body
    }
    const size_t fieldsStart = body.GetPosition();
    const bool usable = ReadEventFields(body, event, today);
    if (!body.IsOk()) {
      break;  // its fields ran past the body: nothing after it can be found
    }
    // Bytes the fields took, record length fields included. The declared length may name
    // more (skipped, so the next event is found) or, from older servers, less (nothing to
    // skip: the next event starts behind the fields).
    const size_t used = body.GetPosition() - fieldsStart;
    if (declared > 0 && used < static_cast<size_t>(declared)) {
      body.Skip(static_cast<size_t>(declared) - used);
    }
    if (usable) {
      ++decoded;
    }
  }
  return decoded;
}

CRoomEventProtocol::CRoomEventProtocol(int roomId)
    : m_roomId(roomId), m_slots(new RoomEvent[kMaxRoomEventsPerPacket]) {
  RegisterCommand(Client::Protocol::kCmdRoomEvents, &CRoomEventProtocol::OnRoomEventsPacket);
}

void CRoomEventProtocol::OnRoomEventsPacket(const uint8_t*, const uint8_t* body,
                                            uint32_t bodyLength) {
  CPacketReader reader(body, bodyLength);
  const int count = DecodeRoomEvents(reader, m_roomId, m_slots.get(), kMaxRoomEventsPerPacket,
                                     Room::Refactoring::GetLocalDate());
  if (count < 0) {
    return;
  }
  const RoomEvent* events = m_slots.get();
  Handlers().Fire(&IRoomEventProtocolEvent::OnRoomEvents, events, count);
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
