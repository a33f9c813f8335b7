/*
 * Encodes and decodes the messages exchanged with a game program. BuildGameMessage builds the
 * 16-byte little-endian header around a body, and ParseGameMessage or ReadGameMessage check that
 * header. The body builders first size a zero-filled vector and then write into it through a
 * CPacketBuffer, so any byte they do not write stays zero. SerializePlayer writes the player form
 * used by both the start information and the player list. The readers take a body pointer and
 * length, typically from a GameMessageView, and fill their outputs only on success.
 */
#include "room/game/GameMessages.h"

#include <cstring>
#include <new>

#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using Utility::CPacketBuffer;
using Utility::CPacketReader;

namespace {

// Lengths of the player form's blocks.
constexpr uint8_t kFormStateLength = 17;
// 75 = u32 session id + two 32-byte names + u16 kind + u8 age + u32 birth date.
constexpr uint8_t kFormProfileLength = 75;
constexpr uint8_t kFormGameLength = 20;
constexpr uint8_t kFormFlagsLength = 3;
// 5 = u32 table number + u8 seat number.
constexpr uint8_t kFormSeatLength = 5;
constexpr uint8_t kFormSeatValueLength = 4;
// The mode section holds the single mode byte.
constexpr uint32_t kModeSectionLength = 1;

// Writes the low byte first: 0x12345678 becomes 78 56 34 12.
void PutLittleEndian32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t GetLittleEndian16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// The UTF-8 form of a name in a 32-byte field: at most 31 bytes, cut before a character that
// would not fit whole, the rest zero.
void FillNameField(const wchar_t* name, uint8_t field[kPlayerFormNameBytes]) {
  // Zeroed first, so a null name or a failed conversion leaves the field zero, and a short name
  // keeps a zero terminator.
  std::memset(field, 0, kPlayerFormNameBytes);
  std::string utf8;
  if (name == nullptr || !Utility::WideToUtf8String(name, utf8)) return;
  size_t length = utf8.size();
  if (length > kPlayerFormNameBytes - 1) {
    // Example: in a 33-byte text where byte 30 starts a two-byte character, length 31 lands on its
    // continuation byte and steps back to 30, so 30 bytes are copied.
    length = kPlayerFormNameBytes - 1;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(field, utf8.data(), length);
}

// The length byte counts only the block's payload, not the tag and length bytes themselves.
bool WriteBlockHead(CPacketBuffer& writer, uint8_t tag, uint8_t length) {
  return writer.WriteU8(tag) && writer.WriteU8(length);
}

bool ParseHeader(const uint8_t* bytes, GameMessageView* view) {
  const uint32_t total = GetLittleEndian32(bytes + kGameHeaderTotalOffset);
  const uint16_t headerSize = GetLittleEndian16(bytes + kGameHeaderSizeOffset);
  // A header size other than 16, or a total smaller than the header, rejects the message; the
  // caller must supply at least 16 readable bytes.
  if (headerSize != kGameHeaderSize || total < kGameHeaderSize) return false;
  view->id = GetLittleEndian16(bytes + kGameHeaderIdOffset);
  view->totalSize = total;
  // Example: a total of 20 gives a 4-byte body starting at bytes + 16.
  view->bodyLength = total - kGameHeaderSize;
  view->body = bytes + kGameHeaderSize;
  return true;
}

}  // namespace

bool BuildGameMessage(uint16_t id, const void* body, uint32_t length,
                      std::vector<uint8_t>* message) {
  // Keeping length below the limit keeps total = 16 + length inside uint32_t; its largest value is
  // 0x7FFFFFFE.
  if (length >= kGameBodyLengthLimit) return false;
  const uint32_t total = kGameHeaderSize + length;
  try {
    // Zero-filling here also zeroes the reserved bytes 8-15 and the high byte of the header size.
    message->assign(total, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* bytes = message->data();
  PutLittleEndian32(bytes + kGameHeaderTotalOffset, total);
  // Only the low byte is written; 16 fits in it and the high byte stays zero from the fill.
  bytes[kGameHeaderSizeOffset] = static_cast<uint8_t>(kGameHeaderSize);
  bytes[kGameHeaderIdOffset] = static_cast<uint8_t>(id);
  bytes[kGameHeaderIdOffset + 1] = static_cast<uint8_t>(id >> 8);
  if (body != nullptr && length != 0) std::memcpy(bytes + kGameHeaderSize, body, length);
  return true;
}

bool ParseGameMessage(const uint8_t* bytes, size_t length, GameMessageView* view) {
  if (bytes == nullptr || view == nullptr || length < kGameHeaderSize) return false;
  GameMessageView parsed;
  // Parsing into a local leaves view untouched on any failure, including a total that disagrees
  // with length.
  if (!ParseHeader(bytes, &parsed) || parsed.totalSize != length) return false;
  *view = parsed;
  return true;
}

bool ReadGameMessage(const uint8_t* message, GameMessageView* view) {
  if (message == nullptr || view == nullptr) return false;
  // No length is known here, so message must hold at least the 16 header bytes.
  return ParseHeader(message, view);
}

void BuildTableBlock(uint8_t block[kTableBlockSize], int serverId, int roomId, int tableNo,
                     uint8_t seat) {
  std::memset(block, 0, kTableBlockSize);
  // The first byte holds the block's own size, 56; bytes 1-3, 8-11 and 21-55 stay zero.
  block[0] = static_cast<uint8_t>(kTableBlockSize);
  // The conversion is modular, so a negative id such as -1 is stored as FF FF FF FF.
  PutLittleEndian32(block + kTableBlockServerOffset, static_cast<uint32_t>(serverId));
  PutLittleEndian32(block + kTableBlockRoomOffset, static_cast<uint32_t>(roomId));
  PutLittleEndian32(block + kTableBlockTableOffset, static_cast<uint32_t>(tableNo));
  block[kTableBlockSeatOffset] = seat;
}

bool SerializePlayer(CPacketBuffer& writer, IPlayer* player) {
  if (player == nullptr) return false;
  uint8_t name[kPlayerFormNameBytes];
  uint8_t nickName[kPlayerFormNameBytes];
  FillNameField(player->GetName(), name);
  FillNameField(player->GetNickName(), nickName);
  // Example: 1990, 5, 7 gives 19900507.
  const uint32_t birthDate = static_cast<uint32_t>(
      player->GetBirthYear() * 10000 + player->GetBirthMonth() * 100 + player->GetBirthDay());
  // 141 bytes: user id 4, then six blocks with their 2-byte heads (state 19, profile 77, seat 7,
  // game 22, flags 5, seat value 6), then the end tag 1. The chain stops at the first failing
  // write.
  return writer.WriteU32(static_cast<uint32_t>(player->GetUserId())) &&
         WriteBlockHead(writer, kFormState, kFormStateLength) &&
         writer.WriteU8(player->GetStatus()) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetRoomValue1())) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetRoomValue2())) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetProfileValue3())) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetProfileValue1())) &&
         WriteBlockHead(writer, kFormProfile, kFormProfileLength) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetSessionId())) &&
         writer.WriteBytes(kPlayerFormNameBytes, name) == kPlayerFormNameBytes &&
         writer.WriteBytes(kPlayerFormNameBytes, nickName) == kPlayerFormNameBytes &&
         writer.WriteU16(static_cast<uint16_t>(player->GetProfileKind())) &&
         writer.WriteU8(player->GetAge()) && writer.WriteU32(birthDate) &&
         WriteBlockHead(writer, kFormSeat, kFormSeatLength) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetTableNo())) &&
         writer.WriteU8(player->GetSeatNo()) &&
         WriteBlockHead(writer, kFormGame, kFormGameLength) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetGameValue1())) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetGameValue2())) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetGameValue3())) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetGameValue4())) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetGameValue5())) &&
         WriteBlockHead(writer, kFormFlags, kFormFlagsLength) &&
         writer.WriteU8(static_cast<uint8_t>(player->GetInfoFlag2())) &&
         writer.WriteU8(static_cast<uint8_t>(player->GetInfoFlag1())) &&
         writer.WriteU8(static_cast<uint8_t>(player->GetInfoFlag0())) &&
         WriteBlockHead(writer, kFormSeatValue, kFormSeatValueLength) &&
         writer.WriteU32(static_cast<uint32_t>(player->GetSeatValue())) && writer.WriteU8(kFormEnd);
}

