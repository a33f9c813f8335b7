// CEnterLeaveRoomProtocol: the enter (0x2101) and leave (0x2102) requests of one room and
// the decoding of the server's enter answer. Owned by the room's basic rule processor,
// which attaches it to the room's logic-server connection and is its only handler.
// DecodeEnterAnswer is the pure decoder of the answer body, used by the protocol and tests.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "room/model/PlayerRecord.h"
#include "room/protocol/Commands.h"
#include "room/protocol/ProtocolBase.h"
#include "room/model/UserObjects.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::PlayerRecord;

constexpr size_t kEnterBlockSize = 16;
constexpr uint32_t kEnterFlagHasBlocks = 0x1;  // flags bit 0: the two blocks follow
constexpr uint32_t kEnterRoomRequestSize = 5;  // u8 0, u32 room id
constexpr uint32_t kLeaveRoomRequestSize = 4;  // u32 room id

class IEnterRoomProtocolEvent {
 public:
  virtual void OnEnterRoomAccepted(int firstTableNo, int lastTableNo, const PlayerRecord* self,
                                   uint32_t flags, const uint8_t* block1,
                                   const uint8_t* block2) = 0;             // 0
  virtual void OnEnterRoomRefused(uint16_t result, const char* text) = 0;  // 1: UTF-8, never null
};

enum class EnterAnswerKind { kDropped, kAccepted, kRefused };

struct EnterAnswer {
  EnterAnswerKind kind = EnterAnswerKind::kDropped;
  uint16_t result = 0;
  int firstTableNo = -1;
  int lastTableNo = -1;
  PlayerRecord self = {};
  uint32_t flags = 0;
  uint8_t block1[kEnterBlockSize] = {};
  uint8_t block2[kEnterBlockSize] = {};
  std::string text;  // UTF-8 refusal text
};

// Decodes an enter answer for roomId. Dropped: another room id, no room id, an accepted
// answer whose player record does not decode, or a skipped byte count beyond the body.
EnterAnswer DecodeEnterAnswer(const uint8_t* body, uint32_t length, uint32_t roomId);

class CEnterLeaveRoomProtocol
    : public Client::Protocol::CProtocolBase<CEnterLeaveRoomProtocol, IEnterRoomProtocolEvent> {
 public:
  explicit CEnterLeaveRoomProtocol(int roomId);

  // False without sending for a null profile, when detached or not connected.
  bool SendEnterRoom(IUserProfile* profile);
  bool SendLeaveRoom();

 private:
  void OnEnterAnswer(const uint8_t* header, const uint8_t* body, uint32_t bodyLength);

  int m_roomId;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
