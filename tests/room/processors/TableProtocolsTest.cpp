// The table, mini-game and talk protocols on bytes: every request body as it leaves, and the
// decoders of the server's answers with short, foreign and hostile bodies.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/GuardedMemory.h"
#include "room/processors/MiniGameProtocol.h"
#include "room/processors/TableProtocols.h"
#include "room/processors/TalkOnTableProtocol.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/WireRecord.h"

namespace TableProtocolsTestCases {
using namespace Ombra::Client::Lobby::LogicServer::Protocol;
using Ombra::TestSupport::CWire;
using Ombra::TestSupport::FakeConnection;
using Ombra::TestSupport::WirePlayer;
using Bytes = std::vector<uint8_t>;

// The room id every protocol in these tests is bound to; each decoder compares the body's room
// field with it, and bodies naming kRoom + 1 are refused.
constexpr int kRoom = 0x0102;

TEST(MiniGameRequests, HaveTheirBodiesByteForByte) {
  FakeConnection connection;
  CMiniGameProtocol protocol;
  protocol.SetRoomId(kRoom);
  protocol.Attach(&connection);
  const uint8_t data[] = {9, 8, 7};
  // The sit-down body starts with a zero byte before the room, then table 5 as a U32, seat 2 and
  // the byte 1 as single bytes, then the text.
  ASSERT_TRUE(protocol.SendSitDown(5, 2, 1, L"hi"));
  // The arguments go out in the other order: the room, then the byte 1, then table 12 as a U32.
  ASSERT_TRUE(protocol.SendLeaveTable(12, 1));
  // A null text is written as a U16 zero and a zero byte, where L"ab" below goes through Text.
  ASSERT_TRUE(protocol.SendWatchTable(5, 3, nullptr));
  ASSERT_TRUE(protocol.SendWatchTable(5, 3, L"ab"));
  ASSERT_TRUE(protocol.SendStopWatching(5));
  // The count 3 goes as a U16 ahead of the bytes, so the body ends 0,3,9,8,7 after room and table.
  ASSERT_TRUE(protocol.SendGameData(5, 3, data));
  // Status2 and replay requests carry only the room id, under 0x2206 and 0x2209.
  ASSERT_TRUE(protocol.SendStatus2Request());
  ASSERT_TRUE(protocol.SendReplay());
  const struct {
    uint16_t command;
    Bytes body;
  } expected[] = {
      {0x2201, CWire().U8(0).U32(kRoom).U32(5).U8(2).U8(1).Text("hi").bytes},
      {0x2202, CWire().U32(kRoom).U8(1).U32(12).bytes},
      {0x2203, CWire().U32(kRoom).U32(5).U8(3).U16(0).U8(0).bytes},
      {0x2203, CWire().U32(kRoom).U32(5).U8(3).Text("ab").bytes},
      {0x2204, CWire().U32(kRoom).U32(5).bytes},
      {0x2205, CWire().U32(kRoom).U32(5).U16(3).U8(9).U8(8).U8(7).bytes},
      {0x2206, CWire().U32(kRoom).bytes},
      {0x2209, CWire().U32(kRoom).bytes},
  };
  // Counts are compared first so that the loop below cannot index past expected; the << i names
  // the failing request.
  ASSERT_EQ(std::size(expected), connection.sent.size());
  for (size_t i = 0; i < connection.sent.size(); ++i) {
    EXPECT_EQ(expected[i].command, connection.sent[i].command) << i;
    EXPECT_EQ(expected[i].body, connection.sent[i].body) << i;
  }
}

TEST(MiniGameRequests, AreRefusedWithoutAConnectionOrWithGameDataTheyCannotCarry) {
  FakeConnection connection;
  CMiniGameProtocol protocol;
  const uint8_t data[] = {1};
  // Before Attach there is no connection, so even a body-less request fails.
  EXPECT_FALSE(protocol.SendReplay());  // detached
  protocol.Attach(&connection);
  // A count of 0x8000, a count of 0 and a null buffer are each refused, though the connection is
  // attached.
  EXPECT_FALSE(protocol.SendGameData(1, 0x8000, data));
  EXPECT_FALSE(protocol.SendGameData(1, 0, data));
  EXPECT_FALSE(protocol.SendGameData(1, 1, nullptr));
  // An attached connection in the idle state refuses too.
  connection.state = Ombra::Client::Utility::kConnectionIdle;
  EXPECT_FALSE(protocol.SendSitDown(1, 1, 0, L""));
  // No refused call left anything on the connection, so every check here happens before a packet
  // is queued.
  EXPECT_TRUE(connection.sent.empty());
}

TEST(SeatAnswer, AcceptedCarriesThePlayersOfTheTable) {
  // A default WirePlayer encodes session 501, as the first record's check shows; only the second
  // is changed.
  WirePlayer self, other;
  other.sessionId = 502;
  other.seatNo = 0;
  // Accepted layout: U16 result 0, one byte, room, table 7 as a U32, seat 2, seat value 1234, a
  // count byte of 2, then the records.
  const Bytes body = CWire()
                         .U16(0)
                         .U8(0)
                         .U32(kRoom)
                         .U32(7)
                         .U8(2)
                         .U32(1234)
                         .U8(2)
                         .Append(self.Encode())
                         .Append(other.Encode())
                         .bytes;
  TableAnswer answer;
  ASSERT_TRUE(DecodeSeatAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &answer));
  EXPECT_EQ(0, answer.result);
  EXPECT_EQ(7, answer.tableNo);
  EXPECT_EQ(2, answer.seat);
  EXPECT_EQ(1234, answer.seatValue);
  ASSERT_EQ(2u, answer.records.size());
  EXPECT_EQ(501, answer.records[0].SessionId);
  EXPECT_EQ(502, answer.records[1].SessionId);
}

