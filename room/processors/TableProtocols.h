// The small table protocols of a room: removing a player from a table (0x2211), the server's
// lock-table notice (0x2208) and its player-action notice (0x2107). The table-action and
// table-notification processors own them and attach them to the room's connection. The
// Decode* functions are the pure decoders (byte range in, values out). UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "room/model/PlayerRecord.h"
#include "room/protocol/Commands.h"
#include "room/protocol/ProtocolBase.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::PlayerRecord;

constexpr uint32_t kKickRequestSize = 12;  // u32 room id, u32 value1, u32 value2
// Player actions of 0x2107 run from 1 to 7; actions 1 and 7 carry a player record.
constexpr uint8_t kFirstPlayerAction = 1;
constexpr uint8_t kLastPlayerAction = 7;

class CKickUserProtocol;
class CLockTableProtocol;

class IKickUserProtocolEvent {
 public:
  virtual void OnKickUserSucceeded(CKickUserProtocol* protocol, int value1, int value2) = 0;  // 0
  virtual void OnKickUserAnswered(CKickUserProtocol* protocol, int value1, int value2,
                                  const wchar_t* text) = 0;  // 1
};

class ILockTableProtocolEvent {
 public:
  virtual void OnTableLocked(CLockTableProtocol* protocol, int value) = 0;  // 0
  virtual void OnLockTableFailed(CLockTableProtocol* protocol, uint16_t result, int value,
                                 const wchar_t* text) = 0;  // 1
};

class IPlayerActionOnTableProtocolEvent {
 public:
  virtual void OnPlayerActionOnTable(int roomId, int value, uint8_t seat, int action,
                                     const PlayerRecord* record) = 0;  // 0
};

struct KickAnswer {
  uint16_t result = 0;
  int value1 = -1;
  int value2 = -1;
  std::wstring text;
};

struct LockNotice {
  uint16_t result = 0;
  int value = -1;
  std::wstring text;
};

struct PlayerAction {
  int value = -1;
  uint8_t seat = 255;
  uint8_t action = 0;
  PlayerRecord record = {};
};

// False when the packet is dropped: another room, no room id, or (0x2107) an action outside 1-7.
bool DecodeKickAnswer(const uint8_t* body, uint32_t length, int roomId, KickAnswer* answer);
bool DecodeLockNotice(const uint8_t* body, uint32_t length, int roomId, LockNotice* notice);
bool DecodePlayerAction(const uint8_t* body, uint32_t length, int roomId, PlayerAction* action);

class CKickUserProtocol
    : public Client::Protocol::CProtocolBase<CKickUserProtocol, IKickUserProtocolEvent> {
 public:
  explicit CKickUserProtocol(int roomId);
  bool SendKick(uint32_t value1, uint32_t value2);

 private:
  void OnKickAnswer(const uint8_t* header, const uint8_t* body, uint32_t length);
  int m_roomId;
};

class CLockTableProtocol
    : public Client::Protocol::CProtocolBase<CLockTableProtocol, ILockTableProtocolEvent> {
 public:
  explicit CLockTableProtocol(int roomId);

 private:
  void OnLockNotice(const uint8_t* header, const uint8_t* body, uint32_t length);
  int m_roomId;
};

class CPlayerActionOnTableProtocol
    : public Client::Protocol::CProtocolBase<CPlayerActionOnTableProtocol,
                                             IPlayerActionOnTableProtocolEvent> {
 public:
  explicit CPlayerActionOnTableProtocol(int roomId);

 private:
  void OnPlayerAction(const uint8_t* header, const uint8_t* body, uint32_t length);
  int m_roomId;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
