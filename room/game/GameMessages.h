// The messages between a room and its game program on the game channel: the 16-byte header
// (little-endian: total size, header size, id, eight reserved bytes) and the bodies
// (big-endian, texts as packet strings), with the start information, the player list and the
// 141-byte player form. Encoders build whole bodies into vectors; decoders take a byte range
// and read nothing outside it. Pure functions over bytes (and IPlayer getters); any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "room/model/IPlayer.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// Header layout.
constexpr uint32_t kGameHeaderSize = 16;
constexpr size_t kGameHeaderTotalOffset = 0;  // u32 total size: header + body
constexpr size_t kGameHeaderSizeOffset = 4;   // u16 header size: 16
constexpr size_t kGameHeaderIdOffset = 6;     // u16 message id
// Bytes 8-15 are reserved: written as zero, never read.

// Limits of SendGameMessage: ids below 0x7FFF, bodies below 0x7FFFFFEF bytes.
constexpr int kGameMessageIdLimit = 0x7FFF;
constexpr uint32_t kGameBodyLengthLimit = 0x7FFFFFEF;

// Messages to the game program.
constexpr uint16_t kGameStartInfo = 0x002;
constexpr uint16_t kGamePlayerList = 0x003;
constexpr uint16_t kGameValueText005 = 0x005;
constexpr uint16_t kGameSignal103 = 0x103;
constexpr uint16_t kGameRecord201 = 0x201;
constexpr uint16_t kGameValue202 = 0x202;
constexpr uint16_t kGameValue203 = 0x203;
constexpr uint16_t kGameValue301 = 0x301;
constexpr uint16_t kGameValue302 = 0x302;
constexpr uint16_t kGameSignal401 = 0x401;
constexpr uint16_t kGameSignal402 = 0x402;
constexpr uint16_t kGameClose = 0x502;
constexpr uint16_t kGameEnd = 0x503;
constexpr uint16_t kGameServerData = 0x602;
constexpr uint16_t kGameRecord701 = 0x701;
constexpr uint16_t kGameValue702 = 0x702;
constexpr uint16_t kGameTalkRefused = 0x801;
constexpr uint16_t kGameTableTalk = 0x804;

// Messages from the game program.
constexpr uint16_t kGameStatus2Request = 0x102;
constexpr uint16_t kGameLeave = 0x501;
constexpr uint16_t kGameKick = 0x504;
constexpr uint16_t kGameData = 0x601;
constexpr uint16_t kGameTalk = 0x803;
constexpr uint16_t kGameNotice = 0xB02;

// Start information (message 2).
constexpr uint32_t kStartInfoBodySize = 10240;
constexpr uint8_t kStartInfoSectionCount = 5;
constexpr uint8_t kSectionTable = 1;
constexpr uint8_t kSectionSelf = 2;
constexpr uint8_t kSectionConfig = 3;
constexpr uint8_t kSectionMode = 4;
constexpr uint8_t kSectionTitle = 5;
// The self section declares 135 bytes: the player form without its last 6 bytes.
constexpr uint32_t kSelfSectionDeclaredSize = 135;

// Table block: 56 bytes as they lie in memory (little-endian).
constexpr size_t kTableBlockSize = 56;
constexpr size_t kTableBlockServerOffset = 4;
constexpr size_t kTableBlockRoomOffset = 12;
constexpr size_t kTableBlockTableOffset = 16;
constexpr size_t kTableBlockSeatOffset = 20;

// Player form: u32 UserId, tagged blocks, end tag.
constexpr size_t kPlayerFormSize = 141;
constexpr size_t kPlayerFormNameBytes = 32;  // UTF-8, the last byte always 0
enum PlayerFormTag : uint8_t {
  kFormEnd = 0,
  kFormState = 1,     // 17 bytes
  kFormProfile = 2,   // 75 bytes
  kFormGame = 3,      // 20 bytes
  kFormFlags = 4,     // 3 bytes
  kFormSeat = 8,      // 5 bytes
  kFormSeatValue = 9  // 4 bytes
};

// Player list (message 3): u16 count, then count player forms, in count * 2044 + 2 bytes.
constexpr size_t kPlayerListEntrySize = 2044;
// A table never has more seats than this (the seat count is one byte).
constexpr uint32_t kMaxPlayerListCount = 255;

// End of game (message 0x503): u32, u16, packet string, zero fill.
constexpr uint32_t kEndGameBodySize = 10240;

// Start modes of the start information.
constexpr uint8_t kModeSeated = 1;
constexpr uint8_t kModeWatching = 2;
constexpr uint8_t kModeReplay = 3;

// One message as read from its header.
struct GameMessageView {
  uint16_t id = 0;
  uint32_t totalSize = 0;
  const uint8_t* body = nullptr;
  uint32_t bodyLength = 0;
};

// Header + body in one buffer; body may be null when length is 0. False when the message
// cannot be held (out of memory or a length at the limit).
bool BuildGameMessage(uint16_t id, const void* body, uint32_t length,
                      std::vector<uint8_t>* message);

// Checks a message that arrived from the game program: at least a header, the header's total
// size equal to the bytes that arrived, a header size of 16. False for anything else.
bool ParseGameMessage(const uint8_t* bytes, size_t length, GameMessageView* view);

// Reads the header of a message that was checked by ParseGameMessage when it arrived (what
// IGameEvent::OnGameMessage passes on); false for a header that is not well formed.
bool ReadGameMessage(const uint8_t* message, GameMessageView* view);

// The 56-byte table block.
void BuildTableBlock(uint8_t block[kTableBlockSize], int serverId, int roomId, int tableNo,
                     uint8_t seat);

// Writes one 141-byte player form; false at once for a null player and at the first write
// that fails (what was written stays).
bool SerializePlayer(Utility::CPacketBuffer& writer, IPlayer* player);

struct StartInfo {
  const wchar_t* title = nullptr;   // empty when null
  const char* configXml = nullptr;  // UTF-8; empty when null
  uint8_t mode = 0;
  const uint8_t* tableBlock = nullptr;  // kTableBlockSize bytes
  IPlayer* self = nullptr;
};

// The 10240-byte body of message 2; false when a section does not fit (a configuration text
// too long for the body) or an argument is missing.
bool BuildStartInfo(const StartInfo& info, std::vector<uint8_t>* body);

// The body of message 3; false for a count of 0 or above kMaxPlayerListCount, a null array or
// a null entry.
bool BuildPlayerList(IPlayer* const* players, uint32_t count, std::vector<uint8_t>* body);

// A 4-byte big-endian value.
std::vector<uint8_t> BuildValueBody(uint32_t value);
// u32 value, packet string (messages 5 and 0x804); false when the text cannot be written.
bool BuildValueTextBody(uint32_t value, const wchar_t* text, std::vector<uint8_t>* body);
// Exactly a packet string (message 0x801); false for a null or empty text.
bool BuildTextBody(const wchar_t* text, std::vector<uint8_t>* body);
// The 10240-byte body of 0x503; a text that does not fit is left out.
std::vector<uint8_t> BuildEndGameBody(uint32_t value, uint16_t code, const wchar_t* text);

// Bodies from the game program.
// 0x501: 1 when the body's first byte is 1, else 0 (also for an empty body).
uint8_t ReadLeaveFlag(const uint8_t* body, uint32_t length);
// 0x504: two big-endian u32; false when the body is shorter.
bool ReadKickValues(const uint8_t* body, uint32_t length, uint32_t* first, uint32_t* second);
// 0x803: one packet string; false when there is none or it is malformed.
bool ReadTalkLine(const uint8_t* body, uint32_t length, std::wstring* line);

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