TEST(SeatAnswer, RefusedShortForeignAndNegativeCountsDecodeToTheirDefaults) {
  TableAnswer answer;
  // With result 74 the bytes after the seat value are read as text rather than as a player count.
  Bytes body = CWire().U16(74).U8(0).U32(kRoom).U32(7).U8(2).U32(0).Text("wait").bytes;
  ASSERT_TRUE(DecodeSeatAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &answer));
  EXPECT_EQ(74, answer.result);
  EXPECT_EQ(L"wait", answer.text);

  // Another room's answer is refused before any field behind the room is read.
  body = CWire().U16(0).U8(0).U32(kRoom + 1).bytes;
  EXPECT_FALSE(DecodeSeatAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &answer));

  // Reset so that the cut body below shows which fields keep their defaults.
  answer = TableAnswer();
  // The body ends two bytes into the table number; the answer is still accepted and table, seat
  // and text keep their defaults (-1, 255 and empty).
  body = CWire().U16(3).U8(0).U32(kRoom).U16(1).bytes;  // cut inside the table number
  ASSERT_TRUE(DecodeSeatAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &answer));
  EXPECT_EQ(-1, answer.tableNo);
  EXPECT_EQ(255, answer.seat);
  EXPECT_EQ(L"", answer.text);

  answer = TableAnswer();
  // The count byte is read signed: 0x80 gives -128, which yields no records while the answer stays
  // accepted.
  body = CWire().U16(0).U8(0).U32(kRoom).U32(7).U8(2).U32(0).U8(0x80).bytes;  // count -128
  ASSERT_TRUE(DecodeSeatAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &answer));
  EXPECT_TRUE(answer.records.empty());
}

// An accepted answer seats exactly the players its bytes carry: a count or a record that runs
// past the body refuses the answer whole, and a record that does not decode is left out.
TEST(SeatAnswer, PlayersBeyondTheBodyRefuseTheAnswer) {
  WirePlayer first, second;
  second.sessionId = 502;
  // The second record loses its last three bytes, so it runs past any body it ends.
  Bytes cut = second.Encode();
  cut.resize(cut.size() - 3);
  // Shared head of every case: result 0, a byte, room, table 4, seat 1, seat value 100.
  const Bytes head = CWire().U16(0).U8(0).U32(kRoom).U32(4).U8(1).U32(100).bytes;
  const struct {
    const char* name;
    Bytes players;  // the count byte and the records
    bool accepted;
    std::vector<int> sessions;
  } cases[] = {
      {"count 5, no records", CWire().U8(5).bytes, false, {}},
      {"count 2, one record", CWire().U8(2).Append(first.Encode()).bytes, false, {}},
      {"last record cut short", CWire().U8(2).Append(first.Encode()).Append(cut).bytes, false, {}},
      {"record of length 0", CWire().U8(2).U16(0).Append(second.Encode()).bytes, true, {502}},
      {"both records",
       CWire().U8(2).Append(first.Encode()).Append(second.Encode()).bytes,
       true,
       {501, 502}},
  };
  // Place copies each body so that it ends right against a page that faults when read.
  Ombra::TestSupport::CGuardedMemory guard(0);
  for (const auto& c : cases) {
    const Bytes body = CWire().Append(head).Append(c.players).bytes;
    // A fresh answer per case, so a refused case shows that refusal leaves the records empty.
    TableAnswer answer;
    // A U16 of 0 counts as one of the two records but is skipped, so that case yields only session
    // 502.
    EXPECT_EQ(c.accepted, DecodeSeatAnswer(guard.Place(body.data(), body.size()),
                                           static_cast<uint32_t>(body.size()), kRoom, &answer))
        << c.name;
    std::vector<int> sessions;
    for (const auto& record : answer.records) sessions.push_back(record.SessionId);
    EXPECT_EQ(c.sessions, sessions) << c.name;
  }
}

