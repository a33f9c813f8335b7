// The game channel's messages on bytes alone: headers, the start information and the player
// list against independently built bytes, the channel name, and the decoders of what a game
// program sends, including malformed input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "room/game/GameMessages.h"
#include "room/game/GameProgram.h"
#include "room/model/Player.h"
#include "tests/room/game/ExpectedBytes.h"

namespace GameMessagesTestCases {
using namespace Ombra::Client::Lobby::Room::Refactoring;
using GameTest::Bytes;

// Every field gets a distinct non-zero value, so a field written at the wrong offset shows up in
// the byte comparisons. The record is zeroed first, and at most 62 characters of name are copied
// into both Name and NickName, so a shorter name is followed by zeros.
PlayerRecord Record(int sessionId, int userId, const wchar_t* name, int tableNo, uint8_t seat) {
  PlayerRecord r = {};
  r.Size = sizeof(PlayerRecord);
  r.UserId = userId;
  std::wcsncpy(r.Name, name, 62);
  std::wcsncpy(r.NickName, name, 62);
  r.SessionId = sessionId;
  r.TableNo = tableNo;
  r.SeatNo = seat;
  r.Status = 1;
  r.SeatValue = 77;
  r.RoomValue1 = 11;
  r.RoomValue2 = -2;
  r.ProfileValue1 = 0x01020304;
  r.ProfileValue3 = 5;
  r.ProfileFlags = 6;  // kind 2 and flag 2
  r.Age = 33;
  r.BirthDate = 19901215;
  r.InfoFlags = 5;
  r.GameValue1 = 1, r.GameValue2 = 2, r.GameValue3 = 3, r.GameValue4 = 4, r.GameValue5 = -5;
  return r;
}

// A null body with length 0 must still succeed and yield only the header, equal to the
// independently built message.
TEST(GameMessage, WithoutBodyIsExactlyTheSixteenByteHeader) {
  std::vector<uint8_t> message;
  ASSERT_TRUE(BuildGameMessage(0x502, nullptr, 0, &message));
  EXPECT_EQ(GameTest::Message(0x502, {}), message);
}

TEST(GameMessage, ArrivingMessagesAreCheckedAgainstTheBytesThatArrived) {
  // A 16-byte header plus a 3-byte body; view.body must point into the caller's buffer at offset
  // 16, not into a copy.
  const Bytes good = GameTest::Message(0x601, {1, 2, 3});
  GameMessageView view;
  ASSERT_TRUE(ParseGameMessage(good.data(), good.size(), &view));
  EXPECT_EQ(0x601, view.id);
  EXPECT_EQ(3u, view.bodyLength);
  EXPECT_EQ(good.data() + 16, view.body);

  // Each case breaks one header rule of a valid message. The 0xFFFFFFFF case shows that bytes 0 to
  // 3 hold the total size and byte 4 the header size.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"shorter than a header", Bytes(good.begin(), good.begin() + 15)},
      {"total size above what arrived", Bytes(good.begin(), good.end() - 1)},
      {"total size below what arrived",
       [&] {
         // One extra byte makes 20 bytes arrive against a declared total of 19.
         Bytes b = good;
         b.push_back(0);
         return b;
       }()},
      {"header size 8",
       [&] {
         Bytes b = good;
         b[4] = 8;
         return b;
       }()},
      {"header size 0x10010",
       [&] {
         Bytes b = good;
         b[5] = 1;
         return b;
       }()},
      {"total size below the header",
       [&] {
         // A bodiless message whose total size now reads 4, below its 16-byte header.
         Bytes b = GameTest::Message(1, {});
         b[0] = 4;
         return b;
       }()},
      {"total size 0xFFFFFFFF",
       [&] {
         Bytes b = good;
         b[0] = b[1] = b[2] = b[3] = 0xFF;
         return b;
       }()},
  };
  // The view is reused, and only the refusal is checked.
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseGameMessage(c.bytes.data(), c.bytes.size(), &view)) << c.what;
  }
  // Null data with a plausible length must be refused too.
  EXPECT_FALSE(ParseGameMessage(nullptr, 16, &view));
}

// The fixed seed makes every failure reproducible. Any accepted input must declare exactly the
// bytes that arrived, with a body 16 bytes shorter.
TEST(GameMessage, RandomBytesAreParsedOnlyWhenSelfConsistent) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    Bytes bytes(random() % 40);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // On even rounds the header is forced to be self-consistent (total = size, header size 16), so
    // inputs of 16 to 39 bytes can pass and the assertions run. Random bytes alone would almost
    // never be accepted, and inputs under 16 bytes must still fail. The size is below 40, so it
    // fits in byte 0.
    if (bytes.size() >= 6 && round % 2 == 0)
      bytes[0] = static_cast<uint8_t>(bytes.size()), bytes[1] = bytes[2] = bytes[3] = 0,
      bytes[4] = 16, bytes[5] = 0;
    GameMessageView view;
    if (ParseGameMessage(bytes.data(), bytes.size(), &view)) {
      ASSERT_EQ(bytes.size(), view.totalSize);
      ASSERT_EQ(bytes.size() - 16, view.bodyLength);
    }
  }
}

