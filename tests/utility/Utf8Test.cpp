/*
 * Tests the wide/UTF-8 conversion helpers on fixed cases. A string is either written whole with
 * its terminator or left empty, and null comes back for a bad sequence, a null pointer or a size
 * below 1. Each case first fills its buffer with a guard character, then checks that nothing at or
 * past the given size changed. A long text makes a round trip sized by Utf8Length.
 */
#include "utility/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

using Ombra::Client::Utility::Utf8Length;
using Ombra::Client::Utility::Utf8ToWide;
using Ombra::Client::Utility::WideToUtf8;

namespace {

// Any buffer slot still holding this after a call was never written, which is how the tests see
// writes past the given size.
const wchar_t kGuard = L'#';

TEST(Utf8, ToWideConvertsOrEmptiesOrRefuses) {
  struct Case {
    const char* source;
    int size;
    bool returnsNull;
    const wchar_t* expected;
  };
  // Sizes count wide characters including the terminator: "hello" needs 6, so 5 leaves an empty
  // string, and the two units of the surrogate pair need 3.
  const Case cases[] = {
      {"hello", 6, false, L"hello"},
      {"hello", 5, false, L""},  // does not fit: empty, never cut
      {"hello", 1, false, L""},
      {"", 1, false, L""},
      {"\xC3\xA9t\xC3\xA9", 4, false, L"\u00E9t\u00E9"},
      {"\xE4\xB8\xAD", 2, false, L"\u4E2D"},
      {"\xF0\x9F\x98\x80", 3, false, L"\U0001F600"},  // a surrogate pair
      {"\xF0\x9F\x98\x80", 2, false, L""},
      {"\xC3\x28", 8, true, nullptr},  // invalid sequence
      {"\xC3\x28", 1, true, nullptr},
      {"hello", 0, true, nullptr},  // no room even for the terminator
      {"hello", -1, true, nullptr},
  };
  for (const Case& c : cases) {
    wchar_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), kGuard);
    wchar_t* result = Utf8ToWide(buffer, c.source, c.size);
    if (c.returnsNull) {
      EXPECT_EQ(result, nullptr) << c.source << " size " << c.size;
    } else {
      // ASSERT rather than EXPECT because a buffer the call did not return may hold only guard
      // characters with no terminator, and EXPECT_STREQ would then read past it.
      ASSERT_EQ(result, buffer) << c.source << " size " << c.size;
      EXPECT_STREQ(buffer, c.expected) << c.source << " size " << c.size;
    }
    // Nothing is ever written at or past the given size.
    for (int i = c.size > 0 ? c.size : 0; i < 16; ++i) EXPECT_EQ(buffer[i], kGuard) << i;
  }
  // A null destination or source is refused before anything is written.
  wchar_t buffer[4];
  EXPECT_EQ(Utf8ToWide(nullptr, "a", 4), nullptr);
  EXPECT_EQ(Utf8ToWide(buffer, nullptr, 4), nullptr);
}

TEST(Utf8, ToUtf8ConvertsOrEmptiesOrRefuses) {
  struct Case {
    const wchar_t* source;
    int size;
    bool returnsNull;
    const char* expected;
  };
  const Case cases[] = {
      {L"abc", 4, false, "abc"},
      {L"abc", 3, false, ""},
      {L"\u00E9", 3, false, "\xC3\xA9"},
      {L"\u00E9", 2, false, ""},  // a character is never split
      {L"\u4E2D", 4, false, "\xE4\xB8\xAD"},
      {L"\U0001F600", 5, false, "\xF0\x9F\x98\x80"},
      {L"", 1, false, ""},
      {L"abc", 0, true, nullptr},
      {L"abc", -5, true, nullptr},
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    char* result = WideToUtf8(buffer, c.source, c.size);
    if (c.returnsNull) {
      EXPECT_EQ(result, nullptr) << c.size;
    } else {
      ASSERT_EQ(result, buffer) << c.size;
      EXPECT_STREQ(buffer, c.expected) << c.size;
    }
    for (int i = c.size > 0 ? c.size : 0; i < 16; ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
  char buffer[4];
  EXPECT_EQ(WideToUtf8(nullptr, L"a", 4), nullptr);
  EXPECT_EQ(WideToUtf8(buffer, nullptr, 4), nullptr);
}

TEST(Utf8, LengthCountsUtf8BytesWithoutTerminator) {
  EXPECT_EQ(Utf8Length(nullptr), 0);
  EXPECT_EQ(Utf8Length(L""), 0);
  EXPECT_EQ(Utf8Length(L"abc"), 3);
  EXPECT_EQ(Utf8Length(L"\u00E9"), 2);
  EXPECT_EQ(Utf8Length(L"\u4E2D"), 3);
  EXPECT_EQ(Utf8Length(L"\U0001F600"), 4);
}

TEST(Utf8, LongTextRoundTrips) {
  std::wstring text;
  // 5000 characters are drawn from 200 consecutive code points from U+4E00, each three bytes in
  // UTF-8, so Utf8Length must give 15000.
  for (int i = 0; i < 5000; ++i) text += static_cast<wchar_t>(0x4E00 + i % 200);
  const int length = Utf8Length(text.c_str());
  ASSERT_EQ(length, 15000);
  // Length plus one, because both conversions take sizes that include the terminator, and a size
  // one short would give an empty string.
  std::string utf8(static_cast<size_t>(length) + 1, '\0');
  ASSERT_NE(WideToUtf8(&utf8[0], text.c_str(), length + 1), nullptr);
  std::wstring back(text.size() + 1, L'\0');
  ASSERT_NE(Utf8ToWide(&back[0], utf8.c_str(), static_cast<int>(back.size())), nullptr);
  EXPECT_STREQ(back.c_str(), text.c_str());
}

}  // namespace
