// The login request body and the decoding of the server's answer, on bytes alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "room/protocol/LoginMessages.h"
#include "tests/room/protocol/FakeUser.h"
#include "tests/support/GuardedMemory.h"

namespace LoginMessagesTestCases {
using namespace Ombra::Client::Lobby::LogicServer::Protocol;
using namespace Ombra::Client::Testing;
using Ombra::Client::Utility::CPacketBuffer;

namespace {

// Collects and writes the request; an empty vector when it could not be built.
std::vector<uint8_t> BuildBody(IUserIdentity& identity, IUserProfile& profile,
                               IUserPropertyStore* store, uint32_t value1, uint32_t value2) {
  // Collecting and writing are separate steps: the request is gathered from the host objects
  // first, and the buffer is then sized from that request, so the writer gets exactly as many
  // bytes as the body is counted to take.
  LoginRequest request;
  if (!CollectLoginRequest(identity, profile, store, value1, value2, request)) return {};
  std::vector<uint8_t> body(LoginRequestBodySize(request));
  CPacketBuffer writer(body.data(), body.size());
  // Requiring zero remaining bytes ties LoginRequestBodySize and WriteLoginRequest together. If
  // the size count and the writer ever disagree, the tests see an empty vector rather than a body
  // with trailing zero bytes.
  if (!WriteLoginRequest(request, writer) || writer.GetRemaining() != 0) return {};
  return body;
}

}  // namespace

// Compares the whole body with the hand-written bytes. It also checks what collection asked of the
// hosts: the property store was queried with type 0x311FFFFF for user 4242, and the identity's
// login value was read exactly once.
TEST(LoginRequest, FullProfileMatchesTheGoldenBytes) {
  GoldenUser user;
  const std::vector<uint8_t> body = BuildBody(user.identity, user.profile, &user.store,
                                              GoldenUser::kLoginValue1, GoldenUser::kLoginValue2);
  EXPECT_EQ(body, GoldenLoginBody());
  EXPECT_EQ(user.store.askedType, 0x311FFFFFu);
  EXPECT_EQ(user.store.askedUser, 4242);
  EXPECT_EQ(user.identity.loginValueReads, 1);
}

// A default FakeProfile and a store without a property give the shortest body. It holds the four
// value bytes, the name with its two-byte length 4 followed by four bytes ending in 0, and a
// section count of zero.
TEST(LoginRequest, BareProfileSendsValueNameAndNoSections) {
  FakeIdentity identity;
  FakeProfile profile;
  FakeStore store;
  store.hasProperty = false;
  const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04,
                                         'A',  'n',  'n',  0x00, 0x00};
  EXPECT_EQ(BuildBody(identity, profile, &store, 0xFFFFFFFF, 0), expected);
}

// With a null store, the property section, which is the last seven bytes of the golden body, is
// dropped. The section-count byte at offset 10 goes from 4 to 3, and every other byte stays the
// same.
TEST(LoginRequest, MissingStoreLogsInWithoutThePropertySection) {
  GoldenUser user;
  std::vector<uint8_t> expected = GoldenLoginBody();
  expected.resize(expected.size() - 7);
  expected[10] = 3;
  EXPECT_EQ(BuildBody(user.identity, user.profile, nullptr, GoldenUser::kLoginValue1,
                      GoldenUser::kLoginValue2),
            expected);
}

// In the golden layout the date sits at body offsets 20 to 23: 4 value bytes, 6 name bytes, the
// section count, the 3-byte section header, 4 bytes of ProfileText1 and 2 bits bytes come before
// it. A withheld date must replace the packed year, month and day with 0xFFFFFFFF.
TEST(LoginRequest, WithheldDateIsSentAsAllOnes) {
  GoldenUser user;
  user.profile.record->DateWithheld = 1;
  const std::vector<uint8_t> body = BuildBody(user.identity, user.profile, &user.store, 1, 1);
  // The size check comes first so that the slice below cannot run past a short or empty body.
  ASSERT_GE(body.size(), 24u);
  EXPECT_EQ(std::vector<uint8_t>(body.begin() + 20, body.begin() + 24),
            std::vector<uint8_t>(4, 0xFF));
}

