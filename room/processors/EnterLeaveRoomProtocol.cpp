/*
 * Builds the enter and leave requests of one room and decodes the server's enter answer, which the
 * protocol then fires to its handlers. After the result and room id, decoding splits on the
 * result. The accepted branch reads the table range, the player record, a skipped run of bytes,
 * the flags and the optional blocks. The refused branch reads a text and turns it into UTF-8. An
 * answer for another room, or one whose player record fails, stays kDropped and fires nothing.
 */
#include "room/processors/EnterLeaveRoomProtocol.h"

#include "room/model/PlayerRecordReader.h"
#include "room/processors/AnswerFields.h"
#include "room/protocol/OutgoingPacket.h"
#include "utility/PacketBuffer.h"
#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Client::Protocol::COutgoingPacket;
using Client::Protocol::kCmdEnterRoom;
using Client::Protocol::kCmdLeaveRoom;
using Utility::CPacketReader;

namespace {

void DecodeAccepted(CPacketReader& reader, EnterAnswer& answer) {
  uint32_t first = 0xFFFFFFFF;
  uint32_t last = 0xFFFFFFFF;
  // When either read fails, both numbers keep 0xFFFFFFFF, which becomes -1 as in EnterAnswer's
  // defaults.
  reader.ReadU32(first) && reader.ReadU32(last);
  answer.firstTableNo = static_cast<int>(first);
  answer.lastTableNo = static_cast<int>(last);
  // A record that does not decode leaves kind at kDropped.
  if (Room::Refactoring::ReadPlayerRecord(reader, &answer.self) == 0) return;
  uint16_t skipped = 0;
  if (reader.ReadU16(skipped)) {
    // The u16 is taken as signed, so 0x8001 gives -32767 and nothing is skipped; only counts up to
    // 0x7FFF are skipped.
    const int16_t count = static_cast<int16_t>(skipped);
    if (count > 0) {
      // The count comes from the server: it must lie inside the body before it is skipped.
      if (static_cast<size_t>(count) > reader.GetRemaining()) return;
      uint8_t ignored[256];
      // Skips in pieces through the stack buffer: a count of 300 reads 256, then 44.
      for (size_t left = static_cast<size_t>(count); left > 0;) {
        const size_t piece = left < sizeof(ignored) ? left : sizeof(ignored);
        reader.ReadBytes(piece, ignored);
        left -= piece;
      }
    }
  }
  // A short flags read leaves flags at 0, so no blocks are read, and the answer still counts as
  // accepted.
  reader.ReadU32(answer.flags);
  if ((answer.flags & kEnterFlagHasBlocks) != 0) {
    reader.ReadBytes(kEnterBlockSize, answer.block1) &&
        reader.ReadBytes(kEnterBlockSize, answer.block2);
  }
  answer.kind = EnterAnswerKind::kAccepted;
}

void DecodeRefused(CPacketReader& reader, EnterAnswer& answer) {
  const wchar_t* text = reader.ReadString();
  // A null or unconvertible text becomes empty, so handlers get an empty string rather than null.
  if (text == nullptr || !Utility::WideToUtf8String(text, answer.text)) answer.text.clear();
  answer.kind = EnterAnswerKind::kRefused;
}

}  // namespace

EnterAnswer DecodeEnterAnswer(const uint8_t* body, uint32_t length, uint32_t roomId) {
  EnterAnswer answer;
  if (body == nullptr) return answer;
  CPacketReader reader(body, length);
  // A null body or another room's id returns kDropped.
  if (!ReadResultOfOwnRoomAfterByte(reader, static_cast<int>(roomId), &answer.result))
    return answer;
  if (answer.result == kResultAccepted) {
    DecodeAccepted(reader, answer);
  } else {
    DecodeRefused(reader, answer);
  }
  return answer;
}

CEnterLeaveRoomProtocol::CEnterLeaveRoomProtocol(int roomId) : m_roomId(roomId) {
  RegisterCommand(kCmdEnterRoom, &CEnterLeaveRoomProtocol::OnEnterAnswer);
  RegisterCommand(kCmdLeaveRoom, nullptr);  // the leave answer is taken and dropped
}

bool CEnterLeaveRoomProtocol::SendEnterRoom(IUserProfile* profile) {
  if (profile == nullptr || !CanSend()) return false;
  // The body is the u8 0 and the u32 room id, kEnterRoomRequestSize bytes; the profile is only
  // checked, never written.
  COutgoingPacket packet(GetConnection(), kEnterRoomRequestSize);
  packet.Writer().WriteU8(0);
  packet.Writer().WriteU32(static_cast<uint32_t>(m_roomId));
  return packet.Send(kCmdEnterRoom);
}

bool CEnterLeaveRoomProtocol::SendLeaveRoom() {
  if (!CanSend()) return false;
  COutgoingPacket packet(GetConnection(), kLeaveRoomRequestSize);
  packet.Writer().WriteU32(static_cast<uint32_t>(m_roomId));
  return packet.Send(kCmdLeaveRoom);
}

void CEnterLeaveRoomProtocol::OnEnterAnswer(const uint8_t*, const uint8_t* body,
                                            uint32_t bodyLength) {
  // answer is local, so the record, block and text pointers are valid only during the handler
  // call.
  const EnterAnswer answer = DecodeEnterAnswer(body, bodyLength, static_cast<uint32_t>(m_roomId));
  if (answer.kind == EnterAnswerKind::kAccepted) {
    Handlers().Fire(&IEnterRoomProtocolEvent::OnEnterRoomAccepted, answer.firstTableNo,
                    answer.lastTableNo, &answer.self, answer.flags, answer.block1, answer.block2);
  } else if (answer.kind == EnterAnswerKind::kRefused) {
    Handlers().Fire(&IEnterRoomProtocolEvent::OnEnterRoomRefused, answer.result,
                    answer.text.c_str());
  }
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
