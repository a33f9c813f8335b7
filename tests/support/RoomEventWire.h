// Bytes of the logic server's room-event and view-part messages, built here from the wire
// format (big-endian integers, packet strings, the variable-length player record) and not
// from the client's own reader or writer code. Plain values; any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/WireRecord.h"

namespace Ombra {
namespace TestSupport {

// One player of a room event or snapshot, as the server sends it.
struct EventPlayer {
  int32_t userId = 0;
  std::string name;
  int32_t session = 0;
  int32_t table = -1;
  uint8_t seat = 255;
  uint8_t status = 0;
  int32_t seatValue = 0;  // on the wire only when seated (status not 0 or 4)
  int32_t gameValue1 = 0;
  size_t padding = 0;     // bytes the declared length names beyond the fields
  int declaredDelta = 0;  // added to the true declared length (to lie about it)
};

inline EventPlayer Player(int32_t session, int32_t userId, int32_t table = -1, uint8_t seat = 255,
                          uint8_t status = 0) {
  EventPlayer p;
  p.session = session;
  p.userId = userId;
  p.name = "p" + std::to_string(session);
  p.table = table;
  p.seat = seat;
  p.status = status;
  return p;
}

// The record, written by the shared record encoder: u16 declared length, then the profile
// (empty nick name, no long texts, profile values 100..106 in wire order), position and
// trailer fields.
inline std::vector<uint8_t> PlayerBytes(const EventPlayer& p) {
  WirePlayer w;
  w.userId = static_cast<uint32_t>(p.userId);
  w.name = p.name;
  w.nickName = "";
  w.profileFlags = 0;
  w.infoFlags = 0;
  w.textFlags = 0;
  w.shortText = "short";
  const uint32_t profileValues[7] = {100, 101, 102, 103,
                                     105, 104, 106};  // values 4, 6, 5, 7 swap on the wire
  std::copy(profileValues, profileValues + 7, w.profileValues);
  w.sessionId = static_cast<uint32_t>(p.session);
  w.tableNo = static_cast<uint32_t>(p.table);
  w.seatNo = p.seat;
  w.status = p.status;
  w.seatValue = static_cast<uint32_t>(p.seatValue);
  const uint32_t positionValues[7] = {7, static_cast<uint32_t>(p.gameValue1), 0, 0, 0, 0, 0};
  std::copy(positionValues, positionValues + 7, w.positionValues);
  w.trailer = 0xABCD;
  w.extra.assign(p.padding, 0);
  const std::vector<uint8_t> fields = w.Fields();
  return CWire()
      .U16(static_cast<uint16_t>(static_cast<int>(fields.size()) + p.declaredDelta))
      .Append(fields)
      .bytes;
}

// One room event: sequence, type, declared length, then the fields as given. declared < 0
// means "the true length of fields".
inline std::vector<uint8_t> Event(uint8_t type, const std::vector<uint8_t>& fields,
                                  int declared = -1, uint32_t sequence = 1) {
  CWire e;
  e.U32(sequence).U8(type).U16(
      static_cast<uint32_t>(declared < 0 ? static_cast<int>(fields.size()) : declared));
  return e.Append(fields).bytes;
}

inline std::vector<uint8_t> SessionFields(uint32_t session) { return CWire().U32(session).bytes; }
inline std::vector<uint8_t> TableFields(uint32_t table) { return CWire().U32(table).bytes; }
inline std::vector<uint8_t> SeatFields(uint32_t session, uint32_t table, uint8_t seat) {
  return CWire().U32(session).U32(table).U8(seat).bytes;
}
inline std::vector<uint8_t> SitFields(uint32_t session, uint32_t table, uint8_t seat,
                                      uint32_t value) {
  return CWire().U32(session).U32(table).U8(seat).U32(value).bytes;
}
inline std::vector<uint8_t> LeaveTableFields(uint32_t session, uint32_t table,
                                             const std::string& text) {
  return CWire().U8(9).U32(0x01020304).U32(session).U32(table).U8(3).Text(text).bytes;
}

// A 0x2106 body: room id, count, the events.
inline std::vector<uint8_t> EventsBody(uint32_t roomId,
                                       const std::vector<std::vector<uint8_t>>& events,
                                       int count = -1) {
  CWire b;
  b.U32(roomId).U16(static_cast<uint32_t>(count < 0 ? static_cast<int>(events.size()) : count));
  for (const auto& e : events) b.Append(e);
  return b.bytes;
}

// One table entry of a snapshot: length byte, table number, flags, extra bytes.
inline std::vector<uint8_t> TableEntry(uint32_t tableNo, uint16_t flags, size_t extra = 0,
                                       int length = -1) {
  CWire t;
  t.U8(static_cast<uint32_t>(length < 0 ? static_cast<int>(6 + extra) : length))
      .U32(tableNo)
      .U16(flags)
      .Zeros(extra);
  return t.bytes;
}

// A 0x2104 answer with a snapshot.
inline std::vector<uint8_t> SnapshotBody(uint32_t roomId,
                                         const std::vector<std::vector<uint8_t>>& tables,
                                         const std::vector<EventPlayer>& players,
                                         int tableCount = -1, int playerCount = -1) {
  CWire b;
  b.U16(0).U32(roomId).U16(
      static_cast<uint32_t>(tableCount < 0 ? static_cast<int>(tables.size()) : tableCount));
  for (const auto& t : tables) b.Append(t);
  b.U16(static_cast<uint32_t>(playerCount < 0 ? static_cast<int>(players.size()) : playerCount));
  for (const auto& p : players) b.Append(PlayerBytes(p));
  return b.bytes;
}

// Reads the big-endian u32 at offset.
inline uint32_t ReadU32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
         (uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
}

}  // namespace TestSupport
}  // namespace Ombra
