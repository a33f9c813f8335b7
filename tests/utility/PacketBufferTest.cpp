/*
 * Tests CPacketBuffer and CPacketReader, which read and write big-endian integers, byte runs and
 * length-prefixed UTF-8 strings over memory they do not own, and keep a sticky ok flag that any
 * failed operation clears. The failure cases check that the cursor does not move and that no read
 * goes past the end, including a randomized run over CGuardedMemory. Compile-time checks show that
 * a reader has no way to write. Debugger output from repeated failures is captured through a
 * vectored exception handler, and EncryptPacketBody is checked against a reference XTEA by
 * deciphering its chained output.
 */
#include "utility/PacketBuffer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/support/GuardedMemory.h"

using Ombra::Client::Utility::CPacketBuffer;
using Ombra::Client::Utility::CPacketReader;
using Ombra::Client::Utility::EncryptPacketBody;
using Ombra::Client::Utility::XteaEncipher;
using Ombra::TestSupport::CGuardedMemory;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PacketBuffer, IntegersAreBigEndian) {
  uint8_t memory[7] = {};
  CPacketBuffer writer(memory, sizeof(memory));
  EXPECT_TRUE(writer.WriteU16(0x1234));
  EXPECT_TRUE(writer.WriteU8(0xAB));
  EXPECT_TRUE(writer.WriteU32(0x01020304));
  // Each value is stored high byte first: 0x1234 becomes 12 34 and 0x01020304 becomes 01 02 03 04.
  EXPECT_EQ(Bytes(memory, memory + 7), (Bytes{0x12, 0x34, 0xAB, 0x01, 0x02, 0x03, 0x04}));
  EXPECT_TRUE(writer.IsOk());

  const uint8_t wire[] = {0x00, 0x00, 0x01, 0x02, 0xFF, 0xFE, 0x7F};
  CPacketReader reader(wire, sizeof(wire));
  uint32_t u32 = 0;
  uint16_t u16 = 0;
  uint8_t u8 = 0;
  EXPECT_TRUE(reader.ReadU32(u32));
  // The bytes 00 00 01 02 read as 0x00000102, which is 258.
  EXPECT_EQ(u32, 258u);
  EXPECT_TRUE(reader.ReadU16(u16));
  EXPECT_EQ(u16, 0xFFFE);
  EXPECT_TRUE(reader.ReadU8(u8));
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(PacketBuffer, WriteWithoutRoomFailsAndLeavesCursorAndBytes) {
  uint8_t memory[3] = {0, 0, 0x5A};
  CPacketBuffer buffer(memory, sizeof(memory));
  EXPECT_TRUE(buffer.WriteU16(0x1111));
  // At offset 2 only one byte is left for a two-byte value, so nothing is written and the cursor
  // stays where it was.
  EXPECT_FALSE(buffer.WriteU16(0x2222));
  EXPECT_EQ(memory[2], 0x5A);
  EXPECT_EQ(buffer.GetCursor(), memory + 2);
  EXPECT_FALSE(buffer.IsOk());
  // The single remaining byte fits, so the write succeeds, but the flag stays cleared from the
  // earlier failure.
  EXPECT_TRUE(buffer.WriteU8(0x33));  // later operations still run; ok stays false
  EXPECT_FALSE(buffer.IsOk());
}

TEST(PacketBuffer, EveryOperationFailsWithoutRoom) {
  uint8_t memory[8] = {};
  uint8_t sink[8] = {};
  uint16_t u16;
  uint32_t u32;
  struct Case {
    const char* name;
    size_t size;
    bool (*operation)(CPacketBuffer&, uint8_t*);
  };
  // Each case either gives the buffer fewer bytes than the operation needs or passes a zero count
  // or null pointer; every one must return failure, clear the flag and leave at most one byte
  // consumed.
  const Case cases[] = {
      {"WriteU8 in 0", 0, [](CPacketBuffer& b, uint8_t*) { return b.WriteU8(1); }},
      {"WriteU32 in 3", 3, [](CPacketBuffer& b, uint8_t*) { return b.WriteU32(1); }},
      {"ReadU16 in 1", 1,
       [](CPacketBuffer& b, uint8_t*) {
         uint16_t v;
         return b.ReadU16(v);
       }},
      {"ReadU32 in 3", 3,
       [](CPacketBuffer& b, uint8_t*) {
         uint32_t v;
         return b.ReadU32(v);
       }},
      {"WriteBytes 5 in 4", 4,
       [](CPacketBuffer& b, uint8_t* s) { return b.WriteBytes(5, s) != 0; }},
      {"ReadBytes 5 in 4", 4, [](CPacketBuffer& b, uint8_t* s) { return b.ReadBytes(5, s) != 0; }},
      {"WriteBytes of 0", 4, [](CPacketBuffer& b, uint8_t* s) { return b.WriteBytes(0, s) != 0; }},
      {"WriteBytes from null", 4,
       [](CPacketBuffer& b, uint8_t*) { return b.WriteBytes(1, nullptr) != 0; }},
      {"ReadBytes into null", 4,
       [](CPacketBuffer& b, uint8_t*) { return b.ReadBytes(1, nullptr) != 0; }},
      // Lengths from the wire near the top of the address space must not wrap the room test.
      {"ReadBytes of SIZE_MAX", 8,
       [](CPacketBuffer& b, uint8_t* s) { return b.ReadBytes(SIZE_MAX, s) != 0; }},
      {"ReadBytes of -cursor", 8,
       [](CPacketBuffer& b, uint8_t* s) {
         b.ReadU8(*s);
         // After one byte is read, cursor + wrap equals SIZE_MAX + 3 - 1, which wraps to 1; a room
         // test written as cursor + length <= end would then pass, so this case shows that the
         // length itself is compared against the room left.
         const size_t wrap = SIZE_MAX - reinterpret_cast<uintptr_t>(b.GetCursor()) + 2;
         return b.ReadBytes(wrap, s) != 0;
       }},
  };
  for (const Case& c : cases) {
    CPacketBuffer buffer(memory, c.size);
    const size_t before = buffer.GetPosition();
    EXPECT_FALSE(c.operation(buffer, sink)) << c.name;
    EXPECT_FALSE(buffer.IsOk()) << c.name;
    // At most one byte may be consumed, because the -cursor case reads one byte before its failing
    // read.
    EXPECT_LE(buffer.GetPosition() - before, 1u) << c.name;
  }
  // A default-constructed buffer has no memory, so every read and write fails and the cursor is
  // null.
  CPacketBuffer empty;
  EXPECT_FALSE(empty.ReadU16(u16));
  EXPECT_FALSE(empty.WriteU32(0));
  EXPECT_FALSE(empty.ReadU32(u32));
  EXPECT_EQ(empty.GetCursor(), nullptr);
}

TEST(PacketBuffer, BytesRoundTrip) {
  uint8_t memory[6] = {};
  CPacketBuffer writer(memory, sizeof(memory));
  const uint8_t data[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(writer.WriteBytes(6, data), 6u);
  // A cursor one past the last byte is valid and means nothing remains.
  EXPECT_EQ(writer.GetCursor(), memory + 6);  // the end itself is a cursor
  CPacketBuffer reader(memory, sizeof(memory));
  uint8_t out[6] = {};
  EXPECT_EQ(reader.ReadBytes(6, out), 6u);
  EXPECT_EQ(Bytes(out, out + 6), Bytes(data, data + 6));
  EXPECT_TRUE(reader.IsOk());
}

TEST(PacketBuffer, SkipMovesOnOrFailsWithCursorUnmoved) {
  const uint8_t wire[] = {1, 2, 3, 4, 5};
  CPacketReader reader(wire, sizeof(wire));
  EXPECT_TRUE(reader.Skip(0));
  EXPECT_TRUE(reader.Skip(2));
  EXPECT_EQ(reader.GetCursor(), wire + 2);
  EXPECT_TRUE(reader.IsOk());
  // From position 2 only 3 bytes remain, so Skip(4) fails without moving; Skip(3) then succeeds
  // even though the flag is already cleared.
  EXPECT_FALSE(reader.Skip(4));
  EXPECT_EQ(reader.GetCursor(), wire + 2);
  EXPECT_FALSE(reader.IsOk());
  EXPECT_TRUE(reader.Skip(3));
  EXPECT_EQ(reader.GetRemaining(), 0u);
}

// Decoders take a CPacketReader&: it has no writer, none is reached through a base, and
// its cursor is const, so a write in a decoder does not compile.
template <class T, class = void>
struct OffersWrites : std::false_type {};
// This specialization is chosen only when calling WriteU8(0) on a T compiles, so value is true
// exactly for types that offer writes.
template <class T>
struct OffersWrites<T, std::void_t<decltype(std::declval<T&>().WriteU8(0))>> : std::true_type {};
static_assert(OffersWrites<CPacketBuffer>::value, "the buffer writes");
static_assert(!OffersWrites<CPacketReader>::value, "a reader offers no writer");
// A reader pointer that does not convert to a buffer pointer means CPacketBuffer is not a public
// base of CPacketReader.
static_assert(!std::is_convertible<CPacketReader*, CPacketBuffer*>::value, "a reader is no buffer");
static_assert(
    std::is_same<decltype(std::declval<CPacketReader&>().GetCursor()), const uint8_t*>::value,
    "a reader's cursor is read-only");

TEST(PacketBuffer, WriteStringWritesLengthTextAndTerminator) {
  struct Case {
    const wchar_t* text;
    int result;
    Bytes bytes;
  };
  // A field is a two-byte big-endian length counting the terminator, then the UTF-8 bytes and a
  // zero; the result counts the text bytes alone. For example, U+00E9 is C3 A9 in UTF-8, so its
  // length is 3 and the result is 2, while an empty or null text writes only a zero length, with
  // no terminator.
  const Case cases[] = {
      {L"abc", 3, {0x00, 0x04, 0x61, 0x62, 0x63, 0x00}},
      {L"", 0, {0x00, 0x00}},
      {nullptr, 0, {0x00, 0x00}},
      {L"\u00E9", 2, {0x00, 0x03, 0xC3, 0xA9, 0x00}},
  };
  for (const Case& c : cases) {
    uint8_t memory[16] = {};
    CPacketBuffer buffer(memory, sizeof(memory));
    EXPECT_EQ(buffer.WriteString(c.text), c.result);
    EXPECT_EQ(Bytes(memory, memory + buffer.GetPosition()), c.bytes);
    EXPECT_EQ(CPacketBuffer::StringFieldSize(c.text), static_cast<int>(c.bytes.size()));
    EXPECT_TRUE(buffer.IsOk());
  }
}

TEST(PacketBuffer, WriteStringWithoutRoomForTextKeepsLengthOnly) {
  uint8_t memory[5] = {0, 0, 0x5A, 0x5A, 0x5A};
  CPacketBuffer buffer(memory, sizeof(memory));
  // The length 00 04 fits, but text and terminator need 4 bytes where only 3 remain, so only the
  // length stays written, the rest of memory is left untouched, 0 is returned and the flag is
  // cleared.
  EXPECT_EQ(buffer.WriteString(L"abc"), 0);
  EXPECT_FALSE(buffer.IsOk());
  EXPECT_EQ(buffer.GetPosition(), 2u);
  EXPECT_EQ(Bytes(memory, memory + 5), (Bytes{0x00, 0x04, 0x5A, 0x5A, 0x5A}));
}

TEST(PacketBuffer, ReadStringRefusesBadFieldsCleanly) {
  struct Case {
    const char* name;
    Bytes wire;
    const wchar_t* text;  // null: no text
    bool ok;
    size_t position;
  };
  // Length 0 means no text; a length with the top bit set (0xFFFF, 0x8000) is also no text but
  // keeps the flag set; a bad body (no terminator, longer than the buffer, invalid UTF-8) gives
  // null, clears the flag and leaves the cursor just after the length; an early zero ends the
  // text, but all declared bytes are still consumed.
  const Case cases[] = {
      {"empty text", {0x00, 0x01, 0x00}, L"", true, 3},
      {"no text", {0x00, 0x00}, nullptr, true, 2},
      {"abc", {0x00, 0x04, 0x61, 0x62, 0x63, 0x00}, L"abc", true, 6},
      {"missing terminator", {0x00, 0x04, 0x61, 0x62, 0x63, 0x41}, nullptr, false, 2},
      {"negative length", {0xFF, 0xFF}, nullptr, true, 2},
      {"0x8000", {0x80, 0x00, 0x61}, nullptr, true, 2},
      {"longer than buffer", {0x00, 0x09, 0x61, 0x00}, nullptr, false, 2},
      {"invalid UTF-8", {0x00, 0x03, 0xC3, 0x28, 0x00}, nullptr, false, 2},
      {"half a length", {0x00}, nullptr, false, 0},
      {"early terminator", {0x00, 0x04, 0x61, 0x00, 0x63, 0x00}, L"a", true, 6},
  };
  for (const Case& c : cases) {
    Bytes wire = c.wire;
    CPacketBuffer buffer(wire.data(), wire.size());
    const wchar_t* text = buffer.ReadString();
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr) << c.name;
    } else {
      ASSERT_NE(text, nullptr) << c.name;
      EXPECT_STREQ(text, c.text) << c.name;
    }
    EXPECT_EQ(buffer.IsOk(), c.ok) << c.name;
    EXPECT_EQ(buffer.GetPosition(), c.position) << c.name;
  }
}