TEST(ServerGameData, ItemsOfLengthZeroAreSkippedAndOversizedItemsEndTheList) {
  std::vector<Bytes> items;
  // Three items follow the room, a U32 and the U16 count 3, each read as a U32, a U32 length and
  // that many bytes: (0, 5, 1..5), (0, 0) and (0, 2, 6..7); the one of length 0 is left out.
  Bytes body = CWire()
                   .U32(kRoom)
                   .U32(0)
                   .U16(3)
                   .U32(0)
                   .U32(5)
                   .U8(1)
                   .U8(2)
                   .U8(3)
                   .U8(4)
                   .U8(5)
                   .U32(0)
                   .U32(0)
                   .U32(0)
                   .U32(2)
                   .U8(6)
                   .U8(7)
                   .bytes;
  ASSERT_TRUE(DecodeServerGameData(body.data(), static_cast<uint32_t>(body.size()), kRoom, &items));
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5}), items[0]);
  EXPECT_EQ((Bytes{6, 7}), items[1]);

  items.clear();
  // The length 0x7FFFFFF0 is far beyond the one byte left, so the list ends there and the body is
  // still accepted with no items.
  body = CWire().U32(kRoom).U32(0).U16(2).U32(0).U32(0x7FFFFFF0).U8(1).bytes;  // claims 2 GB
  ASSERT_TRUE(DecodeServerGameData(body.data(), static_cast<uint32_t>(body.size()), kRoom, &items));
  EXPECT_TRUE(items.empty());

  // 4 + 4 + 2 bytes: the room, the U32 and the count, with no room for an item header.
  body = CWire().U32(kRoom).U32(0).U16(0).bytes;  // 10 bytes: too short to carry an item
  EXPECT_FALSE(
      DecodeServerGameData(body.data(), static_cast<uint32_t>(body.size()), kRoom, &items));
}

TEST(TableNotice, IsReadForTheOwnRoomOnly) {
  TableNotice notice;
  // The value is a U32, value2 a U16, and the text is kept as the bytes sent, in a narrow string.
  Bytes body = CWire().U32(kRoom).U32(7).U16(9).Text("\xE6\xB8\xB8").bytes;
  ASSERT_TRUE(DecodeTableNotice(body.data(), static_cast<uint32_t>(body.size()), kRoom, &notice));
  EXPECT_EQ(7, notice.value);
  EXPECT_EQ(9, notice.value2);
  EXPECT_EQ("\xE6\xB8\xB8", notice.text);
  body = CWire().U32(0xFFFFFFFF).U32(7).bytes;
  // A body naming the all-ones room is refused even when the own room passed is -1.
  EXPECT_FALSE(DecodeTableNotice(body.data(), static_cast<uint32_t>(body.size()), -1, &notice));
}

TEST(PlayerActionNotice, ReadsARecordOnlyForActionsOneAndSevenAndDropsUnknownActions) {
  PlayerAction action;
  // Room, U32 5, byte 1, then action 3; actions other than 1 and 7 carry no record, so its Size
  // stays 0.
  Bytes body = CWire().U32(kRoom).U32(5).U8(1).U8(3).bytes;
  ASSERT_TRUE(DecodePlayerAction(body.data(), static_cast<uint32_t>(body.size()), kRoom, &action));
  EXPECT_EQ(3, action.action);
  EXPECT_EQ(0, action.record.Size);

  action = PlayerAction();
  // Action 7 reads a player record after the action byte.
  body = CWire().U32(kRoom).U32(5).U8(1).U8(7).Append(WirePlayer().Encode()).bytes;
  ASSERT_TRUE(DecodePlayerAction(body.data(), static_cast<uint32_t>(body.size()), kRoom, &action));
  EXPECT_EQ(501, action.record.SessionId);

  // Action 8 is unknown, and the whole body is refused.
  body = CWire().U32(kRoom).U32(5).U8(1).U8(8).bytes;
  EXPECT_FALSE(DecodePlayerAction(body.data(), static_cast<uint32_t>(body.size()), kRoom, &action));
}

TEST(KickAndLockAnswers, AreReadInFieldOrder) {
  KickAnswer kick;
  // Kick answer: U16 result, room, then value1 and value2 as U32s, in that order.
  Bytes body = CWire().U16(0).U32(kRoom).U32(9).U32(7).bytes;
  ASSERT_TRUE(DecodeKickAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &kick));
  EXPECT_EQ(9, kick.value1);
  EXPECT_EQ(7, kick.value2);
  LockNotice lock;
  // Lock notice: U16 result 5, room, value 3, then text.
  body = CWire().U16(5).U32(kRoom).U32(3).Text("no").bytes;
  ASSERT_TRUE(DecodeLockNotice(body.data(), static_cast<uint32_t>(body.size()), kRoom, &lock));
  EXPECT_EQ(5, lock.result);
  EXPECT_EQ(3, lock.value);
  EXPECT_EQ(L"no", lock.text);
}

