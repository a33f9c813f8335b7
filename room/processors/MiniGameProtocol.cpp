/*
 * Builds the local player's table requests to the logic server and decodes the server's answers,
 * all tied to the single room id in m_roomId. Each Decode* function reads a body with
 * CPacketReader and returns false when the packet is for another room, so it is dropped. Otherwise
 * the function fills a TableAnswer, a TableNotice or an item list, stopping quietly where the body
 * ends. The constructor binds each command to its On* handler, which decodes and then fires one
 * success or failure event. Server game data instead fires one event per item, and the client
 * game-data echo fires nothing. Every Send* method refuses while CanSend is false.
 */
#include "room/processors/MiniGameProtocol.h"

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
using Utility::CPacketBuffer;
using Utility::CPacketReader;

namespace {

// The room id until SetRoomId is called; DecodeTableNotice drops every notice while the protocol
// still holds it.
constexpr int kNoRoom = -1;

// False when the players run past the body (a count the bytes cannot hold, a record cut
// short): the answer is refused whole, as the other player lists are, rather than seating
// blank players.
bool ReadRecords(CPacketReader& reader, std::vector<PlayerRecord>* records) {
  // A body that ends before the count byte simply has no players; that is not an error.
  uint8_t countByte = 0;
  if (!reader.ReadU8(countByte)) return true;
  // The count byte is read as signed, so 0x80 to 0xFF give -128 to -1 and are treated like 0,
  // meaning no players. For example, 0xFF gives -1 and an empty list.
  const int count = static_cast<int8_t>(countByte);
  if (count <= 0) return true;
  if (Room::Refactoring::ReadPlayerRecordList(reader, count, records,
                                              Room::Refactoring::GetLocalDate()))
    return true;
  // The partial list is emptied so that the caller never hands half a table of players to the
  // succeeded event.
  records->clear();
  return false;
}

}  // namespace

bool DecodeSeatAnswer(const uint8_t* body, uint32_t length, int roomId, TableAnswer* answer) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  // Unlike the other answers, this body carries one byte ahead of the room id and result, matching
  // the zero byte that SendSitDown writes first.
  if (!ReadResultOfOwnRoomAfterByte(reader, roomId, &answer->result)) return false;
  if (!ReadIntField(reader, &answer->tableNo) || !reader.ReadU8(answer->seat) ||
      !ReadIntField(reader, &answer->seatValue)) {
    // A body that stops inside the table, seat or seat value still counts as decoded. The event
    // then fires with the TableAnswer defaults for the fields not reached, such as seat 255.
    return true;
  }
  // Only a refused answer carries a text, and only an accepted one carries the player list. A
  // failed text read is ignored and leaves the text empty.
  if (answer->result != kResultAccepted) {
    ReadTextField(reader, &answer->text);
  } else if (!ReadRecords(reader, &answer->records)) {
    return false;
  }
  return true;
}

bool DecodeLeaveAnswer(const uint8_t* body, uint32_t length, int roomId, TableAnswer* answer) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadResultOfOwnRoom(reader, roomId, &answer->result)) return false;
  // The u32 after the result is skipped. The text is read only when that u32 is present and the
  // answer is refused.
  uint32_t unused = 0;
  if (reader.ReadU32(unused) && answer->result != kResultAccepted)
    ReadTextField(reader, &answer->text);
  return true;
}

bool DecodeWatchAnswer(const uint8_t* body, uint32_t length, int roomId, TableAnswer* answer) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadResultOfOwnRoom(reader, roomId, &answer->result)) return false;
  // The text is read only after the table and seat were read and only for a refused answer.
  if (ReadIntField(reader, &answer->tableNo) && reader.ReadU8(answer->seat) &&
      answer->result != kResultAccepted) {
    ReadTextField(reader, &answer->text);
  }
  return true;
}

bool DecodeStopWatchingAnswer(const uint8_t* body, uint32_t length, int roomId,
                              TableAnswer* answer) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadResultOfOwnRoom(reader, roomId, &answer->result)) return false;
  if (ReadIntField(reader, &answer->tableNo) && answer->result != kResultAccepted)
    ReadTextField(reader, &answer->text);
  return true;
}

bool DecodeStatus2Answer(const uint8_t* body, uint32_t length, int roomId, TableAnswer* answer) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadResultOfOwnRoom(reader, roomId, &answer->result)) return false;
  // Status 2 answers carry nothing beyond the result, plus a text when refused.
  if (answer->result != kResultAccepted) ReadTextField(reader, &answer->text);
  return true;
}

