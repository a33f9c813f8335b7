// CMiniGameProtocol: the local player's table commands and the game data between the logic
// server and the game program (commands 0x2201-0x2207, 0x2209, 0x220A): sit down, leave,
// watch, stop watching, status 2, replay, game data both ways and the server's table notice.
// Owned by the table-action processor, which attaches it and is its only handler. The Decode*
// functions are the pure decoders of the answers (byte range in, values out), used by the
// protocol and by tests. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "room/model/PlayerRecord.h"
#include "room/protocol/Commands.h"
#include "room/protocol/ProtocolBase.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::PlayerRecord;

constexpr uint16_t kCmdSitDown = 0x2201;
constexpr uint16_t kCmdLeaveTable = 0x2202;
constexpr uint16_t kCmdWatchTable = 0x2203;
constexpr uint16_t kCmdStopWatching = 0x2204;
constexpr uint16_t kCmdGameData = 0x2205;
constexpr uint16_t kCmdStatus2 = 0x2206;
constexpr uint16_t kCmdServerGameData = Client::Protocol::kCmdMiniGame;      // 0x2207
constexpr uint16_t kCmdReplay = Client::Protocol::kCmdMiniGameTableCommand;  // 0x2209
constexpr uint16_t kCmdTableNotice = Client::Protocol::kCmdMiniGameSecond;   // 0x220A

// Fixed parts of the request bodies (bytes).
constexpr uint32_t kSitDownFixedSize = 11;  // + the text's packet-string field
constexpr uint32_t kLeaveTableSize = 9;
constexpr uint32_t kWatchTableFixedSize = 12;  // + the text's UTF-8 length
constexpr uint32_t kStopWatchingSize = 8;
constexpr uint32_t kGameDataFixedSize = 10;  // + the data
constexpr uint32_t kRoomIdOnlySize = 4;      // status 2, replay
// The game data request carries at most this many bytes (its length is a signed 16-bit).
constexpr int kMaxGameDataLength = 0x7FFF;
// 0x2207 bodies shorter than this carry no item.
constexpr uint32_t kMinServerGameDataSize = 11;

// A sit-down or replay answer whose meaning is the server's; reported on its own.
constexpr uint16_t kResultSitDown74 = 74;

class IMiniGameProtocolEvent {
 public:
  virtual void OnSitDownSucceeded(int roomId, int tableNo, uint8_t seat, int seatValue, int count,
                                  const PlayerRecord* records) = 0;  // 0
  virtual void OnResult74(int roomId, const wchar_t* text) = 0;      // 1
  virtual void OnSitDownFailed(int roomId, int tableNo, uint8_t seat, int result,
                               const wchar_t* text) = 0;  // 2
  virtual void OnReplaySucceeded(int roomId, int tableNo, uint8_t seat, int seatValue, int count,
                                 const PlayerRecord* records) = 0;  // 3
  virtual void OnReplayFailed(int roomId, int tableNo, uint8_t seat, int result,
                              const wchar_t* text) = 0;                                   // 4
  virtual void OnStatus2Succeeded(int roomId) = 0;                                        // 5
  virtual void OnStatus2Failed(int roomId, uint16_t result, const wchar_t* text) = 0;     // 6
  virtual void OnLeaveTableSucceeded(int roomId) = 0;                                     // 7
  virtual void OnLeaveTableFailed(int roomId, uint16_t result, const wchar_t* text) = 0;  // 8
  virtual void OnWatchSucceeded(int roomId, int tableNo, uint8_t seat) = 0;               // 9
  virtual void OnWatchFailed(int roomId, int tableNo, uint8_t seat, uint16_t result,
                             const wchar_t* text) = 0;   // 10
  virtual void OnStopWatchingSucceeded(int roomId) = 0;  // 11
  virtual void OnStopWatchingFailed(int roomId, int tableNo, uint16_t result,
                                    const wchar_t* text) = 0;                    // 12
  virtual void OnGameData(const uint8_t* bytes, int length) = 0;                 // 13
  virtual void OnTableNotice(int value, uint16_t value2, const char* text) = 0;  // 14
};

// One answer of the server as decoded; fields not on the wire keep these defaults.
struct TableAnswer {
  uint16_t result = 0;
  int tableNo = -1;
  uint8_t seat = 255;
  int seatValue = -1;
  std::wstring text;
  std::vector<PlayerRecord> records;  // sit-down and replay answers with result 0
};

struct TableNotice {
  int value = -1;
  uint16_t value2 = 0;
  std::string text;  // UTF-8
};

// Each returns false when the packet is for another room (or has no room id): it is dropped.
// 0x2201, 0x2209: also false for an accepted answer whose players run past the body; players
// whose records do not decode are left out.
bool DecodeSeatAnswer(const uint8_t* body, uint32_t length, int roomId, TableAnswer* answer);
bool DecodeLeaveAnswer(const uint8_t* body, uint32_t length, int roomId,
                       TableAnswer* answer);  // 0x2202
bool DecodeWatchAnswer(const uint8_t* body, uint32_t length, int roomId,
                       TableAnswer* answer);  // 0x2203
bool DecodeStopWatchingAnswer(const uint8_t* body, uint32_t length, int roomId,
                              TableAnswer* answer);  // 0x2204
bool DecodeStatus2Answer(const uint8_t* body, uint32_t length, int roomId,
                         TableAnswer* answer);  // 0x2206
// The items of a 0x2207 with a length above 0, in order; an item that claims more bytes than
// the body holds ends the list.
bool DecodeServerGameData(const uint8_t* body, uint32_t length, int roomId,
                          std::vector<std::vector<uint8_t>>* items);
// 0x220A; also false for the room id -1.
bool DecodeTableNotice(const uint8_t* body, uint32_t length, int roomId, TableNotice* notice);

class CMiniGameProtocol
    : public Client::Protocol::CProtocolBase<CMiniGameProtocol, IMiniGameProtocolEvent> {
 public:
  CMiniGameProtocol();

  void SetRoomId(int roomId) { m_roomId = roomId; }
  int GetRoomId() const { return m_roomId; }

  // Slot 3.
  virtual bool SendStatus2Request();
  bool SendSitDown(uint32_t tableNo, uint8_t seat, uint8_t option, const wchar_t* text);
  bool SendLeaveTable(uint32_t tableNo, uint8_t flag);
  bool SendWatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text);
  bool SendStopWatching(uint32_t tableNo);
  // Nothing is sent for null bytes or a length that is 0 or negative as a signed 16-bit.
  bool SendGameData(uint32_t tableNo, uint16_t length, const uint8_t* bytes);
  bool SendReplay();

 private:
  void OnSitDownAnswer(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnReplayAnswer(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnLeaveAnswer(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnWatchAnswer(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnStopWatchingAnswer(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnClientGameDataEcho(const uint8_t* header, const uint8_t* body, uint32_t length) {}
  void OnStatus2Answer(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnServerGameData(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnTableNoticeMessage(const uint8_t* header, const uint8_t* body, uint32_t length);
  bool SendRoomIdOnly(uint16_t command);
  typedef void (IMiniGameProtocolEvent::*SeatSucceeded)(int, int, uint8_t, int, int,
                                                        const PlayerRecord*);
  typedef void (IMiniGameProtocolEvent::*SeatFailed)(int, int, uint8_t, int, const wchar_t*);
  // The sit-down and replay answers share one body and differ only in their events.
  void FireSeatAnswer(const uint8_t* body, uint32_t length, SeatSucceeded succeeded,
                      SeatFailed failed);

  int m_roomId;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