// Each returned string stays valid after later reads until FreeOwnedStrings is called.
TEST(PacketBuffer, StringsStayOwnedUntilFreed) {
  Bytes wire = {0x00, 0x02, 0x61, 0x00, 0x00, 0x02, 0x62, 0x00};
  CPacketBuffer buffer(wire.data(), wire.size());
  const wchar_t* first = buffer.ReadString();
  const wchar_t* second = buffer.ReadString();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first, L"a");  // still valid after the second read
  EXPECT_STREQ(second, L"b");
  buffer.FreeOwnedStrings();
}

TEST(PacketBuffer, StringOfMaxLengthRoundTrips) {
  // The 0x7FFE characters plus the terminator make a length of 0x7FFF; with the two length bytes
  // the field takes 0x8001 bytes, exactly filling memory.
  const std::wstring text(0x7FFE, L'x');  // length field 0x7FFF, the longest readable
  Bytes memory(0x8001);
  CPacketBuffer writer(memory.data(), memory.size());
  EXPECT_EQ(writer.WriteString(text.c_str()), 0x7FFE);
  EXPECT_EQ(writer.GetRemaining(), 0u);
  CPacketBuffer reader(memory.data(), memory.size());
  const wchar_t* back = reader.ReadString();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::wstring(back), text);
}

