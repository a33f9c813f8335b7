// CRoomEventProtocol: receives the room events that the logic server pushes to one room
// (command 0x2106), decodes each packet into its reusable event slots and hands them to its
// handlers (the room-event processor). Owned by the room-event processor, attached to the
// room's logic-server connection while the room has one. UI thread only.
//
// DecodeRoomEvents is the decoder on its own: it reads a body from a CPacketReader over the
// received bytes and touches nothing else, so it can be driven with arbitrary bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "room/model/PlayerRecordReader.h"
#include "room/processors/RoomEvent.h"
#include "room/protocol/ProtocolBase.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::LocalDate;

// Fewest bytes one event takes on the wire: u32 sequence, u8 type, u16 declared length.
constexpr uint32_t kRoomEventHeaderBytes = 7;

class IRoomEventProtocolEvent {
 public:
  // The events of one packet in order; valid (texts included) only during the call.
  virtual void OnRoomEvents(const RoomEvent* events, int count) = 0;  // 0
};

// Decodes one 0x2106 body into slots[0..capacity). Returns the number of events written, or
// -1 when the packet is dropped: another room's id, or a count above capacity or above what
// the bytes could hold (checked before any event is read). Events are decoded in order and
// decoding stops, keeping the events before it, at the first event that runs past the body.
// An event whose player record does not decode, and an event of an unknown type, is skipped
// by its declared length and not written. Texts of type 13 belong to the buffer.
int DecodeRoomEvents(Utility::CPacketReader& body, int roomId, RoomEvent* slots, int capacity,
                     const LocalDate& today);

class CRoomEventProtocol
    : public Client::Protocol::CProtocolBase<CRoomEventProtocol, IRoomEventProtocolEvent> {
 public:
  explicit CRoomEventProtocol(int roomId);

  int GetRoomId() const { return m_roomId; }

 private:
  void OnRoomEventsPacket(const uint8_t* header, const uint8_t* body, uint32_t bodyLength);

  const int m_roomId;
  // The slots of every packet, allocated once with the protocol.
  std::unique_ptr<RoomEvent[]> m_slots;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