TEST(StartInformation, MatchesTheLayoutByteForByte) {
  const PlayerRecord self = Record(501, 12345, L"alice", 3, 2);
  CPlayer player(self, nullptr);
  uint8_t block[kTableBlockSize];
  // The block is built separately and handed to the start information by pointer; it is first
  // checked against its own expected bytes.
  BuildTableBlock(block, 1, 2, 3, 2);
  const Bytes expectedBlock = GameTest::TableBlock(1, 2, 3, 2);
  ASSERT_EQ(expectedBlock, Bytes(block, block + kTableBlockSize));

  StartInfo info;
  info.title = L"Cards";
  info.configXml = "<Room PerTableSeatCount=\"4\"/>";
  // The 2 given to the expected builder below is this mode's value.
  info.mode = kModeWatching;
  info.tableBlock = block;
  info.self = &player;
  std::vector<uint8_t> body;
  ASSERT_TRUE(BuildStartInfo(info, &body));
  EXPECT_EQ(GameTest::StartInfo("Cards", info.configXml, 2, expectedBlock, self), body);
}

TEST(StartInformation, IsAlwaysTenKilobytesAndRefusesAConfigurationThatCannotFit) {
  const PlayerRecord self = Record(1, 2, L"a", 0, 0);
  CPlayer player(self, nullptr);
  uint8_t block[kTableBlockSize];
  BuildTableBlock(block, 0, 0, 0, 0);
  StartInfo info;
  info.tableBlock = block;
  info.self = &player;
  std::vector<uint8_t> body;
  ASSERT_TRUE(BuildStartInfo(info, &body));  // no title, no configuration
  // Even with no title and no configuration, the body has the full fixed size, zero-filled where
  // nothing was written.
  EXPECT_EQ(kStartInfoBodySize, body.size());
  EXPECT_EQ(GameTest::StartInfo("", "", 0, GameTest::TableBlock(0, 0, 0, 0), self), body);

  // A 10100-character configuration cannot fit in the fixed body, so the build is refused; a null
  // self is refused as well.
  const std::string config(10100, 'x');
  info.configXml = config.c_str();
  EXPECT_FALSE(BuildStartInfo(info, &body));
  info.configXml = nullptr;
  info.self = nullptr;
  EXPECT_FALSE(BuildStartInfo(info, &body));
}

TEST(PlayerList, OfThreePlayersIs6134BytesWithZerosAfterTheForms) {
  std::vector<PlayerRecord> records = {Record(1, 10, L"a", 3, 0), Record(2, 20, L"b", 3, 1),
                                       Record(3, 30, L"c", 3, 3)};
  CPlayer p1(records[0], nullptr), p2(records[1], nullptr), p3(records[2], nullptr);
  IPlayer* players[] = {&p1, &p2, &p3};
  std::vector<uint8_t> body;
  ASSERT_TRUE(BuildPlayerList(players, 3, &body));
  ASSERT_EQ(6134u, body.size());
  EXPECT_EQ(GameTest::PlayerList(records), body);

  // A null entry, a count of zero and a count above kMaxPlayerListCount are all refused.
  IPlayer* withHole[] = {&p1, nullptr};
  EXPECT_FALSE(BuildPlayerList(withHole, 2, &body));
  EXPECT_FALSE(BuildPlayerList(players, 0, &body));
  EXPECT_FALSE(BuildPlayerList(players, kMaxPlayerListCount + 1, &body));
}

TEST(PlayerForm, CutsALongNameBeforeACharacterThatDoesNotFit) {
  // 10 ASCII bytes and 8 three-byte characters: 34 bytes; 31 would end inside the 8th.
  PlayerRecord r =
      Record(1, 2, L"0123456789\u6E38\u6E38\u6E38\u6E38\u6E38\u6E38\u6E38\u6E38", 0, 0);
  CPlayer player(r, nullptr);
  uint8_t memory[kPlayerFormSize] = {};
  Ombra::Client::Utility::CPacketBuffer writer(memory, sizeof(memory));
  ASSERT_TRUE(SerializePlayer(writer, &player));
  EXPECT_EQ(kPlayerFormSize, writer.GetPosition());
  // The name field starts at byte 29 (4 + 2 + 17 + 2 + 4) of the form.
  const uint8_t* name = memory + 4 + 2 + 17 + 2 + 4;
  EXPECT_EQ(0, std::memcmp(name, "0123456789", 10));
  EXPECT_EQ(0xE6, name[10 + 3 * 6]);  // the 7th character is there whole
  for (int i = 10 + 3 * 7; i < 32; ++i) EXPECT_EQ(0, name[i]) << i;
  // A buffer one byte short of a whole form must fail, and a null player must fail too.
  Ombra::Client::Utility::CPacketBuffer tooSmall(memory, kPlayerFormSize - 1);
  EXPECT_FALSE(SerializePlayer(tooSmall, &player));
  EXPECT_FALSE(SerializePlayer(writer, nullptr));
}

