// Reading the logic server's variable-length player record into a PlayerRecord.
//
// Wire form (big-endian; text(n) is a packet string kept in a field of n characters):
//   u16 L: the bytes of this record that follow (taken as signed);
//   profile:  u32 UserId, text(63) Name, text(63) NickName, u16 ProfileFlags, u32 InfoFlags,
//             u32 BirthDate, u8 TextFlags, [text(200) Text4, text(201) Text1 when TextFlags
//             has kLongTextFlags], text(40) ShortText, u32 ProfileValue1, 2, 3, 4, 6, 5, 7;
//   position: u32 SessionId, u32 TableNo, [u8 SeatNo, u8 Status, [u32 SeatValue unless
//             Status is idle or watching] when TableNo is not kNoTable], u32 RoomValue1,
//             GameValue1..5, RoomValue2;
//   optional: u32 TrailerValue, then [text(201) Text2, text(201) Text3 with kLongTextFlags];
//   anything further up to L is skipped.
// The record is read inside its declared length only, so the next record always starts
// right after it. Pure functions over the buffer's bytes; any thread.
#pragma once

#include <vector>

#include "room/model/PlayerRecord.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// The date a player's age is computed at.
struct LocalDate {
  int Year;
  int Month;
  int Day;
};
LocalDate GetLocalDate();

// Age in whole years on the given day of someone born on birthDate (yyyymmdd); 0 for a
// birth date of 10000 or less. The low 8 bits, as the record keeps it.
uint8_t ComputeAge(int32_t birthDate, const LocalDate& today);

// Reads one wire record at the buffer's cursor. Returns the bytes of fields read (1..L) and
// fills record (Size, the fields on the wire, Age; the rest of *record is left as it was),
// or returns 0 and leaves *record untouched when there is no usable record: a declared
// length of 0 or less, a profile or position block that does not fit inside the declared
// length, or a malformed text in them. Whenever the buffer holds the declared length the
// cursor ends right behind it, so a record that fails to decode is skipped whole; a
// declared length beyond the buffer's end sets the buffer's error flag.
int ReadPlayerRecord(Utility::CPacketReader& buffer, PlayerRecord* record);
int ReadPlayerRecord(Utility::CPacketReader& buffer, PlayerRecord* record, const LocalDate& today);

// Reads count wire records and appends those that decode (records that fail are skipped).
// A count below 0, or one that the bytes left could not hold, is refused before anything is
// read: false, the buffer's error flag set, nothing appended. False too when the list is
// cut short.
bool ReadPlayerRecordList(Utility::CPacketReader& buffer, int count,
                          std::vector<PlayerRecord>* records, const LocalDate& today);

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
