/*
 * Sends table-talk lines to the logic server and decodes its two replies: the answer to a sent
 * line and a line relayed for a table. The constructor registers one handler per command; the
 * answer shares its command with the request. Each handler decodes the body, drops it when it is
 * not for this protocol's room, and fires one event with the decoded fields. Trailing fields that
 * are missing keep TableTalk's defaults.
 */
#include "room/processors/TalkOnTableProtocol.h"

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
using Client::Protocol::kCmdTalkOnTable;
using Client::Protocol::kCmdTalkOnTableSecondForm;
using Utility::CPacketBuffer;
using Utility::CPacketReader;

bool DecodeTalkAnswer(const uint8_t* body, uint32_t length, int roomId, TableTalk* talk) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadResultOfOwnRoom(reader, roomId, &talk->result)) return false;
  // The text is read only after the table number; a missing table number leaves -1 and empty text,
  // and the answer is still delivered.
  if (ReadIntField(reader, &talk->tableNo)) ReadTextField(reader, &talk->text);
  return true;
}

bool DecodeTableTalk(const uint8_t* body, uint32_t length, int roomId, TableTalk* talk) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadOwnRoomId(reader, roomId)) return false;
  // Relayed lines carry table number, value1, value2 and text in that order; any missing integer
  // skips the text.
  if (ReadIntField(reader, &talk->tableNo) && ReadIntField(reader, &talk->value1) &&
      ReadIntField(reader, &talk->value2)) {
    ReadTextField(reader, &talk->text);
  }
  return true;
}

CTalkOnTableProtocol::CTalkOnTableProtocol(int roomId) : m_roomId(roomId) {
  // Request and answer use kCmdTalkOnTable, so this handler also receives the replies to SendTalk.
  RegisterCommand(kCmdTalkOnTable, &CTalkOnTableProtocol::OnTalkAnswerMessage);
  RegisterCommand(kCmdTalkOnTableSecondForm, &CTalkOnTableProtocol::OnTableTalkMessage);
}

bool CTalkOnTableProtocol::SendTalk(uint32_t tableNo, const wchar_t* text) {
  // The text's UTF-8 length is checked before any packet is built, so an over-long line returns
  // false and nothing is sent.
  if (!CanSend() || Utility::Utf8Length(text) > Utility::kMaxPacketStringBytes) return false;
  // The size is the 8 fixed bytes plus the string field as CPacketBuffer encodes it, matching the
  // three writes below.
  COutgoingPacket packet(GetConnection(), kTalkFixedSize + CPacketBuffer::StringFieldSize(text));
  packet.Writer().WriteU32(static_cast<uint32_t>(m_roomId));
  packet.Writer().WriteU32(tableNo);
  packet.Writer().WriteString(text);
  return packet.Send(kCmdTalkOnTable);
}

void CTalkOnTableProtocol::OnTalkAnswerMessage(const uint8_t*, const uint8_t* body,
                                               uint32_t length) {
  TableTalk talk;
  if (!DecodeTalkAnswer(body, length, m_roomId, &talk)) return;
  // result, tableNo and text are passed as decoded; TableTalk's value fields are not used by this
  // event.
  Handlers().Fire(&ITalkOnTableProtocolEvent::OnTalkAnswer, talk.result, talk.tableNo,
                  talk.text.c_str());
}

void CTalkOnTableProtocol::OnTableTalkMessage(const uint8_t*, const uint8_t* body,
                                              uint32_t length) {
  TableTalk talk;
  if (!DecodeTableTalk(body, length, m_roomId, &talk)) return;
  // The text pointer refers to the local TableTalk and is valid only during the call.
  Handlers().Fire(&ITalkOnTableProtocolEvent::OnTableTalk, talk.tableNo, talk.value1, talk.value2,
                  talk.text.c_str());
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
