// PlayerRecord: one player as the room keeps it, and TableRecord: one table's fixed state.
// Both are plain little-endian blocks copied whole between the room data, the room events,
// the game channel and the host, so every offset is part of the interface and pinned below
// for the 32-bit and the 64-bit build alike (every field sits on its natural alignment, so
// no packing is needed). Texts are NUL-terminated UTF-16; a field of n characters holds at
// most n - 1. Plain data: any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

constexpr int kNoTable = -1;      // TableNo of a player at no table
constexpr uint8_t kNoSeat = 255;  // SeatNo of a player without a seat
constexpr int kNoSeatValue = -1;  // SeatValue when the server gave none
constexpr int kNoSession = -1;    // a session id that names no player

// Values of PlayerRecord::Status.
enum PlayerStatus : uint8_t {
  kStatusIdle = 0,  // at no table
  kStatusSeated = 1,
  kStatusServerState = 2,  // a state the server sets for one player
  kStatusPlaying = 3,      // the table's game is running
  kStatusWatching = 4,
  kStatusDisconnected = 5,  // lost its connection, keeps its table
};

// Bits and encodings inside the record.
constexpr uint16_t kProfileKindMask = 0x0003;  // ProfileFlags bits 0-1
constexpr uint16_t kProfileFlag2Bit = 0x0004;  // ProfileFlags bit 2
constexpr uint8_t kLongTextFlags = 0xC0;       // TextFlags: either bit brings the long texts
constexpr int32_t kBirthYearFactor = 10000;    // BirthDate is decimal yyyymmdd
constexpr int32_t kBirthMonthFactor = 100;

constexpr int kNameChars = 63;
constexpr int kLongTextChars = 201;
constexpr int kText4Chars = 202;
constexpr int kShortTextChars = 40;

struct PlayerRecord {
  uint16_t Size;  // sizeof(PlayerRecord) once decoded; 0 in a record never filled
  uint16_t Unused2;
  int32_t UserId;
  wchar_t Name[kNameChars];
  wchar_t NickName[kNameChars];
  uint32_t InfoFlags;     // bits 0-2 are read
  uint16_t ProfileFlags;  // bits 0-1: profile kind; bit 2: a flag
  uint8_t Age;
  uint8_t Unused267;
  uint8_t TextFlags;  // kLongTextFlags
  uint8_t Unused269;
  wchar_t Text1[kLongTextChars];
  wchar_t Text2[kLongTextChars];
  wchar_t Text3[kLongTextChars];
  wchar_t Text4[kText4Chars];
  int32_t ProfileValue1;
  int32_t ProfileValue2;
  int32_t BirthDate;  // decimal yyyymmdd
  int32_t ProfileValue3;
  wchar_t ShortText[kShortTextChars];
  uint8_t Unused1976[4];
  int32_t ProfileValue4;
  int32_t ProfileValue5;
  int32_t ProfileValue6;
  int32_t ProfileValue7;
  // Position block.
  int32_t SessionId;  // the player's id on the logic server: key of the room's players
  int32_t TableNo;    // kNoTable: at no table
  uint8_t SeatNo;     // kNoSeat: no seat
  uint8_t Status;     // PlayerStatus
  uint16_t Unused2006;
  int32_t SeatValue;
  int32_t RoomValue1;
  int32_t GameValue1;
  int32_t GameValue2;
  int32_t GameValue3;
  int32_t GameValue4;
  int32_t GameValue5;
  int32_t RoomValue2;
  int32_t TrailerValue;
};

struct TableRecord {
  uint8_t Size;  // sizeof(TableRecord)
  uint8_t Unused1[3];
  int32_t TableNo;
  uint16_t TableFlags;  // kTablePlayStateMask: play state (bit 0 read); kTableFlagBit
  uint16_t Unused10;
};

constexpr uint16_t kPlayerRecordSize = 2044;
constexpr uint8_t kTableRecordSize = 12;
constexpr uint16_t kTablePlayStateMask = 0x7F;
constexpr uint16_t kTablePlayingBit = 0x01;
constexpr uint16_t kTableFlagBit = 0x80;

static_assert(sizeof(wchar_t) == 2, "records hold UTF-16 text");
static_assert(sizeof(PlayerRecord) == kPlayerRecordSize, "PlayerRecord is 2044 bytes");
static_assert(offsetof(PlayerRecord, UserId) == 4, "");
static_assert(offsetof(PlayerRecord, Name) == 8, "");
static_assert(offsetof(PlayerRecord, NickName) == 134, "");
static_assert(offsetof(PlayerRecord, InfoFlags) == 260, "");
static_assert(offsetof(PlayerRecord, ProfileFlags) == 264, "");
static_assert(offsetof(PlayerRecord, Age) == 266, "");
static_assert(offsetof(PlayerRecord, TextFlags) == 268, "");
static_assert(offsetof(PlayerRecord, Text1) == 270, "");
static_assert(offsetof(PlayerRecord, Text2) == 672, "");
static_assert(offsetof(PlayerRecord, Text3) == 1074, "");
static_assert(offsetof(PlayerRecord, Text4) == 1476, "");
static_assert(offsetof(PlayerRecord, ProfileValue1) == 1880, "");
static_assert(offsetof(PlayerRecord, ProfileValue2) == 1884, "");
static_assert(offsetof(PlayerRecord, BirthDate) == 1888, "");
static_assert(offsetof(PlayerRecord, ProfileValue3) == 1892, "");
static_assert(offsetof(PlayerRecord, ShortText) == 1896, "");
static_assert(offsetof(PlayerRecord, ProfileValue4) == 1980, "");
static_assert(offsetof(PlayerRecord, ProfileValue5) == 1984, "");
static_assert(offsetof(PlayerRecord, ProfileValue6) == 1988, "");
static_assert(offsetof(PlayerRecord, ProfileValue7) == 1992, "");
static_assert(offsetof(PlayerRecord, SessionId) == 1996, "");
static_assert(offsetof(PlayerRecord, TableNo) == 2000, "");
static_assert(offsetof(PlayerRecord, SeatNo) == 2004, "");
static_assert(offsetof(PlayerRecord, Status) == 2005, "");
static_assert(offsetof(PlayerRecord, SeatValue) == 2008, "");
static_assert(offsetof(PlayerRecord, RoomValue1) == 2012, "");
static_assert(offsetof(PlayerRecord, GameValue1) == 2016, "");
static_assert(offsetof(PlayerRecord, GameValue5) == 2032, "");
static_assert(offsetof(PlayerRecord, RoomValue2) == 2036, "");
static_assert(offsetof(PlayerRecord, TrailerValue) == 2040, "");
static_assert(sizeof(TableRecord) == kTableRecordSize, "TableRecord is 12 bytes");
static_assert(offsetof(TableRecord, TableNo) == 4, "");
static_assert(offsetof(TableRecord, TableFlags) == 8, "");

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
