/*
 * Checks ReadPlayerRecord, ReadPlayerRecordList and ComputeAge on records built by WirePlayer,
 * each a 2-byte length followed by that many bytes. The framing cases append a U32 sentinel and
 * read it back, so every shape, decoded or not, must leave the cursor at 2 plus a positive
 * declared length that fits the buffer. A failed read leaves Size 0 and the preset UserId as it
 * was. The other tests compare decoded fields with fixed values, using a fixed local date for
 * ages. A fuzz of prefixes and bit flips checks that the cursor never passes the buffer's end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "room/model/PlayerRecordReader.h"
#include "tests/support/WireRecord.h"

namespace PlayerRecordReaderTestCases {
using namespace Ombra::Client::Lobby::Room::Refactoring;
using Ombra::Client::Utility::CPacketBuffer;
using Ombra::TestSupport::CWire;
using Ombra::TestSupport::WirePlayer;

namespace {

// Birth date 19900615 is then one day short of its anniversary, so ages come out one year less
// than the year difference.
const LocalDate kToday = {2024, 6, 14};
// Read back after a record; finding it proves the cursor stands where the next record would start.
const uint32_t kSentinel = 0xA5C3F00D;

struct ReadResult {
  int result;
  size_t position;
  bool ok;
};

// Runs one read on the whole vector and keeps the result, the cursor and the buffer's state.
ReadResult Read(std::vector<uint8_t>& bytes, PlayerRecord* record) {
  CPacketBuffer buffer(bytes.data(), bytes.size());
  int result = ReadPlayerRecord(buffer, record, kToday);
  return {result, buffer.GetPosition(), buffer.IsOk()};
}

std::vector<uint8_t> WithSentinel(std::vector<uint8_t> bytes) {
  return CWire().Append(bytes).U32(kSentinel).bytes;
}

// Shapes of records on the wire and how the reader must take each.
struct FramingCase {
  const char* name;
  std::vector<uint8_t> bytes;  // one record, then the sentinel when the record fits
  bool decoded;
  size_t recordBytes;  // where the cursor must stand afterwards
  // Whether the buffer is still readable afterwards; false only where the bytes ran out.
  bool bufferOk;
};

std::vector<FramingCase> FramingCases() {
  std::vector<FramingCase> cases;
  WirePlayer p;
  const size_t fields = p.Fields().size();
  // A decoded record's bytes are its fields plus the 2-byte length.
  cases.push_back({"Exact", WithSentinel(p.Encode()), true, fields + 2, true});
  WirePlayer longer = p;
  longer.extra = std::vector<uint8_t>(9, 0xEE);
  // Nine unknown bytes after the fields are skipped: fields + 9 + 2.
  cases.push_back(
      {"LongerThanFieldsSkipsTheRest", WithSentinel(longer.Encode()), true, fields + 11, true});
  WirePlayer noTrailer = p;
  noTrailer.withTrailer = false;
  cases.push_back({"EndsAfterPosition", WithSentinel(noTrailer.Encode()), true,
                   noTrailer.Fields().size() + 2, true});
  WirePlayer partTrailer = noTrailer;
  partTrailer.extra = {1, 2};
  cases.push_back({"PartialTrailerIsSkipped", WithSentinel(partTrailer.Encode()), true,
                   partTrailer.Fields().size() + 2, true});
  // Declared shorter than the fields: nothing of the next record is taken for this one.
  cases.push_back(
      {"ShorterThanFieldsIsSkippedWhole", WithSentinel(p.EncodeCutAt(60)), false, 62, true});
  WirePlayer cutInPosition = p;
  cutInPosition.withTrailer = false;
  // Cut one byte into the position fields: not decoded, yet the cursor still moves to the declared
  // end, fields - 1 + 2.
  cases.push_back({"EndsInsidePosition",
                   WithSentinel(cutInPosition.EncodeCutAt(cutInPosition.Fields().size() - 1)),
                   false, cutInPosition.Fields().size() + 1, true});
  // A zero length skips only the length field.
  cases.push_back({"ZeroLength", WithSentinel(CWire().U16(0).bytes), false, 2, true});
  // 0x8000 reads as negative. It is refused with the cursor just past the length, not skipped
  // forward.
  cases.push_back({"NegativeLength", WithSentinel(CWire().U16(0x8000).bytes), false, 2, true});
  std::vector<uint8_t> cut = p.Encode();
  cut.resize(cut.size() - 5);
  // The declared length runs past the data, so the cursor stays after the length and the buffer is
  // marked bad.
  cases.push_back({"TruncatedBuffer", cut, false, 2, false});
  // One byte cannot hold the length, so nothing is consumed.
  cases.push_back({"NoLengthField", {0x01}, false, 0, false});
  WirePlayer badName = p;
  badName.name = std::string("\xC3\x28", 2);
  // A name the reader cannot decode fails the record, but the record is still skipped whole.
  cases.push_back({"InvalidUtf8Name", WithSentinel(badName.Encode()), false,
                   badName.Fields().size() + 2, true});
  return cases;
}

// Lets gtest print a case by its name.
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class PlayerRecordFraming : public testing::TestWithParam<FramingCase> {};

TEST_P(PlayerRecordFraming, KeepsTheNextRecordAligned) {
  FramingCase c = GetParam();
  PlayerRecord record = {};
  record.UserId = 77;  // must survive a failed read
  CPacketBuffer buffer(c.bytes.data(), c.bytes.size());
  int result = ReadPlayerRecord(buffer, &record, kToday);
  EXPECT_EQ(result > 0, c.decoded);
  EXPECT_EQ(buffer.GetPosition(), c.recordBytes);
  EXPECT_EQ(buffer.IsOk(), c.bufferOk);
  if (c.decoded) {
    EXPECT_EQ(record.Size, kPlayerRecordSize);
    EXPECT_EQ(record.SessionId, 501);
    // The result never counts the length field; in the exact case it equals the declared length,
    // as the full-field test shows.
    EXPECT_LE(static_cast<size_t>(result), c.recordBytes - 2);
  } else {
    // A failed read marks the record empty by Size 0 and leaves the preset UserId alone.
    EXPECT_EQ(record.Size, 0);
    EXPECT_EQ(record.UserId, 77);
  }
  if (c.bufferOk) {
    uint32_t next = 0;
    EXPECT_TRUE(buffer.ReadU32(next));
    EXPECT_EQ(next, kSentinel);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerRecordFraming, testing::ValuesIn(FramingCases()),
                         [](const testing::TestParamInfo<FramingCase>& info) {
                           return std::string(info.param.name);
                         });

// textFlags 0x40 switches on the long texts, so every field is present.
TEST(PlayerRecordReader, ReadsEveryFieldOfASeatedPlayer) {
  WirePlayer p;
  p.textFlags = 0x40;
  std::vector<uint8_t> bytes = p.Encode();
  PlayerRecord r = {};
  ReadResult read = Read(bytes, &r);
  EXPECT_EQ(read.result, static_cast<int>(bytes.size() - 2));
  EXPECT_EQ(r.UserId, 1001);
  EXPECT_STREQ(r.Name, L"alice");
  EXPECT_STREQ(r.NickName, L"ally");
  EXPECT_EQ(r.ProfileFlags, 0x0005);
  EXPECT_EQ(r.InfoFlags, 0x5u);
  EXPECT_EQ(r.BirthDate, 19900615);
  EXPECT_EQ(r.Age, 33);  // the day before the birthday
  EXPECT_STREQ(r.Text4, L"four");
  EXPECT_STREQ(r.Text1, L"one");
  EXPECT_STREQ(r.Text2, L"two");
  EXPECT_STREQ(r.Text3, L"three");
  EXPECT_STREQ(r.ShortText, L"short");
  EXPECT_EQ(r.ProfileValue1, 11);
  EXPECT_EQ(r.ProfileValue2, 12);
  EXPECT_EQ(r.ProfileValue3, 13);
  EXPECT_EQ(r.ProfileValue4, 14);
  EXPECT_EQ(r.ProfileValue5, 15);
  EXPECT_EQ(r.ProfileValue6, 16);
  EXPECT_EQ(r.ProfileValue7, 17);
  EXPECT_EQ(r.SessionId, 501);
  EXPECT_EQ(r.TableNo, 7);
  EXPECT_EQ(r.SeatNo, 2);
  EXPECT_EQ(r.Status, kStatusSeated);
  EXPECT_EQ(r.SeatValue, 1234);
  EXPECT_EQ(r.RoomValue1, 21);
  EXPECT_EQ(r.GameValue1, 31);
  EXPECT_EQ(r.GameValue5, 35);
  EXPECT_EQ(r.RoomValue2, 22);
  EXPECT_EQ(r.TrailerValue, 99);
}

// With a table of 0xFFFFFFFF no seat, status or seat value follow on the wire, and the reader
// fills in TableNo -1, kNoSeat, idle and -1. Here a seat value is read only for playing; watching
// and idle give -1. RoomValue2 and the sentinel still read right, which proves the absent fields
// were not consumed.
TEST(PlayerRecordReader, PositionFieldsFollowTableAndStatus) {
  struct Case {
    uint32_t table;
    uint8_t seat;
    uint8_t status;
    int tableNo;
    uint8_t seatNo;
    int seatValue;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 2, 1, -1, kNoSeat, -1},  // at no table: no seat, status or value on the wire
      {7, 2, kStatusWatching, 7, 2, -1},     // watching: no seat value
      {7, 2, kStatusIdle, 7, 2, -1},
      {7, 3, kStatusPlaying, 7, 3, 1234},
  };
  for (const Case& c : cases) {
    WirePlayer p;
    p.tableNo = c.table;
    p.seatNo = c.seat;
    p.status = c.status;
    std::vector<uint8_t> bytes = WithSentinel(p.Encode());
    PlayerRecord r = {};
    CPacketBuffer buffer(bytes.data(), bytes.size());
    ASSERT_GT(ReadPlayerRecord(buffer, &r, kToday), 0) << c.table;
    EXPECT_EQ(r.TableNo, c.tableNo);
    EXPECT_EQ(r.SeatNo, c.seatNo);
    EXPECT_EQ(r.Status, c.table == 0xFFFFFFFFu ? uint8_t{kStatusIdle} : c.status);
    EXPECT_EQ(r.SeatValue, c.seatValue);
    EXPECT_EQ(r.RoomValue2, 22);
    uint32_t next = 0;
    EXPECT_TRUE(buffer.ReadU32(next) && next == kSentinel);
  }
}

TEST(PlayerRecordReader, LongTextsComeWithEitherTextFlag) {
  // 0x40, 0x80 and 0xC0 each bring the long texts. 0x3F has neither high bit, so they read empty.
  // TextFlags keeps the byte as sent.
  for (uint8_t flags : {0x40, 0x80, 0xC0, 0x3F}) {
    WirePlayer p;
    p.textFlags = flags;
    std::vector<uint8_t> bytes = p.Encode();
    PlayerRecord r = {};
    ASSERT_GT(Read(bytes, &r).result, 0);
    const bool long_texts = (flags & 0xC0) != 0;
    EXPECT_STREQ(r.Text4, long_texts ? L"four" : L"");
    EXPECT_STREQ(r.Text1, long_texts ? L"one" : L"");
    EXPECT_STREQ(r.Text3, long_texts ? L"three" : L"");
    EXPECT_EQ(r.TextFlags, flags);
  }
}

TEST(PlayerRecordReader, EmptyNickNameTakesTheName) {
  WirePlayer p;
  p.nickName = "";
  std::vector<uint8_t> bytes = p.Encode();
  PlayerRecord r = {};
  ASSERT_GT(Read(bytes, &r).result, 0);
  EXPECT_STREQ(r.NickName, L"alice");
}

// SessionId 501 shows that the fields after the dropped text are still read in step.
TEST(PlayerRecordReader, TextLongerThanItsFieldIsStoredEmpty) {
  WirePlayer p;
  p.name = std::string(62, 'n');      // fits a field of 63 with its NUL
  p.nickName = std::string(63, 'm');  // does not
  std::vector<uint8_t> bytes = p.Encode();
  PlayerRecord r = {};
  ASSERT_GT(Read(bytes, &r).result, 0);
  EXPECT_EQ(std::wcslen(r.Name), 62u);
  EXPECT_STREQ(r.NickName, r.Name);  // stored empty, so the name stands in
  EXPECT_EQ(r.SessionId, 501);
}

// Whole years, with the birthday counted on its day: 2024 - 1990 = 34, minus one on June 14. A
// birth value as low as 10000 gives 0. A birthday on the local date itself counts, so 2000-01-01
// on 2024-01-01 gives 24.
TEST(PlayerRecordReader, AgeCountsWholeYearsFromTheLocalDate) {
  EXPECT_EQ(ComputeAge(19900615, LocalDate{2024, 6, 14}), 33);
  EXPECT_EQ(ComputeAge(19900615, LocalDate{2024, 6, 15}), 34);
  EXPECT_EQ(ComputeAge(10000, LocalDate{2024, 6, 15}), 0);
  EXPECT_EQ(ComputeAge(20000101, LocalDate{2024, 1, 1}), 24);
}

// Four records: a whole one, one declared 40 bytes long, a zero-length one and one with three
// extra bytes. The two bad ones are skipped without failing the list, and the cursor ends exactly
// at the end of the bytes.
TEST(PlayerRecordReader, SeveralRecordsBackToBackSkipOnlyTheBrokenOne) {
  WirePlayer first, broken, last;
  first.sessionId = 1;
  broken.sessionId = 2;
  last.sessionId = 3;
  last.extra = {9, 9, 9};
  std::vector<uint8_t> bytes = CWire()
                                   .Append(first.Encode())
                                   .Append(broken.EncodeCutAt(40))
                                   .Append(CWire().U16(0).bytes)
                                   .Append(last.Encode())
                                   .bytes;
  std::vector<PlayerRecord> records;
  CPacketBuffer buffer(bytes.data(), bytes.size());
  EXPECT_TRUE(ReadPlayerRecordList(buffer, 4, &records, kToday));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].SessionId, 1);
  EXPECT_EQ(records[1].SessionId, 3);
  EXPECT_EQ(buffer.GetRemaining(), 0u);
}

// A negative count, 0x7FFF and one record per byte are all refused before anything is read: the
// cursor stays at 0 and no records are kept.
TEST(PlayerRecordReader, ListCountBeyondTheBytesIsRefusedBeforeReading) {
  WirePlayer p;
  std::vector<uint8_t> bytes = p.Encode();
  for (int count : {-1, 0x7FFF, static_cast<int>(bytes.size())}) {
    std::vector<PlayerRecord> records;
    CPacketBuffer buffer(bytes.data(), bytes.size());
    EXPECT_FALSE(ReadPlayerRecordList(buffer, count, &records, kToday)) << count;
    EXPECT_EQ(buffer.GetPosition(), 0u);
    EXPECT_TRUE(records.empty());
  }
}

// The second record is cut by 10 bytes: the list fails but keeps the first record.
TEST(PlayerRecordReader, ListCutShortKeepsTheRecordsBeforeTheCut) {
  WirePlayer p;
  std::vector<uint8_t> bytes = CWire().Append(p.Encode()).Append(p.Encode()).bytes;
  bytes.resize(bytes.size() - 10);
  std::vector<PlayerRecord> records;
  CPacketBuffer buffer(bytes.data(), bytes.size());
  EXPECT_FALSE(ReadPlayerRecordList(buffer, 2, &records, kToday));
  EXPECT_EQ(records.size(), 1u);
}

TEST(PlayerRecordReader, ArbitraryBytesNeverReadPastTheBuffer) {
  // A cheap fuzz: every prefix and a run of bit flips of a valid record.
  WirePlayer p;
  // 0xC0 includes the long texts, so the fuzzed bytes cover every text field.
  p.textFlags = 0xC0;
  const std::vector<uint8_t> valid = p.Encode();
  // Only the full prefix decodes; every shorter one fails without the cursor passing its end.
  for (size_t cut = 0; cut <= valid.size(); ++cut) {
    std::vector<uint8_t> bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut));
    PlayerRecord r = {};
    // An empty prefix is given as a null pointer with size 0.
    CPacketBuffer buffer(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    int result = ReadPlayerRecord(buffer, &r, kToday);
    EXPECT_EQ(result > 0, cut == valid.size()) << cut;
    EXPECT_LE(buffer.GetPosition(), bytes.size());
  }
  // A fixed seed and the common linear congruential step make every run flip the same bits. Each
  // round flips four: the byte index comes from seed >> 8 and the bit from (seed >> 4) & 7.
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes = valid;
    for (int flips = 0; flips < 4; ++flips) {
      seed = seed * 1103515245u + 12345u;
      bytes[(seed >> 8) % bytes.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) & 7));
    }
    PlayerRecord r = {};
    CPacketBuffer buffer(bytes.data(), bytes.size());
    int result = ReadPlayerRecord(buffer, &r, kToday);
    EXPECT_LE(buffer.GetPosition(), bytes.size());
    // Whatever the bytes, the result cannot exceed their count, and anything decoded is a
    // full-sized record.
    EXPECT_LE(static_cast<size_t>(result), bytes.size());
    if (result > 0) {
      EXPECT_EQ(r.Size, kPlayerRecordSize);
    }
  }
}

}  // namespace

}  // namespace PlayerRecordReaderTestCases