TEST(TableTalk, AnswersAndRelayedLinesAreDecoded) {
  FakeConnection connection;
  CTalkOnTableProtocol protocol(kRoom);
  protocol.Attach(&connection);
  ASSERT_TRUE(protocol.SendTalk(4, L"hey"));
  ASSERT_EQ(1u, connection.sent.size());
  // The talk body is room, table, text; the command number is not checked here.
  EXPECT_EQ(CWire().U32(kRoom).U32(4).Text("hey").bytes, connection.sent[0].body);

  TableTalk talk;
  // A relayed line carries two U32 values between the table number and the text.
  Bytes body = CWire().U32(kRoom).U32(4).U32(1).U32(2).Text("yo").bytes;
  ASSERT_TRUE(DecodeTableTalk(body.data(), static_cast<uint32_t>(body.size()), kRoom, &talk));
  EXPECT_EQ(4, talk.tableNo);
  EXPECT_EQ(1, talk.value1);
  EXPECT_EQ(2, talk.value2);
  EXPECT_EQ(L"yo", talk.text);
  talk = TableTalk();
  // A talk answer has its U16 result before the room; with no bytes after the table, the text
  // stays empty.
  body = CWire().U16(3).U32(kRoom).U32(4).bytes;
  ASSERT_TRUE(DecodeTalkAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &talk));
  EXPECT_EQ(3, talk.result);
  EXPECT_EQ(L"", talk.text);
  body = CWire().U16(3).U32(kRoom + 1).bytes;
  EXPECT_FALSE(DecodeTalkAnswer(body.data(), static_cast<uint32_t>(body.size()), kRoom, &talk));
}

}  // namespace TableProtocolsTestCases

namespace TableProtocolsTestCases {
using namespace Ombra::Client::Lobby::LogicServer::Protocol;

// Every decoder of the server's table bodies, fed random bytes that begin with the own room
// id (where the body starts with it) so that the fields behind the check are reached.
TEST(TableDecoders, TakeRandomBodiesWithoutReadingOutsideThem) {
  // A fixed seed makes the 5000 rounds the same on every run, so a failure can be replayed.
  std::mt19937 random(11);
  // Each probe ends at a page that may not be touched: a read past it faults.
  Ombra::TestSupport::CGuardedMemory guard(0);
  for (int round = 0; round < 5000; ++round) {
    // Lengths 0 to 63, so many bodies are too short for even the room field.
    std::vector<uint8_t> body(random() % 64);
    for (uint8_t& b : body) b = static_cast<uint8_t>(random());
    const uint32_t length = static_cast<uint32_t>(body.size());
    // Own room id at offset 0, 2 or 3 (after a result, after a result and a byte).
    for (size_t at : {0u, 2u, 3u}) {
      std::vector<uint8_t> probe = body;
      // Bodies too short to hold the id at this offset stay fully random and test the length
      // checks alone.
      if (probe.size() >= at + 4)
        probe[at] = 0, probe[at + 1] = 0, probe[at + 2] = 0x01, probe[at + 3] = 0x02;
      const uint8_t* bytes = guard.Place(probe.data(), probe.size());
      TableAnswer answer;
      std::vector<std::vector<uint8_t>> items;
      TableNotice notice;
      KickAnswer kick;
      LockNotice lock;
      PlayerAction action;
      TableTalk talk;
      // Results are ignored: the guarded page catches any read past the body, and one answer or
      // talk is shared across several decoders on purpose.
      DecodeSeatAnswer(bytes, length, kRoom, &answer);
      DecodeLeaveAnswer(bytes, length, kRoom, &answer);
      DecodeWatchAnswer(bytes, length, kRoom, &answer);
      DecodeStopWatchingAnswer(bytes, length, kRoom, &answer);
      DecodeStatus2Answer(bytes, length, kRoom, &answer);
      DecodeServerGameData(bytes, length, kRoom, &items);
      DecodeTableNotice(bytes, length, kRoom, &notice);
      DecodeKickAnswer(bytes, length, kRoom, &kick);
      DecodeLockNotice(bytes, length, kRoom, &lock);
      DecodePlayerAction(bytes, length, kRoom, &action);
      DecodeTalkAnswer(bytes, length, kRoom, &talk);
      DecodeTableTalk(bytes, length, kRoom, &talk);
      // No decoder may hand back more item or text bytes than the body carried; length equals both
      // body.size() and probe.size().
      size_t itemBytes = 0;
      for (const auto& item : items) itemBytes += item.size();
      ASSERT_LE(itemBytes, body.size());
      ASSERT_LE(talk.text.size(), body.size());
    }
  }
}

}  // namespace TableProtocolsTestCases
