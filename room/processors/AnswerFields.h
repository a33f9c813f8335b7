// Field readers shared by the decoders of the room's answers and pushes (enter, view part,
// room events, table, mini-game, talk): the room id check that every one of them makes, and
// reads that leave their default on a short body. Pure functions over a CPacketReader; any
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

// The u16 result that opens a room answer: 0 is accepted; any other value is followed by a text.
constexpr uint16_t kResultAccepted = 0;

// Reads the u32 room id; true when it is roomId.
inline bool ReadOwnRoomId(Utility::CPacketReader& reader, int roomId) {
  uint32_t answerRoomId = 0;
  return reader.ReadU32(answerRoomId) && static_cast<int>(answerRoomId) == roomId;
}

// The opening of most answers: u16 result, then the u32 room id; true when it is roomId.
inline bool ReadResultOfOwnRoom(Utility::CPacketReader& reader, int roomId, uint16_t* result) {
  return reader.ReadU16(*result) && ReadOwnRoomId(reader, roomId);
}

// The opening of the enter and seat answers: u16 result, a u8 the client does not use, then
// the u32 room id; true when it is roomId.
inline bool ReadResultOfOwnRoomAfterByte(Utility::CPacketReader& reader, int roomId,
                                         uint16_t* result) {
  uint8_t unused = 0;
  return reader.ReadU16(*result) && reader.ReadU8(unused) && ReadOwnRoomId(reader, roomId);
}

// A u32 read as int; false, and value keeps its default, when the body is short. Decoders
// chain their reads with && so that nothing after a short field is read out of place.
inline bool ReadIntField(Utility::CPacketReader& reader, int* value) {
  uint32_t read = 0;
  if (!reader.ReadU32(read)) return false;
  *value = static_cast<int>(read);
  return true;
}

// A packet string; the empty text when absent or malformed.
inline void ReadTextField(Utility::CPacketReader& reader, std::wstring* text) {
  const wchar_t* read = reader.ReadString();
  text->assign(read != nullptr ? read : L"");
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