bool BuildStartInfo(const StartInfo& info, std::vector<uint8_t>* body) {
  if (info.tableBlock == nullptr || info.self == nullptr || body == nullptr) return false;
  try {
    // The body is always 10240 bytes, and whatever the sections leave unused stays zero.
    body->assign(kStartInfoBodySize, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const char* config = info.configXml != nullptr ? info.configXml : "";
  const size_t configLength = std::strlen(config);
  // A configuration text of 10240 bytes or more cannot fit and fails before anything is written.
  if (configLength >= kStartInfoBodySize) return false;
  CPacketBuffer writer(body->data(), body->size());
  // The count byte matches the five sections that follow in this order: title, config, mode,
  // table, self.
  writer.WriteU8(kStartInfoSectionCount);
  writer.WriteU8(kSectionTitle);
  writer.WriteString(info.title);
  writer.WriteU8(kSectionConfig);
  // The declared length counts the terminating zero: a 4-byte text declares 5, followed by its 4
  // bytes and a 0.
  writer.WriteU32(static_cast<uint32_t>(configLength + 1));
  if (configLength > 0) writer.WriteBytes(configLength, config);
  writer.WriteU8(0);
  writer.WriteU8(kSectionMode);
  writer.WriteU32(kModeSectionLength);
  writer.WriteU8(info.mode);
  writer.WriteU8(kSectionTable);
  writer.WriteU32(static_cast<uint32_t>(kTableBlockSize));
  // Reads kTableBlockSize bytes from info.tableBlock, so it must point at a full block such as one
  // built by BuildTableBlock.
  writer.WriteBytes(kTableBlockSize, info.tableBlock);
  writer.WriteU8(kSectionSelf);
  writer.WriteU32(kSelfSectionDeclaredSize);
  const bool selfWritten = SerializePlayer(writer, info.self);
  // The section writes are not checked one by one; only SerializePlayer's result and writer.IsOk()
  // decide the return.
  return selfWritten && writer.IsOk();
}

bool BuildPlayerList(IPlayer* const* players, uint32_t count, std::vector<uint8_t>* body) {
  // The count is capped at 255, so the body is at most 255 * 2044 + 2 = 521222 bytes.
  if (players == nullptr || body == nullptr || count == 0 || count > kMaxPlayerListCount)
    return false;
  try {
    // Example: 2 players give 2 * 2044 + 2 = 4090 bytes.
    body->assign(count * kPlayerListEntrySize + 2, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  CPacketBuffer writer(body->data(), body->size());
  writer.WriteU16(static_cast<uint16_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    // A null entry fails the whole list after the earlier entries were already written into body.
    if (players[i] == nullptr) return false;
    // The forms are written one after another starting at offset 2; the remaining bytes stay zero.
    SerializePlayer(writer, players[i]);
  }
  return true;
}

std::vector<uint8_t> BuildValueBody(uint32_t value) {
  std::vector<uint8_t> body(4, 0);
  CPacketBuffer writer(body.data(), body.size());
  writer.WriteU32(value);
  return body;
}

bool BuildValueTextBody(uint32_t value, const wchar_t* text, std::vector<uint8_t>* body) {
  // The text length is checked before the buffer is sized, so an oversized text never allocates.
  if (Utility::Utf8Length(text) > Utility::kMaxPacketStringBytes) return false;
  try {
    // 4 bytes for the value plus the string field as CPacketBuffer sizes it.
    body->assign(4 + static_cast<size_t>(CPacketBuffer::StringFieldSize(text)), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  CPacketBuffer writer(body->data(), body->size());
  writer.WriteU32(value);
  writer.WriteString(text);
  return writer.IsOk();
}

bool BuildTextBody(const wchar_t* text, std::vector<uint8_t>* body) {
  const int length = Utility::Utf8Length(text);
  // A zero length is rejected here, while BuildValueTextBody accepts it.
  if (length == 0 || length > Utility::kMaxPacketStringBytes) return false;
  try {
    body->assign(static_cast<size_t>(CPacketBuffer::StringFieldSize(text)), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  CPacketBuffer writer(body->data(), body->size());
  writer.WriteString(text);
  return writer.IsOk();
}

std::vector<uint8_t> BuildEndGameBody(uint32_t value, uint16_t code, const wchar_t* text) {
  // Fixed at 10240 zero-filled bytes; the value and code take the first 6.
  std::vector<uint8_t> body(kEndGameBodySize, 0);
  CPacketBuffer writer(body.data(), body.size());
  writer.WriteU32(value);
  writer.WriteU16(code);
  // A text too long for the body would leave its length field without the text: leave the
  // field out instead (it reads as the empty text).
  if (CPacketBuffer::StringFieldSize(text) <= static_cast<int>(writer.GetRemaining()))
    writer.WriteString(text);
  return body;
}

uint8_t ReadLeaveFlag(const uint8_t* body, uint32_t length) {
  // Only the exact value 1 counts; a first byte of 2 reads as 0.
  return (body != nullptr && length > 0 && body[0] == 1) ? 1 : 0;
}

bool ReadKickValues(const uint8_t* body, uint32_t length, uint32_t* first, uint32_t* second) {
  if (body == nullptr || length == 0) return false;
  CPacketReader reader(body, length);
  uint32_t a = 0, b = 0;
  // The body needs at least 8 bytes; first and second are written only when both reads succeed,
  // and any bytes after the first 8 are ignored.
  if (!reader.ReadU32(a) || !reader.ReadU32(b)) return false;
  *first = a;
  *second = b;
  return true;
}

bool ReadTalkLine(const uint8_t* body, uint32_t length, std::wstring* line) {
  if (body == nullptr || length == 0) return false;
  CPacketReader reader(body, length);
  const wchar_t* text = reader.ReadString();
  // line changes only when a string was read; bytes after that string are ignored.
  if (text == nullptr) return false;
  line->assign(text);
  return true;
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