// ProfileText2 and ProfileText3 are sent joined by a hyphen ("a-b" in the golden body). With both
// empty, the joined text is the hyphen alone, not an empty string.
TEST(LoginRequest, EmptyJoinedTextIsOneHyphen) {
  GoldenUser user;
  user.profile.record->ProfileText2[0] = 0;
  user.profile.record->ProfileText3[0] = 0;
  LoginRequest request;
  ASSERT_TRUE(CollectLoginRequest(user.identity, user.profile, &user.store, 0, 0, request));
  EXPECT_EQ(request.joinedText, L"-");
}

// The test relies on ProfileText1 being 62 characters wide. Filled with 62 non-null characters and
// no terminator, the collected text must stop at the field's end and be exactly 62 characters
// long.
TEST(LoginRequest, UnterminatedHostTextStopsAtTheEndOfItsField) {
  GoldenUser user;
  wmemset(user.profile.record->ProfileText1, L'x', 62);  // no terminator in the field
  LoginRequest request;
  ASSERT_TRUE(CollectLoginRequest(user.identity, user.profile, &user.store, 0, 0, request));
  EXPECT_EQ(request.profileText1, std::wstring(62, L'x'));
}

// Each case spoils one part of an otherwise complete GoldenUser, so a false result can only come
// from that one change.
TEST(LoginRequest, UnusableInputsBuildNoRequest) {
  struct Case {
    const char* name;
    void (*spoil)(GoldenUser&);
  };
  const Case cases[] = {
      {"no profile record", [](GoldenUser& u) { u.profile.hasRecord = false; }},
      {"negative block A length", [](GoldenUser& u) { u.profile.blockALength = -5; }},
      {"block B length without bytes", [](GoldenUser& u) { u.profile.blockBLength = 4; }},
  };
  // A fresh GoldenUser per case keeps one spoiled input from carrying into the next.
  for (const Case& c : cases) {
    GoldenUser user;
    c.spoil(user);
    LoginRequest request;
    EXPECT_FALSE(CollectLoginRequest(user.identity, user.profile, &user.store, 0, 0, request))
        << c.name;
  }
}

// The name's 0x10000 ASCII characters encode to 0x10000 UTF-8 bytes, more than the two-byte length
// word of a packet string can express. Collection still succeeds; only the write must fail.
TEST(LoginRequest, OversizedNameLeavesTheWriterInError) {
  GoldenUser user;
  user.identity.name.assign(0x10000, L'n');  // more UTF-8 bytes than a packet string holds
  LoginRequest request;
  ASSERT_TRUE(CollectLoginRequest(user.identity, user.profile, &user.store, 0, 0, request));
  // The buffer takes whatever size LoginRequestBodySize reports for the oversized request; the
  // test asserts only that WriteLoginRequest returns false.
  std::vector<uint8_t> body(LoginRequestBodySize(request));
  CPacketBuffer writer(body.data(), body.size());
  EXPECT_FALSE(WriteLoginRequest(request, writer));
}