bool DecodeServerGameData(const uint8_t* body, uint32_t length, int roomId,
                          std::vector<std::vector<uint8_t>>* items) {
  // Bodies shorter than kMinServerGameDataSize (11 bytes) are rejected whole, so no event fires.
  if (body == nullptr || length < kMinServerGameDataSize) return false;
  CPacketReader reader(body, length);
  uint32_t unused = 0;
  uint16_t count = 0;
  if (!ReadOwnRoomId(reader, roomId)) return false;
  // After the room id come a skipped u32 and the u16 item count. A body cut short here still
  // returns true with no items.
  if (!reader.ReadU32(unused) || !reader.ReadU16(count)) return true;
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t itemLength = 0;
    // Each item starts with a skipped u32 and a u32 length. A header that cannot be read ends the
    // list but keeps the items already collected.
    if (!reader.ReadU32(unused) || !reader.ReadU32(itemLength)) break;
    // The length is read as signed, so 0xFFFFFFFF becomes -1 and, like 0, is skipped. No bytes are
    // consumed for it, and the next header is read right after this one.
    const int signedLength = static_cast<int>(itemLength);
    if (signedLength <= 0) continue;
    // The length comes from the server: it must lie inside the body before anything is
    // allocated for it.
    if (static_cast<size_t>(signedLength) > reader.GetRemaining()) break;
    std::vector<uint8_t> item(static_cast<size_t>(signedLength));
    // The remaining-bytes check above guarantees that this read stays inside the body.
    reader.ReadBytes(item.size(), item.data());
    items->push_back(std::move(item));
  }
  return true;
}

bool DecodeTableNotice(const uint8_t* body, uint32_t length, int roomId, TableNotice* notice) {
  // Notices are refused until a real room id has been set.
  if (body == nullptr || roomId == kNoRoom) return false;
  CPacketReader reader(body, length);
  if (!ReadOwnRoomId(reader, roomId)) return false;
  // A body cut short before value or value2 still fires, with -1 and 0 for the missing fields.
  if (!ReadIntField(reader, &notice->value) || !reader.ReadU16(notice->value2)) return true;
  const wchar_t* text = reader.ReadString();
  // A missing text or one that fails UTF-8 conversion is passed on as an empty string.
  if (text == nullptr || !Utility::WideToUtf8String(text, notice->text)) notice->text.clear();
  return true;
}

// The room id starts as kNoRoom, so every request sent before SetRoomId carries 0xFFFFFFFF as its
// room id.
CMiniGameProtocol::CMiniGameProtocol() : m_roomId(kNoRoom) {
  RegisterCommand(kCmdSitDown, &CMiniGameProtocol::OnSitDownAnswer);
  RegisterCommand(kCmdLeaveTable, &CMiniGameProtocol::OnLeaveAnswer);
  RegisterCommand(kCmdWatchTable, &CMiniGameProtocol::OnWatchAnswer);
  RegisterCommand(kCmdStopWatching, &CMiniGameProtocol::OnStopWatchingAnswer);
  // The echo handler is empty, so these packets are consumed without firing any event.
  RegisterCommand(kCmdGameData, &CMiniGameProtocol::OnClientGameDataEcho);
  RegisterCommand(kCmdServerGameData, &CMiniGameProtocol::OnServerGameData);
  RegisterCommand(kCmdStatus2, &CMiniGameProtocol::OnStatus2Answer);
  RegisterCommand(kCmdReplay, &CMiniGameProtocol::OnReplayAnswer);
  RegisterCommand(kCmdTableNotice, &CMiniGameProtocol::OnTableNoticeMessage);
}

bool CMiniGameProtocol::SendSitDown(uint32_t tableNo, uint8_t seat, uint8_t option,
                                    const wchar_t* text) {
  // The text is checked in UTF-8 bytes before the packet is sized. The fixed part is 1 + 4 + 4 + 1
  // + 1 = 11 bytes: the zero byte, room id, table, seat and option.
  if (!CanSend() || Utility::Utf8Length(text) > Utility::kMaxPacketStringBytes) return false;
  COutgoingPacket packet(GetConnection(), kSitDownFixedSize + CPacketBuffer::StringFieldSize(text));
  CPacketBuffer& writer = packet.Writer();
  writer.WriteU8(0);
  writer.WriteU32(static_cast<uint32_t>(m_roomId));
  writer.WriteU32(tableNo);
  writer.WriteU8(seat);
  writer.WriteU8(option);
  writer.WriteString(text);
  return packet.Send(kCmdSitDown);
}