TEST(PacketBuffer, LongStringsAreWrittenButReadAsNoText) {
  struct Case {
    size_t length;
    bool written;
  };
  // Writing 0x7FFF characters gives length 0x8000 and writing 0xFFFE characters gives 0xFFFF, so
  // both are written but read back as no text; 0xFFFF characters would need 0x10000, which does
  // not fit in two bytes, so nothing is written. Memory of 0x10010 bytes makes the length, not the
  // room, the cause of that failure.
  const Case cases[] = {{0x7FFF, true}, {0xFFFE, true}, {0xFFFF, false}};
  for (const Case& c : cases) {
    const std::wstring text(c.length, L'y');
    Bytes memory(0x10010);
    CPacketBuffer writer(memory.data(), memory.size());
    EXPECT_EQ(writer.WriteString(text.c_str()), c.written ? static_cast<int>(c.length) : 0);
    EXPECT_EQ(writer.IsOk(), c.written) << c.length;
    if (!c.written) {
      EXPECT_EQ(writer.GetPosition(), 0u);
      continue;
    }
    CPacketBuffer reader(memory.data(), memory.size());
    EXPECT_EQ(reader.ReadString(), nullptr);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(reader.GetCursor(), memory.data() + 2);  // at the text's first byte
  }
}

TEST(PacketBuffer, ReadStringToStoresFittingTextsOnly) {
  struct Case {
    const char* name;
    Bytes wire;
    int result;
    const wchar_t* stored;
    bool ok;
  };
  // The result is the number of field bytes consumed. The abcd text needs five characters with its
  // terminator but only four are given, so the destination is emptied while all 7 bytes are still
  // consumed; no-text and negative fields leave the destination unchanged; failures return 0; the
  // invalid UTF-8 case leaves the destination unchecked.
  const Case cases[] = {
      {"abc fits", {0x00, 0x04, 'a', 'b', 'c', 0x00}, 6, L"abc", true},
      {"abcd does not fit", {0x00, 0x05, 'a', 'b', 'c', 'd', 0x00}, 7, L"", true},
      {"empty", {0x00, 0x01, 0x00}, 3, L"", true},
      {"no text", {0x00, 0x00}, 2, L"unchanged", true},
      {"negative", {0xFF, 0xF0}, 2, L"unchanged", true},
      {"truncated", {0x00, 0x04, 'a'}, 0, L"unchanged", false},
      {"no terminator", {0x00, 0x02, 'a', 'b'}, 0, L"unchanged", false},
      {"invalid UTF-8", {0x00, 0x02, 0xFF, 0x00}, 0, nullptr, false},
      {"no length", {0x00}, 0, L"unchanged", false},
  };
  for (const Case& c : cases) {
    Bytes wire = c.wire;
    CPacketBuffer buffer(wire.data(), wire.size());
    wchar_t destination[16] = L"unchanged";
    wchar_t* target = destination;
    // abc/abcd are read into four characters; the rest into the whole array.
    const int size = (c.result == 6 || c.result == 7) ? 4 : 16;
    EXPECT_EQ(buffer.ReadStringTo(target, size), c.result) << c.name;
    if (c.stored != nullptr) {
      EXPECT_STREQ(destination, c.stored) << c.name;
    }
    EXPECT_EQ(buffer.IsOk(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(buffer.GetPosition(), static_cast<size_t>(c.result)) << c.name;
    }
  }
}

TEST(PacketBuffer, ArbitraryBytesNeverReadPastTheBuffer) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    // A fixed-seed linear congruential step makes every run see the same bytes, and each byte is
    // taken from bits 16 to 23 of the state.
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (size_t size = 0; size <= 24; ++size) {
    CGuardedMemory memory(size);
    for (int round = 0; round < 200; ++round) {
      for (size_t i = 0; i < size; ++i) memory.Data()[i] = next();
      // Bias length fields towards small values so that strings are also read whole.
      if (size >= 2 && round % 2 == 0) memory.Data()[0] = 0;
      CPacketBuffer reader(memory.Data(), size);
      wchar_t text[8];
      uint8_t bytes[32];
      // Up to eight random operations are run per round, stopping early once nothing remains;
      // after each one the position must not have passed the buffer's size.
      for (int step = 0; step < 8 && reader.GetRemaining() > 0; ++step) {
        uint16_t u16;
        uint32_t u32;
        switch (next() % 5) {
          case 0:
            reader.ReadString();
            break;
          case 1:
            reader.ReadStringTo(text, 8);
            break;
          case 2:
            reader.ReadU16(u16);
            break;
          case 3:
            reader.ReadU32(u32);
            break;
          case 4:
            reader.ReadBytes(next() % 32, bytes);
            break;
        }
        ASSERT_LE(reader.GetPosition(), size);
      }
    }
  }
}

