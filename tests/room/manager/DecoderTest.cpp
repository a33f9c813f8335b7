// The decoders of the logic server's enter answer and direct message, and the builder of the
// player-information update, on bytes alone.
#include "tests/room/manager/RoomTestHost.h"

#include <gtest/gtest.h>

#include <random>

#include "room/logicserver/DirectMessageProtocol.h"
#include "room/logicserver/UpdatePlayerInfoProtocol.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/HostileXml.h"
#include "room/processors/EnterLeaveRoomProtocol.h"
#include "room/model/RoomConfig.h"

namespace Ombra {
namespace Client {
namespace Testing {
namespace {

using namespace Lobby::LogicServer::Protocol;
using Bytes = std::vector<uint8_t>;

// The room the decoder is told to expect; answers naming any other room are dropped.
constexpr uint32_t kRoomId = 42;

// Passes the room to check against, so the tests below only build bodies.
EnterAnswer Decode(const Bytes& body, uint32_t roomId = kRoomId) {
  return DecodeEnterAnswer(body.data(), static_cast<uint32_t>(body.size()), roomId);
}

TEST(EnterAnswer, AcceptedAnswerGivesTablesSelfAndNoBlocksWithoutFlag) {
  const EnterAnswer answer = Decode(EnterAccepted(kRoomId, 1, 20, SelfPlayer(77)));
  ASSERT_EQ(EnterAnswerKind::kAccepted, answer.kind);
  EXPECT_EQ(1, answer.firstTableNo);
  EXPECT_EQ(20, answer.lastTableNo);
  EXPECT_EQ(kUserId, answer.self.UserId);
  EXPECT_EQ(77, answer.self.SessionId);
  EXPECT_EQ(0u, answer.flags);
  // Without flag bit 0 the body has no blocks and both stay all zero.
  EXPECT_EQ(Bytes(16, 0), Bytes(answer.block1, answer.block1 + 16));
  EXPECT_EQ(Bytes(16, 0), Bytes(answer.block2, answer.block2 + 16));
}

// EnterAccepted with flag 1 appends two 16-byte blocks; the first and last byte of each show that
// block1 is read first and that each block holds exactly 16 bytes.
TEST(EnterAnswer, FlagBitZeroBringsBothBlocks) {
  const EnterAnswer answer = Decode(EnterAccepted(kRoomId, 1, 2, SelfPlayer(77), 1));
  ASSERT_EQ(EnterAnswerKind::kAccepted, answer.kind);
  EXPECT_EQ(1, answer.block1[0]);
  EXPECT_EQ(16, answer.block1[15]);
  EXPECT_EQ(17, answer.block2[0]);
  EXPECT_EQ(32, answer.block2[15]);
}

// Three bytes of 9 follow a skip count of 3 and come before the four-byte flags; had the decoder
// skipped fewer, a 9 would land in flags and make them nonzero.
TEST(EnterAnswer, SkippedBytesAreSkipped) {
  CWire wire;
  wire.U16(0)
      .U8(0)
      .U32(kRoomId)
      .U32(1)
      .U32(2)
      .Append(SelfPlayer(77).Encode())
      .U16(3)
      .U8(9)
      .U8(9)
      .U8(9)
      .U32(0);
  const EnterAnswer answer = Decode(wire.bytes);
  EXPECT_EQ(EnterAnswerKind::kAccepted, answer.kind);
  EXPECT_EQ(0u, answer.flags);
}

TEST(EnterAnswer, RefusalCarriesResultAndUtf8Text) {
  // The text is UTF-8 and must come back byte for byte, with no conversion.
  const EnterAnswer answer = Decode(EnterRefused(kRoomId, 5, "\xE6\xBB\xA1 full"));
  ASSERT_EQ(EnterAnswerKind::kRefused, answer.kind);
  EXPECT_EQ(5, answer.result);
  EXPECT_EQ("\xE6\xBB\xA1 full", answer.text);
}

TEST(EnterAnswer, RefusalWithoutTextGivesEmptyText) {
  // The body stops right after the room id, so no text can be read at all.
  const EnterAnswer answer = Decode(CWire().U16(3).U8(0).U32(kRoomId).bytes);
  ASSERT_EQ(EnterAnswerKind::kRefused, answer.kind);
  EXPECT_EQ("", answer.text);
}

TEST(EnterAnswer, IsDroppedWhenItCannotBeTrusted) {
  // The skip count of 0x7000, that is 28672 bytes, lies far beyond the few bytes left in the body.
  CWire skipBeyondBody;
  skipBeyondBody.U16(0)
      .U8(0)
      .U32(kRoomId)
      .U32(1)
      .U32(2)
      .Append(SelfPlayer(77).Encode())
      .U16(0x7000)
      .U32(0);
  const struct {
    const char* what;
    Bytes body;
  } cases[] = {
      {"another room, accepted", EnterAccepted(kRoomId + 1, 1, 2, SelfPlayer(77))},
      {"no room id", CWire().U16(0).U8(0).U16(0).bytes},
      {"empty body", Bytes()},
      {"record with length 0", CWire().U16(0).U8(0).U32(kRoomId).U32(1).U32(2).U16(0).bytes},
      {"record longer than the body",
       CWire().U16(0).U8(0).U32(kRoomId).U32(1).U32(2).U16(500).U32(1).bytes},
      {"skip count beyond the body", skipBeyondBody.bytes},
  };
  // Each case prints its label when it fails, so the failing body can be told apart.
  for (const auto& c : cases) EXPECT_EQ(EnterAnswerKind::kDropped, Decode(c.body).kind) << c.what;
}

TEST(DirectMessage, FullBodyIsReadFieldByField) {
  // The fields come in order: type, value, first text, then second text, which is given as UTF-8
  // and read into wide characters.
  const Bytes body = DirectMessageBody(3, 0x01020304, "head", "\xC3\xA9t\xC3\xA9");
  const DirectMessage message =
      DecodeDirectMessage(body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_EQ(3, message.type);
  EXPECT_EQ(0x01020304u, message.value);
  EXPECT_TRUE(message.hasText1);
  EXPECT_EQ(L"head", message.text1);
  EXPECT_EQ(L"\u00E9t\u00E9", message.text2);
}

TEST(DirectMessage, BodyOfOnlyTheTypeGivesDefaults) {
  const Bytes body = CWire().U16(7).bytes;
  const DirectMessage message =
      DecodeDirectMessage(body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_EQ(7, message.type);
  // A missing value defaults to all ones rather than zero.
  EXPECT_EQ(0xFFFFFFFFu, message.value);
  EXPECT_FALSE(message.hasText1);
  EXPECT_EQ(L"", message.text2);
}

TEST(DirectMessage, TextLongerThanTheBodyIsNotRead) {
  // The first text claims 0x4000 bytes with only one present, so neither text is read and the
  // first is reported as missing.
  const Bytes body = CWire().U16(1).U32(5).U16(0x4000).U8('a').bytes;
  const DirectMessage message =
      DecodeDirectMessage(body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_EQ(1, message.type);
  EXPECT_FALSE(message.hasText1);
  EXPECT_EQ(L"", message.text2);
}

TEST(Decoders, RefuseArbitraryBytesCleanly) {
  // A fixed seed makes every run try the same bodies, so a failure repeats.
  std::mt19937 random(1234);
  const Bytes seeds[] = {EnterAccepted(kRoomId, 1, 9, SelfPlayer(5), 1),
                         EnterRefused(kRoomId, 2, "x"), DirectMessageBody(2, 1, "a", "b")};
  // Each body ends at a page that may not be touched: a read past it faults.
  TestSupport::CGuardedMemory guard(0);
  for (int round = 0; round < 3000; ++round) {
    Bytes body = seeds[round % 3];
    // A length from 0 up to the whole seed, since random() % (size + 1) includes size itself.
    body.resize(random() % (body.size() + 1));
    // Zero to three bytes are flipped, each by a random mask.
    for (int flips = random() % 4; flips > 0 && !body.empty(); --flips)
      body[random() % body.size()] ^= static_cast<uint8_t>(random());
    const uint8_t* bytes = guard.Place(body.data(), body.size());
    const uint32_t length = static_cast<uint32_t>(body.size());
    const EnterAnswer answer = DecodeEnterAnswer(bytes, length, kRoomId);
    EXPECT_LE(answer.text.size(), body.size());
    // A body of under 4 bytes cannot hold the room id, so it must be dropped.
    if (length < 4) {
      EXPECT_EQ(EnterAnswerKind::kDropped, answer.kind) << "no room id";
    }
    const DirectMessage message = DecodeDirectMessage(bytes, length);
    // Texts come from the body only, and a missing first text is reported as missing.
    EXPECT_LE(message.text1.size() + message.text2.size(), body.size());
    if (!message.hasText1) {
      EXPECT_TRUE(message.text1.empty());
    }
    if (length < 2) {
      // The type is two bytes, so a shorter body leaves it at 0.
      EXPECT_EQ(0, message.type);
    }
  }
}

// The room configuration the server hands over goes through the one XML loader too.
TEST(RoomConfig, DeepNestingAnAttributeFloodAndACutCharacterAreRefusedCleanly) {
  using Lobby::Room::Refactoring::ParseRoomConfig;
  using Lobby::Room::Refactoring::RoomConfig;
  RoomConfig config;
  // A first parse that succeeds sets SeatCount to 6; the checks after the failures look for that
  // value.
  ASSERT_TRUE(ParseRoomConfig("<Room PerTableSeatCount=\"6\"/>", &config));
  EXPECT_EQ(6, config.SeatCount);
  std::string deep;
  // 60000 nested opening tags and not one closing tag.
  for (int i = 0; i < 60000; ++i) deep += "<Room>";
  EXPECT_FALSE(ParseRoomConfig(deep.c_str(), &config));
  const std::string wide = "<Room PerTableSeatCount=\"9\"" +
                           TestSupport::ManyAttributes(TestSupport::kAttributeFlood) + "/>";
  EXPECT_FALSE(ParseRoomConfig(wide.c_str(), &config));
  // The body ends in the middle of a three-byte UTF-8 character, inside an unclosed attribute.
  EXPECT_FALSE(ParseRoomConfig("<Room GroupID=\"\xE2\x82", &config));
  // Failed parses leave the config as the last success set it, even the wide one whose value was
  // 9.
  EXPECT_EQ(6, config.SeatCount);
}

// Player-information update bodies.
class PlayerInfoBody : public ::testing::Test {
 protected:
  // The store is optional; a refused build fails the test through EXPECT_TRUE but still returns
  // whatever body was written.
  Bytes Build(uint8_t part, bool withStore = true) {
    Bytes body;
    EXPECT_TRUE(BuildPlayerInfoBody(user.profile, withStore ? &user.store : nullptr, part, body));
    return body;
  }
  HostUser user;
};

// Part 9 is unknown, so the body is only a section count of 0.
TEST_F(PlayerInfoBody, UnknownPartSendsOnlyACountOfZero) { EXPECT_EQ(Bytes{0}, Build(9)); }

TEST_F(PlayerInfoBody, EmptyBlockASendsTagAndZeroLength) {
  // Count 1, tag 1, then a four-byte length of zero.
  EXPECT_EQ((Bytes{1, 1, 0, 0, 0, 0}), Build(1));
}

TEST_F(PlayerInfoBody, BlockBCarriesItsBytes) {
  user.profile.blockB = {0xAA, 0xBB};
  // The four-byte length is 2, followed by the two bytes themselves.
  EXPECT_EQ((Bytes{1, 2, 0, 0, 0, 2, 0xAA, 0xBB}), Build(2));
}

TEST_F(PlayerInfoBody, UnusableBlockIsRefused) {
  Bytes body;
  // A negative length is refused.
  user.profile.blockALength = -4;
  EXPECT_FALSE(BuildPlayerInfoBody(user.profile, nullptr, 1, body));
  user.profile.blockALength = 4;  // no bytes behind it
  EXPECT_FALSE(BuildPlayerInfoBody(user.profile, nullptr, 1, body));
}

TEST_F(PlayerInfoBody, ProfileSectionSendsTheDateEvenWhenWithheld) {
  ProfileRecord& record = *user.profile.record;
  // Withholding the date does not keep it out of the body.
  record.DateWithheld = 1;
  // The date goes out as one number, year*10000 + month*100 + day: 1990, 6 and 15 give 19900615.
  record.DateYear = 1990;
  record.DateMonth = 6;
  record.DateDay = 15;
  record.ProfileBits = 0x0102;
  const Bytes body = Build(0);
  // count, tag, rest length (five empty strings and the hyphen: 2*5 + 4, plus 7), text1, bits, date
  const Bytes head = CWire().U8(1).U8(0).U16(21).U16(0).U16(0x0102).U32(19900615).U8(0x7E).bytes;
  ASSERT_GE(body.size(), head.size());
  EXPECT_EQ(head, Bytes(body.begin(), body.begin() + head.size()));
  // The head is 13 bytes and 12 follow, 25 in all; the rest length of 21 is everything after
  // count, tag and the length itself, 25 - 4.
  EXPECT_EQ(head.size() + 2 + 2 + 4 + 2 + 2, body.size());
}

TEST_F(PlayerInfoBody, PropertyPartIsSentOnlyWithAProperty) {
  // Without a store, or with a store that has no property, only the count of zero is sent.
  EXPECT_EQ(Bytes{0}, Build(3, false));
  EXPECT_EQ(Bytes{0}, Build(3));
  user.store.hasProperty = true;
  user.store.property.Value = 0x0A0B0C0D;
  // Unlike block B, this length takes two bytes, and the value goes most significant byte first.
  EXPECT_EQ((Bytes{1, 3, 0, 4, 0x0A, 0x0B, 0x0C, 0x0D}), Build(3));
}

TEST_F(PlayerInfoBody, ProfileWithoutRecordIsRefused) {
  Bytes body;
  user.profile.hasRecord = false;
  // The missing record is refused even for part 9, which otherwise sends just a count of zero.
  EXPECT_FALSE(BuildPlayerInfoBody(user.profile, nullptr, 9, body));
}

}  // namespace
}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