bool CMiniGameProtocol::SendLeaveTable(uint32_t tableNo, uint8_t flag) {
  if (!CanSend()) return false;
  // 9 bytes: the room id (4), the flag (1) and the table (4).
  COutgoingPacket packet(GetConnection(), kLeaveTableSize);
  packet.Writer().WriteU32(static_cast<uint32_t>(m_roomId));
  packet.Writer().WriteU8(flag);  // the flag comes before the table number
  packet.Writer().WriteU32(tableNo);
  return packet.Send(kCmdLeaveTable);
}

bool CMiniGameProtocol::SendWatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text) {
  // The UTF-8 length is computed once and serves both the limit check and the packet size. The
  // fixed 12 bytes are room id 4 + table 4 + seat 1 + string overhead 3.
  const int textLength = Utility::Utf8Length(text);
  if (!CanSend() || textLength > Utility::kMaxPacketStringBytes) return false;
  // An empty text is the u16 0 and one zero byte inside the fixed length.
  COutgoingPacket packet(GetConnection(), kWatchTableFixedSize + static_cast<uint32_t>(textLength));
  CPacketBuffer& writer = packet.Writer();
  writer.WriteU32(static_cast<uint32_t>(m_roomId));
  writer.WriteU32(tableNo);
  writer.WriteU8(seat);
  writer.WriteString(text);
  return packet.Send(kCmdWatchTable);
}

bool CMiniGameProtocol::SendStopWatching(uint32_t tableNo) {
  if (!CanSend()) return false;
  COutgoingPacket packet(GetConnection(), kStopWatchingSize);
  packet.Writer().WriteU32(static_cast<uint32_t>(m_roomId));
  packet.Writer().WriteU32(tableNo);
  return packet.Send(kCmdStopWatching);
}

bool CMiniGameProtocol::SendGameData(uint32_t tableNo, uint16_t length, const uint8_t* bytes) {
  // The length is tested as signed 16-bit, so 0x8000 and up are refused. For example, 40000
  // becomes -25536 and nothing is sent. The packet is 10 bytes (room id 4, table 4, length 2) plus
  // the data.
  if (bytes == nullptr || static_cast<int16_t>(length) <= 0 || !CanSend()) return false;
  COutgoingPacket packet(GetConnection(), kGameDataFixedSize + length);
  CPacketBuffer& writer = packet.Writer();
  writer.WriteU32(static_cast<uint32_t>(m_roomId));
  writer.WriteU32(tableNo);
  writer.WriteU16(length);
  writer.WriteBytes(length, bytes);
  return packet.Send(kCmdGameData);
}

bool CMiniGameProtocol::SendStatus2Request() { return SendRoomIdOnly(kCmdStatus2); }

bool CMiniGameProtocol::SendReplay() { return SendRoomIdOnly(kCmdReplay); }

// Status 2 and replay share this body of only the 4-byte room id.
bool CMiniGameProtocol::SendRoomIdOnly(uint16_t command) {
  if (!CanSend()) return false;
  COutgoingPacket packet(GetConnection(), kRoomIdOnlySize);
  packet.Writer().WriteU32(static_cast<uint32_t>(m_roomId));
  return packet.Send(command);
}

void CMiniGameProtocol::OnSitDownAnswer(const uint8_t*, const uint8_t* body, uint32_t length) {
  FireSeatAnswer(body, length, &IMiniGameProtocolEvent::OnSitDownSucceeded,
                 &IMiniGameProtocolEvent::OnSitDownFailed);
}

void CMiniGameProtocol::OnReplayAnswer(const uint8_t*, const uint8_t* body, uint32_t length) {
  FireSeatAnswer(body, length, &IMiniGameProtocolEvent::OnReplaySucceeded,
                 &IMiniGameProtocolEvent::OnReplayFailed);
}

