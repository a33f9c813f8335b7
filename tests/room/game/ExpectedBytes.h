// The game channel's messages as the game program expects them, built here byte by byte from
// the layout tables (not from the room's encoders), so tests compare against an independent
// form. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "room/model/PlayerRecord.h"

namespace GameTest {

using Bytes = std::vector<uint8_t>;
using Ombra::Client::Lobby::Room::Refactoring::PlayerRecord;

// The most significant byte comes first: 135 in width 4 is 00 00 00 87. Le writes the same bytes
// in reverse order.
inline void Be(Bytes& out, uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void Le(Bytes& out, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// ASCII-only helper for the tests' texts.
inline std::string Ascii(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

inline void PacketString(Bytes& out, const std::string& utf8) {
  // The length counts the terminating zero, so "ab" becomes 00 03 'a' 'b' 00. An empty string is a
  // bare zero length with no terminator.
  if (utf8.empty()) return Be(out, 0, 2);
  Be(out, static_cast<uint32_t>(utf8.size() + 1), 2);
  out.insert(out.end(), utf8.begin(), utf8.end());
  out.push_back(0);
}

// The 16-byte header holds the total length, the header size 16, the id and eight zero bytes, all
// little-endian, unlike the big-endian fields of the bodies.
inline Bytes Message(uint16_t id, const Bytes& body) {
  Bytes out;
  Le(out, static_cast<uint32_t>(16 + body.size()), 4);
  Le(out, 16, 2);
  Le(out, id, 2);
  out.insert(out.end(), 8, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline void NameField(Bytes& out, const std::string& utf8) {
  Bytes field(32, 0);
  // At most 31 bytes are copied, so at least one zero byte always ends the field, and longer names
  // are cut.
  std::memcpy(field.data(), utf8.data(), utf8.size() < 31 ? utf8.size() : 31);
  out.insert(out.end(), field.begin(), field.end());
}

// The 141-byte player form of a record whose names are ASCII.
inline Bytes PlayerForm(const PlayerRecord& r) {
  Bytes out;
  Be(out, static_cast<uint32_t>(r.UserId), 4);
  out.push_back(1), out.push_back(17);
  out.push_back(r.Status);
  Be(out, static_cast<uint32_t>(r.RoomValue1), 4);
  Be(out, static_cast<uint32_t>(r.RoomValue2), 4);
  Be(out, static_cast<uint32_t>(r.ProfileValue3), 4);
  Be(out, static_cast<uint32_t>(r.ProfileValue1), 4);
  out.push_back(2), out.push_back(75);
  Be(out, static_cast<uint32_t>(r.SessionId), 4);
  NameField(out, Ascii(r.Name));
  NameField(out, Ascii(r.NickName));
  // Only the low two bits of ProfileFlags are written. Further down, InfoFlags is split into three
  // bytes, bit 2 first.
  Be(out, r.ProfileFlags & 3u, 2);
  out.push_back(r.Age);
  Be(out, static_cast<uint32_t>(r.BirthDate), 4);
  out.push_back(8), out.push_back(5);
  Be(out, static_cast<uint32_t>(r.TableNo), 4);
  out.push_back(r.SeatNo);
  out.push_back(3), out.push_back(20);
  for (int32_t v : {r.GameValue1, r.GameValue2, r.GameValue3, r.GameValue4, r.GameValue5})
    Be(out, static_cast<uint32_t>(v), 4);
  out.push_back(4), out.push_back(3);
  out.push_back((r.InfoFlags >> 2) & 1), out.push_back((r.InfoFlags >> 1) & 1),
      out.push_back(r.InfoFlags & 1);
  out.push_back(9), out.push_back(4);
  Be(out, static_cast<uint32_t>(r.SeatValue), 4);
  out.push_back(0);
  return out;
}

// The block totals 56 bytes: four 4-byte groups before the three ids, then one byte for the seat
// and 35 bytes of padding.
inline Bytes TableBlock(uint32_t serverId, uint32_t roomId, uint32_t tableNo, uint8_t seat) {
  Bytes out;
  out.push_back(56), out.insert(out.end(), 3, 0);
  Le(out, serverId, 4);
  Le(out, 0, 4);
  Le(out, roomId, 4);
  Le(out, tableNo, 4);
  out.push_back(seat);
  out.insert(out.end(), 35, 0);
  return out;
}

inline Bytes StartInfo(const std::string& title, const std::string& config, uint8_t mode,
                       const Bytes& tableBlock, const PlayerRecord& self) {
  Bytes out;
  out.push_back(5);
  out.push_back(5), PacketString(out, title);
  out.push_back(3), Be(out, static_cast<uint32_t>(config.size() + 1), 4);
  out.insert(out.end(), config.begin(), config.end()), out.push_back(0);
  out.push_back(4), Be(out, 1, 4), out.push_back(mode);
  out.push_back(1), Be(out, 56, 4), out.insert(out.end(), tableBlock.begin(), tableBlock.end());
  out.push_back(2), Be(out, 135, 4);
  const Bytes form = PlayerForm(self);
  out.insert(out.end(), form.begin(), form.end());
  // resize pads the message with zeros to exactly 10240 bytes, and would cut anything longer.
  out.resize(10240, 0);
  return out;
}

inline Bytes PlayerList(const std::vector<PlayerRecord>& players) {
  Bytes out;
  Be(out, static_cast<uint32_t>(players.size()), 2);
  for (const PlayerRecord& r : players) {
    const Bytes form = PlayerForm(r);
    out.insert(out.end(), form.begin(), form.end());
  }
  // The list is padded to 2044 bytes per player plus the 2-byte count, so two players give 4090
  // bytes, each 141-byte form followed by zeros up to the end.
  out.resize(players.size() * 2044 + 2, 0);
  return out;
}

}  // namespace GameTest