TEST(ChannelName, FollowsTheRoomAndTheLocalUser) {
  // The room values are printed in four digits and the user id in ten (12345 gives 0000012345).
  // The kind 0x8000 comes out as ffff8000, a 16-bit value widened with its sign.
  EXPECT_EQ(L"GL0001000200030000012345", BuildChannelName(1, 2, 3, 12345));
  EXPECT_EQ(L"GL00010002ffff80000000000042", BuildChannelName(1, 2, 0x8000, 42));
  // A user id of -1 yields no name at all.
  EXPECT_EQ(L"", BuildChannelName(1, 2, 3, -1));
}

// Kick values are two big-endian 32-bit numbers: {0,0,0,7} gives 7. Seven or zero bytes are
// refused.
TEST(GameProgramBodies, AreReadInsideTheirBytesOnly) {
  uint32_t first = 0, second = 0;
  const uint8_t kick[] = {0, 0, 0, 7, 0, 0, 0, 9};
  EXPECT_TRUE(ReadKickValues(kick, 8, &first, &second));
  EXPECT_EQ(7u, first);
  EXPECT_EQ(9u, second);
  EXPECT_FALSE(ReadKickValues(kick, 7, &first, &second));
  EXPECT_FALSE(ReadKickValues(kick, 0, &first, &second));

  const uint8_t one = 1, two = 2;
  // The flag is 1 only when the one byte is 1; a byte of 2, or no byte, gives 0.
  EXPECT_EQ(1, ReadLeaveFlag(&one, 1));
  EXPECT_EQ(0, ReadLeaveFlag(&two, 1));
  EXPECT_EQ(0, ReadLeaveFlag(&one, 0));

  std::wstring line;
  // A big-endian 2-byte length counts the text and its terminating zero: 3 covers 'h', 'i' and 0.
  const uint8_t talk[] = {0, 3, 'h', 'i', 0};
  EXPECT_TRUE(ReadTalkLine(talk, sizeof(talk), &line));
  EXPECT_EQ(L"hi", line);
  EXPECT_FALSE(ReadTalkLine(talk, sizeof(talk) - 1, &line));  // terminator missing
  const uint8_t longer[] = {0x7F, 0xFF, 'h'};                 // claims more than is there
  EXPECT_FALSE(ReadTalkLine(longer, sizeof(longer), &line));
  const uint8_t empty[] = {0, 0};
  // A length of 0 is refused.
  EXPECT_FALSE(ReadTalkLine(empty, sizeof(empty), &line));
}

TEST(GameRoomBodies, HaveTheirFixedLayouts) {
  std::vector<uint8_t> body;
  // A big-endian 32-bit value (9) followed by the same length-prefixed text as BuildTextBody;
  // empty or null text is refused.
  ASSERT_TRUE(BuildValueTextBody(9, L"ok", &body));
  EXPECT_EQ((Bytes{0, 0, 0, 9, 0, 3, 'o', 'k', 0}), body);
  EXPECT_FALSE(BuildTextBody(L"", &body));
  EXPECT_FALSE(BuildTextBody(nullptr, &body));
  ASSERT_TRUE(BuildTextBody(L"no", &body));
  EXPECT_EQ((Bytes{0, 3, 'n', 'o', 0}), body);

  // The body is always kEndGameBodySize bytes. It holds a 4-byte value 1, a 2-byte value 2, a
  // length of 4 ('bye' and its zero) and zeros after.
  Bytes end = BuildEndGameBody(1, 2, L"bye");
  ASSERT_EQ(kEndGameBodySize, end.size());
  EXPECT_EQ((Bytes{0, 0, 0, 1, 0, 2, 0, 4, 'b', 'y', 'e', 0, 0}),
            Bytes(end.begin(), end.begin() + 13));
  // Text that cannot fit keeps the two values but gets a length of 0.
  const std::wstring huge(12000, L'x');
  end = BuildEndGameBody(1, 2, huge.c_str());
  EXPECT_EQ((Bytes{0, 0, 0, 1, 0, 2, 0, 0}), Bytes(end.begin(), end.begin() + 8));
}

}  // namespace GameMessagesTestCases
