#include "room/model/PlayerRecordReader.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using Utility::CPacketReader;

namespace {

constexpr size_t kLengthFieldSize = 2;  // u16 L before every record
// The shortest record that decodes, with its length field: empty texts, no table, no
// long texts, no trailer (profile 49 bytes, position 36).
constexpr size_t kSmallestRecordBytes = kLengthFieldSize + 49 + 36;
constexpr size_t kTrailerSize = 4;       // u32 TrailerValue
constexpr int kText4WireChars = 200;     // Text4 takes at most 199 characters from the wire
constexpr int32_t kNoBirthDate = 10000;  // this or less: age 0

// Reads fields of one record from the bytes inside its declared length; every read reports
// success, and a record is usable only when all of its required reads succeeded.
class CFieldReader {
 public:
  explicit CFieldReader(CPacketReader& in) : m_in(in) {}

  bool U8(uint8_t& value) { return m_in.ReadU8(value); }
  bool U16(uint16_t& value) { return m_in.ReadU16(value); }
  bool I32(int32_t& value) {
    uint32_t raw = 0;
    if (!m_in.ReadU32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
  }
  bool U32(uint32_t& value) { return m_in.ReadU32(value); }
  // A null or empty text on the wire leaves the field empty.
  template <int N>
  bool Text(wchar_t (&field)[N], int wireChars = N) {
    field[0] = L'\0';
    return m_in.ReadStringTo(field, wireChars) != 0;
  }
  size_t Remaining() const { return m_in.GetRemaining(); }
  size_t Consumed() const { return m_in.GetPosition(); }

 private:
  CPacketReader& m_in;
};

bool ReadProfile(CFieldReader& r, PlayerRecord& out) {
  if (!r.I32(out.UserId) || !r.Text(out.Name) || !r.Text(out.NickName)) return false;
  if (out.NickName[0] == L'\0') {
    wmemcpy(out.NickName, out.Name, kNameChars);
  }
  if (!r.U16(out.ProfileFlags) || !r.U32(out.InfoFlags) || !r.I32(out.BirthDate) ||
      !r.U8(out.TextFlags)) {
    return false;
  }
  if ((out.TextFlags & kLongTextFlags) != 0) {
    if (!r.Text(out.Text4, kText4WireChars) || !r.Text(out.Text1)) return false;
  }
  // The server sends the last four profile values in the order 4, 6, 5, 7.
  return r.Text(out.ShortText) && r.I32(out.ProfileValue1) && r.I32(out.ProfileValue2) &&
         r.I32(out.ProfileValue3) && r.I32(out.ProfileValue4) && r.I32(out.ProfileValue6) &&
         r.I32(out.ProfileValue5) && r.I32(out.ProfileValue7);
}

bool ReadPosition(CFieldReader& r, PlayerRecord& out) {
  out.TableNo = kNoTable;
  out.SeatNo = kNoSeat;
  out.Status = kStatusIdle;
  out.SeatValue = kNoSeatValue;
  if (!r.I32(out.SessionId) || !r.I32(out.TableNo)) return false;
  if (out.TableNo != kNoTable) {
    if (!r.U8(out.SeatNo) || !r.U8(out.Status)) return false;
    if (out.Status != kStatusIdle && out.Status != kStatusWatching && !r.I32(out.SeatValue))
      return false;
  }
  return r.I32(out.RoomValue1) && r.I32(out.GameValue1) && r.I32(out.GameValue2) &&
         r.I32(out.GameValue3) && r.I32(out.GameValue4) && r.I32(out.GameValue5) &&
         r.I32(out.RoomValue2);
}

// The trailer and the two later long texts are optional: a record may end before them. A
// malformed later text is left out rather than failing the whole player.
void ReadOptional(CFieldReader& r, PlayerRecord& out) {
  out.TrailerValue = 0;
  if (r.Remaining() < kTrailerSize || !r.I32(out.TrailerValue)) return;
  if (r.Remaining() == 0 || (out.TextFlags & kLongTextFlags) == 0) return;
  wchar_t text[kLongTextChars];
  if (!r.Text(text)) return;
  wmemcpy(out.Text2, text, kLongTextChars);
  if (!r.Text(text)) return;
  wmemcpy(out.Text3, text, kLongTextChars);
}

// Reads one wire record into out, which keeps what it held in the fields not on the wire
// and is left half-written when the record is not usable. The bytes of fields read, or 0.
int ReadRecordInto(CPacketReader& buffer, PlayerRecord& out, const LocalDate& today) {
  uint16_t rawLength = 0;
  if (!buffer.ReadU16(rawLength)) {
    return 0;
  }
  const int declared = static_cast<int16_t>(rawLength);
  if (declared <= 0) {
    return 0;
  }
  if (static_cast<size_t>(declared) > buffer.GetRemaining()) {
    buffer.SetError();
    return 0;
  }
  CPacketReader in(buffer.GetCursor(), static_cast<size_t>(declared));
  CFieldReader reader(in);
  out.Size = kPlayerRecordSize;
  const bool usable = ReadProfile(reader, out) && ReadPosition(reader, out);
  if (usable) {
    out.Age = ComputeAge(out.BirthDate, today);
    ReadOptional(reader, out);
  }
  buffer.Skip(static_cast<size_t>(declared));
  return usable ? static_cast<int>(reader.Consumed()) : 0;
}

}  // namespace

LocalDate GetLocalDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalDate{now.wYear, now.wMonth, now.wDay};
}

uint8_t ComputeAge(int32_t birthDate, const LocalDate& today) {
  if (birthDate <= kNoBirthDate) {
    return 0;
  }
  int64_t date =
      int64_t{today.Year} * kBirthYearFactor + int64_t{today.Month} * kBirthMonthFactor + today.Day;
  return static_cast<uint8_t>((date - birthDate) / kBirthYearFactor);
}

int ReadPlayerRecord(CPacketReader& buffer, PlayerRecord* record) {
  return ReadPlayerRecord(buffer, record, GetLocalDate());
}

int ReadPlayerRecord(CPacketReader& buffer, PlayerRecord* record, const LocalDate& today) {
  PlayerRecord out = record != nullptr ? *record : PlayerRecord{};
  const int consumed = ReadRecordInto(buffer, out, today);
  if (consumed == 0 || record == nullptr) {
    return 0;
  }
  *record = out;
  return consumed;
}

bool ReadPlayerRecordList(CPacketReader& buffer, int count, std::vector<PlayerRecord>* records,
                          const LocalDate& today) {
  if (records == nullptr || count < 0 ||
      static_cast<size_t>(count) > buffer.GetRemaining() / kLengthFieldSize) {
    buffer.SetError();
    return false;
  }
  // Sized once for every record the bytes can hold, so that no record is moved; each is read
  // straight into its place and taken back when it does not decode.
  const size_t fit = buffer.GetRemaining() / kSmallestRecordBytes;
  records->reserve(records->size() + std::min(static_cast<size_t>(count), fit));
  for (int i = 0; i < count; ++i) {
    records->emplace_back();
    if (ReadRecordInto(buffer, records->back(), today) > 0) {
      continue;
    }
    records->pop_back();
    if (!buffer.IsOk()) {
      return false;
    }
  }
  return true;
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