// A packet that fails to decode, including one for another room, fires no event at all.
void CMiniGameProtocol::FireSeatAnswer(const uint8_t* body, uint32_t length,
                                       SeatSucceeded succeeded, SeatFailed failed) {
  TableAnswer answer;
  if (!DecodeSeatAnswer(body, length, m_roomId, &answer)) return;
  const int count = static_cast<int>(answer.records.size());
  // An empty list is passed as count 0 with a null pointer. The pointer into the local answer is
  // valid only during the Fire call.
  const PlayerRecord* records = answer.records.empty() ? nullptr : answer.records.data();
  if (answer.result == kResultAccepted) {
    Handlers().Fire(succeeded, m_roomId, answer.tableNo, answer.seat, answer.seatValue, count,
                    records);
  } else if (answer.result == kResultSitDown74) {
    Handlers().Fire(&IMiniGameProtocolEvent::OnResult74, m_roomId, answer.text.c_str());
  } else {
    // The result is passed on widened as a signed 16-bit value.
    Handlers().Fire(failed, m_roomId, answer.tableNo, answer.seat,
                    static_cast<int>(static_cast<int16_t>(answer.result)), answer.text.c_str());
  }
}

void CMiniGameProtocol::OnLeaveAnswer(const uint8_t*, const uint8_t* body, uint32_t length) {
  TableAnswer answer;
  if (!DecodeLeaveAnswer(body, length, m_roomId, &answer)) return;
  if (answer.result == kResultAccepted) {
    Handlers().Fire(&IMiniGameProtocolEvent::OnLeaveTableSucceeded, m_roomId);
  } else {
    // Here the result goes out as the unsigned 16-bit value, unlike the sign-widened result of the
    // seat answers.
    Handlers().Fire(&IMiniGameProtocolEvent::OnLeaveTableFailed, m_roomId, answer.result,
                    answer.text.c_str());
  }
}

void CMiniGameProtocol::OnWatchAnswer(const uint8_t*, const uint8_t* body, uint32_t length) {
  TableAnswer answer;
  if (!DecodeWatchAnswer(body, length, m_roomId, &answer)) return;
  if (answer.result == kResultAccepted) {
    Handlers().Fire(&IMiniGameProtocolEvent::OnWatchSucceeded, m_roomId, answer.tableNo,
                    answer.seat);
  } else {
    Handlers().Fire(&IMiniGameProtocolEvent::OnWatchFailed, m_roomId, answer.tableNo, answer.seat,
                    answer.result, answer.text.c_str());
  }
}

void CMiniGameProtocol::OnStopWatchingAnswer(const uint8_t*, const uint8_t* body, uint32_t length) {
  TableAnswer answer;
  if (!DecodeStopWatchingAnswer(body, length, m_roomId, &answer)) return;
  if (answer.result == kResultAccepted) {
    Handlers().Fire(&IMiniGameProtocolEvent::OnStopWatchingSucceeded, m_roomId);
  } else {
    Handlers().Fire(&IMiniGameProtocolEvent::OnStopWatchingFailed, m_roomId, answer.tableNo,
                    answer.result, answer.text.c_str());
  }
}

void CMiniGameProtocol::OnStatus2Answer(const uint8_t*, const uint8_t* body, uint32_t length) {
  TableAnswer answer;
  if (!DecodeStatus2Answer(body, length, m_roomId, &answer)) return;
  if (answer.result == kResultAccepted) {
    Handlers().Fire(&IMiniGameProtocolEvent::OnStatus2Succeeded, m_roomId);
  } else {
    Handlers().Fire(&IMiniGameProtocolEvent::OnStatus2Failed, m_roomId, answer.result,
                    answer.text.c_str());
  }
}

void CMiniGameProtocol::OnServerGameData(const uint8_t*, const uint8_t* body, uint32_t length) {
  std::vector<std::vector<uint8_t>> items;
  if (!DecodeServerGameData(body, length, m_roomId, &items)) return;
  // Each item fires separately, in wire order. Its bytes belong to the local vector and are valid
  // only during that call.
  for (const std::vector<uint8_t>& item : items) {
    Handlers().Fire(&IMiniGameProtocolEvent::OnGameData, item.data(),
                    static_cast<int>(item.size()));
  }
}

void CMiniGameProtocol::OnTableNoticeMessage(const uint8_t*, const uint8_t* body, uint32_t length) {
  TableNotice notice;
  if (!DecodeTableNotice(body, length, m_roomId, &notice)) return;
  // The notice text is handed on as UTF-8, valid only during the call.
  Handlers().Fire(&IMiniGameProtocolEvent::OnTableNotice, notice.value, notice.value2,
                  notice.text.c_str());
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