// ---- Debugger output: OutputDebugString raises DBG_PRINTEXCEPTION_C, seen first here. ----

std::string g_debugOutput;

// Registered first in the chain, this handler sees the exception that OutputDebugStringA raises
// and appends the text that the second parameter points to. Returning CONTINUE_SEARCH lets the
// normal handling go on, so the output call returns as usual.
LONG CALLBACK CaptureDebugOutput(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
    g_debugOutput += reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(PacketBuffer, OnlySecondAndLaterFailuresAreTraced) {
  PVOID handler = AddVectoredExceptionHandler(1, CaptureDebugOutput);
  ASSERT_NE(handler, nullptr);
  // The probe shows whether the output reaches the handler at all; if it does not, the test skips,
  // but only after the handler has been removed.
  OutputDebugStringA("probe");
  const bool captured = g_debugOutput == "probe";
  g_debugOutput.clear();

  CPacketBuffer buffer;
  buffer.SetError();
  const std::string afterFirst = g_debugOutput;
  buffer.SetError();
  const std::string afterSecond = g_debugOutput;
  RemoveVectoredExceptionHandler(handler);
  if (!captured) GTEST_SKIP() << "debugger output cannot be observed here";
  EXPECT_EQ(afterFirst, "");
  // The first SetError writes nothing and the second writes the text 2.
  EXPECT_EQ(afterSecond, "2");
}

// ---- Body cipher, checked against an XTEA written here from the published description. ----

void ReferenceXteaEncipher(uint32_t v[2], const uint32_t k[4]) {
  // Runs 32 cycles; each cycle updates y with the key word chosen by the low two bits of sum, adds
  // delta, then updates z with the key word chosen by bits 11 and 12 of sum.
  uint32_t y = v[0], z = v[1], sum = 0;
  for (int n = 32; n-- > 0;) {
    y += ((z << 4 ^ z >> 5) + z) ^ (sum + k[sum & 3]);
    sum += 0x9E3779B9;
    z += ((y << 4 ^ y >> 5) + y) ^ (sum + k[sum >> 11 & 3]);
  }
  v[0] = y;
  v[1] = z;
}

void ReferenceXteaDecipher(uint32_t v[2], const uint32_t k[4]) {
  // Starts from the value sum holds after 32 cycles and undoes each cycle's steps in reverse
  // order.
  uint32_t y = v[0], z = v[1], sum = 0xC6EF3720;  // delta * 32
  for (int n = 32; n-- > 0;) {
    z -= ((y << 4 ^ y >> 5) + y) ^ (sum + k[sum >> 11 & 3]);
    sum -= 0x9E3779B9;
    y -= ((z << 4 ^ z >> 5) + z) ^ (sum + k[sum & 3]);
  }
  v[0] = y;
  v[1] = z;
}

uint32_t Le32(const uint8_t* p) {
  // p[3] is widened before the shift because the byte is otherwise promoted to int, and shifting a
  // value of 0x80 or more left by 24 would overflow int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

TEST(PacketCipher, XteaMatchesPublishedVector) {
  // All-zero key and block: the widely published XTEA vector DEE9D4D8 F7131ED9.
  const uint32_t zeroKey[4] = {0, 0, 0, 0};
  uint32_t block[2] = {0, 0};
  XteaEncipher(block, zeroKey);
  EXPECT_EQ(block[0], 0xDEE9D4D8u);
  EXPECT_EQ(block[1], 0xF7131ED9u);

  const uint32_t key[4] = {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};
  for (uint32_t seed = 1; seed < 50; ++seed) {
    // Checks 49 varied blocks under a non-trivial key against the reference implementation.
    uint32_t ours[2] = {seed * 0x01234567u, ~seed * 0x89ABCDEFu};
    uint32_t theirs[2] = {ours[0], ours[1]};
    XteaEncipher(ours, key);
    ReferenceXteaEncipher(theirs, key);
    EXPECT_EQ(ours[0], theirs[0]);
    EXPECT_EQ(ours[1], theirs[1]);
  }
}

TEST(PacketCipher, BodyDecipheresToFramedPlainText) {
  const uint8_t keyBytes[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  uint32_t key[4];
  // The key words are assembled little-endian, matching what the reinterpret_cast of keyBytes
  // below gives on the little-endian machines that Windows runs on.
  for (int i = 0; i < 4; ++i) key[i] = Le32(keyBytes + 4 * i);  // little-endian from memory

  struct Case {
    size_t length;
    size_t total;
    size_t pad;
  };
  // The plain frame is one header byte whose low three bits hold the pad count, then the pad
  // bytes, the body and seven zero bytes, making 1 + pad + length + 7 a multiple of 8; for
  // example, length 9 gives 1 + 7 + 9 + 7 = 24 and length 100 gives 1 + 4 + 100 + 7 = 112.
  const Case cases[] = {{1, 16, 7}, {8, 16, 0}, {9, 24, 7}, {15, 24, 1}, {100, 112, 4}};
  for (const Case& c : cases) {
    Bytes body(c.length);
    for (size_t i = 0; i < c.length; ++i) body[i] = static_cast<uint8_t>(i * 7 + 1);
    // The 16 spare bytes start as 0xCC, so the check after deciphering shows that everything past
    // the returned total is zeroed.
    Bytes output(c.length + 16, 0xCC);
    ASSERT_EQ(EncryptPacketBody(output.data(), body.data(), c.length, output.size(),
                                reinterpret_cast<const uint32_t*>(keyBytes)),
              c.total);
    // Undo the chaining Ci = E(Pi ^ Ci-1) ^ Pi-1 block by block.
    Bytes plain(c.total);
    // Both the previous plain block and the previous cipher block start at zero for the first
    // block.
    uint32_t prevPlain[2] = {0, 0}, prevCipher[2] = {0, 0};
    for (size_t at = 0; at < c.total; at += 8) {
      const uint32_t cipher[2] = {Le32(&output[at]), Le32(&output[at + 4])};
      uint32_t v[2] = {cipher[0] ^ prevPlain[0], cipher[1] ^ prevPlain[1]};
      ReferenceXteaDecipher(v, key);
      v[0] ^= prevCipher[0];
      v[1] ^= prevCipher[1];
      for (int i = 0; i < 4; ++i) {
        plain[at + i] = static_cast<uint8_t>(v[0] >> (8 * i));
        plain[at + 4 + i] = static_cast<uint8_t>(v[1] >> (8 * i));
      }
      prevPlain[0] = v[0];
      prevPlain[1] = v[1];
      prevCipher[0] = cipher[0];
      prevCipher[1] = cipher[1];
    }
    EXPECT_EQ(plain[0] & 7, static_cast<int>(c.pad)) << c.length;
    // The body starts right after the header and pad bytes, at offset 1 + pad.
    EXPECT_EQ(Bytes(plain.begin() + 1 + c.pad, plain.begin() + 1 + c.pad + c.length), body);
    EXPECT_EQ(Bytes(plain.end() - 7, plain.end()), Bytes(7, 0)) << c.length;
    for (size_t i = c.total; i < output.size(); ++i) EXPECT_EQ(output[i], 0) << i;
  }
}

TEST(PacketCipher, RefusesMissingInputOrRoom) {
  const uint32_t key[4] = {1, 2, 3, 4};
  uint8_t body[9] = {};
  uint8_t output[64] = {};
  // Nine bytes of body need 1 + 7 + 9 + 7 = 24 bytes of output, so room for 23 is refused with 0
  // and room for exactly 24 succeeds.
  EXPECT_EQ(EncryptPacketBody(output, body, 9, 23, key), 0u);  // needs 24
  EXPECT_EQ(EncryptPacketBody(output, body, 9, 24, key), 24u);
  EXPECT_EQ(EncryptPacketBody(output, body, 0, 64, key), 0u);
  EXPECT_EQ(EncryptPacketBody(output, nullptr, 9, 64, key), 0u);
  EXPECT_EQ(EncryptPacketBody(nullptr, body, 9, 64, key), 0u);
  EXPECT_EQ(EncryptPacketBody(output, body, 9, 64, nullptr), 0u);
  // A length near SIZE_MAX would overflow once the framing is added, and the expected result is 0
  // rather than a wrapped small total.
  EXPECT_EQ(EncryptPacketBody(output, body, SIZE_MAX - 3, SIZE_MAX, key), 0u);
}

}  // namespace
