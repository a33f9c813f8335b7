/*
 * Decodes the logic server's answers for three table commands (kick, lock notice, player action)
 * and sends the kick request. Each protocol registers its handler for one command in its
 * constructor. An incoming body goes through its Decode* function first: a null body or one for
 * another room is dropped there. The handler then turns the decoded struct into events for its
 * handlers. The decoders use the same AnswerFields readers, so trailing fields may be missing and
 * then keep the struct's defaults.
 */
#include "room/processors/TableProtocols.h"

#include "room/model/PlayerRecordReader.h"
#include "room/processors/AnswerFields.h"
#include "room/protocol/OutgoingPacket.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Client::Protocol::COutgoingPacket;
using Client::Protocol::kCmdKickUser;
using Client::Protocol::kCmdLockTable;
using Client::Protocol::kCmdPlayerActionOnTable;
using Utility::CPacketReader;

namespace {

// Player actions whose body ends with a player record; every other action in 1..7 leaves the
// record value-initialized.
constexpr uint8_t kActionWithRecordA = 1;
constexpr uint8_t kActionWithRecordB = 7;

}  // namespace

// Only the result and room id are required. When value1 or value2 cannot be read, the text is not
// read either and the answer is still returned with -1 values and empty text.
bool DecodeKickAnswer(const uint8_t* body, uint32_t length, int roomId, KickAnswer* answer) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadResultOfOwnRoom(reader, roomId, &answer->result)) return false;
  if (ReadIntField(reader, &answer->value1) && ReadIntField(reader, &answer->value2))
    ReadTextField(reader, &answer->text);
  return true;
}

// The text follows only on a refusal. An accepted notice stops after the value, and a missing
// value leaves -1 and skips the text.
bool DecodeLockNotice(const uint8_t* body, uint32_t length, int roomId, LockNotice* notice) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadResultOfOwnRoom(reader, roomId, &notice->result)) return false;
  if (ReadIntField(reader, &notice->value) && notice->result != kResultAccepted)
    ReadTextField(reader, &notice->text);
  return true;
}

bool DecodePlayerAction(const uint8_t* body, uint32_t length, int roomId, PlayerAction* action) {
  if (body == nullptr) return false;
  CPacketReader reader(body, length);
  if (!ReadOwnRoomId(reader, roomId)) return false;
  // The chain stops at the first failed read; if the value or the seat is missing, the action byte
  // is never read and stays 0, so the range check below drops the packet.
  ReadIntField(reader, &action->value) && reader.ReadU8(action->seat) &&
      reader.ReadU8(action->action);
  if (action->action < kFirstPlayerAction || action->action > kLastPlayerAction) return false;
  // ReadPlayerRecord's result is not checked: the action is returned true whatever the record read
  // gives.
  if (action->action == kActionWithRecordA || action->action == kActionWithRecordB) {
    Room::Refactoring::ReadPlayerRecord(reader, &action->record);
  }
  return true;
}

// The request and the server's answer share kCmdKickUser, so this one registration receives the
// answer to SendKick.
CKickUserProtocol::CKickUserProtocol(int roomId) : m_roomId(roomId) {
  RegisterCommand(kCmdKickUser, &CKickUserProtocol::OnKickAnswer);
}

// The 12-byte body is room id, value1, value2; nothing is built when CanSend fails.
bool CKickUserProtocol::SendKick(uint32_t value1, uint32_t value2) {
  if (!CanSend()) return false;
  COutgoingPacket packet(GetConnection(), kKickRequestSize);
  packet.Writer().WriteU32(static_cast<uint32_t>(m_roomId));
  packet.Writer().WriteU32(value1);
  packet.Writer().WriteU32(value2);
  return packet.Send(kCmdKickUser);
}

void CKickUserProtocol::OnKickAnswer(const uint8_t*, const uint8_t* body, uint32_t length) {
  KickAnswer answer;
  if (!DecodeKickAnswer(body, length, m_roomId, &answer)) return;
  // On acceptance both events fire, OnKickUserSucceeded first; OnKickUserAnswered fires for every
  // decoded answer, whatever its result.
  if (answer.result == kResultAccepted)
    Handlers().Fire(&IKickUserProtocolEvent::OnKickUserSucceeded, this, answer.value1,
                    answer.value2);
  Handlers().Fire(&IKickUserProtocolEvent::OnKickUserAnswered, this, answer.value1, answer.value2,
                  answer.text.c_str());
}

CLockTableProtocol::CLockTableProtocol(int roomId) : m_roomId(roomId) {
  RegisterCommand(kCmdLockTable, &CLockTableProtocol::OnLockNotice);
}

void CLockTableProtocol::OnLockNotice(const uint8_t*, const uint8_t* body, uint32_t length) {
  LockNotice notice;
  if (!DecodeLockNotice(body, length, m_roomId, &notice)) return;
  // Exactly one of the two events fires per decoded notice, chosen by the result.
  if (notice.result == kResultAccepted) {
    Handlers().Fire(&ILockTableProtocolEvent::OnTableLocked, this, notice.value);
  } else {
    Handlers().Fire(&ILockTableProtocolEvent::OnLockTableFailed, this, notice.result, notice.value,
                    notice.text.c_str());
  }
}

CPlayerActionOnTableProtocol::CPlayerActionOnTableProtocol(int roomId) : m_roomId(roomId) {
  RegisterCommand(kCmdPlayerActionOnTable, &CPlayerActionOnTableProtocol::OnPlayerAction);
}

void CPlayerActionOnTableProtocol::OnPlayerAction(const uint8_t*, const uint8_t* body,
                                                  uint32_t length) {
  PlayerAction action;
  if (!DecodePlayerAction(body, length, m_roomId, &action)) return;
  // Unlike the other two protocols this passes the room id, not the protocol; the record pointer
  // refers to the local action and is valid only during the call.
  Handlers().Fire(&IPlayerActionOnTableProtocolEvent::OnPlayerActionOnTable, m_roomId, action.value,
                  action.seat, static_cast<int>(action.action), &action.record);
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