// The first two bytes are the result. Result 0 needs two four-byte values after it, result 1 may
// carry a length-prefixed UTF-8 message, and any other result is kIgnored. A malformed accepted
// body falls back to refused with result 1 and session 0xFFFFFFFF. A malformed message becomes
// empty text while the refusal stands. Bytes past the ten of an accepted answer are ignored.
TEST(LoginAnswer, DecodesEachShapeSafely) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    LoginOutcome outcome;
    uint16_t result;
    uint32_t session;
    uint32_t second;
    const wchar_t* message;
  };
  const LoginOutcome ok = LoginOutcome::kAccepted, no = LoginOutcome::kRefused,
                     wait = LoginOutcome::kIgnored;
  const Case cases[] = {
      {"accepted", {0, 0, 0, 0, 0, 7, 0, 0, 0, 9}, ok, 0, 7, 9, L""},
      {"accepted with trailing bytes", {0, 0, 0, 0, 0, 7, 0, 0, 0, 9, 0xEE}, ok, 0, 7, 9, L""},
      {"empty body", {}, no, 1, 0xFFFFFFFF, 0, L""},
      {"single byte", {0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"accepted without values", {0, 0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"accepted with half a value", {0, 0, 0, 0, 0, 7}, no, 1, 0xFFFFFFFF, 0, L""},
      {"accepted one byte short", {0, 0, 0, 0, 0, 7, 0, 0, 0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"refused with text", {0, 1, 0, 4, 'a', 'b', 'c', 0}, no, 1, 0xFFFFFFFF, 0, L"abc"},
      {"refused with UTF-8 text",
       {0, 1, 0, 4, 0xE4, 0xB8, 0xAD, 0},
       no,
       1,
       0xFFFFFFFF,
       0,
       L"\u4e2d"},
      {"refused without text", {0, 1}, no, 1, 0xFFFFFFFF, 0, L""},
      {"refused with empty text", {0, 1, 0, 0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"refused, half a length word", {0, 1, 0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"refused, length past the end", {0, 1, 0, 9, 'a', 'b', 0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"refused, text not terminated", {0, 1, 0, 4, 'a', 'b', 'c', 'd'}, no, 1, 0xFFFFFFFF, 0, L""},
      {"refused, negative length", {0, 1, 0xFF, 0xFF, 'a', 0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"refused, invalid UTF-8", {0, 1, 0, 3, 0xC3, 0x28, 0}, no, 1, 0xFFFFFFFF, 0, L""},
      {"unknown result", {0, 2}, wait, 2, 0xFFFFFFFF, 0, L""},
      {"unknown result with bytes", {0xFF, 0xFF, 1, 2, 3}, wait, 0xFFFF, 0xFFFFFFFF, 0, L""},
  };
  for (const Case& c : cases) {
    // An empty vector's data() may be null, so the length of 0 is what must keep the decoder from
    // reading.
    const LoginAnswer answer =
        DecodeLoginAnswer(c.body.data(), static_cast<uint32_t>(c.body.size()));
    EXPECT_EQ(answer.outcome, c.outcome) << c.name;
    EXPECT_EQ(answer.result, c.result) << c.name;
    EXPECT_EQ(answer.sessionValue, c.session) << c.name;
    EXPECT_EQ(answer.secondValue, c.second) << c.name;
    EXPECT_EQ(answer.message, c.message) << c.name;
  }
}

// 20000 bodies of random bytes are each placed with guarded.Place before decoding. An accepted
// answer must have come from at least ten bytes, and a message may never have more characters than
// the body has bytes.
TEST(LoginAnswer, ArbitraryBytesAreDecodedWithinTheirRange) {
  Ombra::TestSupport::CGuardedMemory guarded(0);
  ASSERT_TRUE(guarded.IsReady());
  uint32_t seed = 12345;
  for (int round = 0; round < 20000; ++round) {
    // This is a linear congruential step from a fixed seed, so every run tests the same sequence
    // of bodies; (seed >> 16) % 24 gives lengths 0 to 23.
    seed = seed * 1103515245u + 12345u;
    std::vector<uint8_t> body((seed >> 16) % 24);
    for (uint8_t& byte : body) {
      seed = seed * 1103515245u + 12345u;
      // The top byte of the state is used because the low bits of this generator repeat with short
      // periods.
      byte = static_cast<uint8_t>(seed >> 24);
    }
    // Random bytes would rarely start with result 0 or 1. Every third round therefore forces the
    // first two bytes to 0,0 or 0,1, alternating by round parity (rounds 0, 3, 6, 9 give 0, 1, 0,
    // 1), to reach the accepted and refused paths.
    if (body.size() >= 2 && round % 3 == 0)
      body[1] = static_cast<uint8_t>(round % 2);  // results 0 and 1 often
    if (body.size() >= 2 && round % 3 == 0) body[0] = 0;
    const LoginAnswer answer =
        DecodeLoginAnswer(guarded.Place(body), static_cast<uint32_t>(body.size()));
    if (answer.outcome == LoginOutcome::kAccepted) {
      EXPECT_GE(body.size(), 10u);
    }
    // UTF-8 needs at least one byte per decoded UTF-16 unit, even for characters that become
    // surrogate pairs, so any correct decode keeps this bound.
    EXPECT_LE(answer.message.size(), body.size());
  }
}

// A null body with a nonzero length must be refused, not read.
TEST(LoginAnswer, NullBodyIsRefused) {
  EXPECT_EQ(DecodeLoginAnswer(nullptr, 10).outcome, LoginOutcome::kRefused);
}

}  // namespace LoginMessagesTestCases
