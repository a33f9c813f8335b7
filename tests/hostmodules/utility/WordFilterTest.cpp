// The word list format and the in-place masking of listed words.
#include "hostmodules/utility/WordFilter.h"
#include "tests/hostmodules/utility/UtilityDll.h"
#include "tests/support/GuardedMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Ombra::HostModules::UtilityModule::CSensitiveWordsFilter;
using Ombra::HostModules::UtilityModule::kMaxWordLength;
using Ombra::HostModules::UtilityModule::ParseWordList;

namespace {

// ParseWordList is given an explicit length, so documents with inner NULs reach it whole.
bool Parse(const std::string& document, std::vector<std::wstring>& words) {
  return ParseWordList(document.data(), document.size(), words);
}

TEST(WordList, ReadsEveryWordOfTheDocument) {
  std::vector<std::wstring> words;
  // Expected: only non-empty Word elements count, in document order. Other elements are ignored,
  // "&amp;" is decoded, and UTF-8 text is converted to wide characters.
  ASSERT_TRUE(Parse(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SensitiveWords>\n"
      "  <Word>bad</Word>\n  <Word>\xE5\x9D\x8F\xE8\x9B\x8B</Word>\n  <Word/>\n  <Word></Word>\n"
      "  <Other>ignored</Other>\n  <Word>a &amp; b</Word>\n</SensitiveWords>\n",
      words));
  EXPECT_EQ((std::vector<std::wstring>{L"bad", L"\x574F\x86CB", L"a & b"}), words);
}

TEST(WordList, SkipsWordsLongerThanTheLimit) {
  std::vector<std::wstring> words;
  // A word of exactly kMaxWordLength characters is kept. The one a character longer is dropped on
  // its own without refusing the document, leaving one word.
  const std::string longest(kMaxWordLength, 'x');
  ASSERT_TRUE(Parse(
      "<SensitiveWords><Word>" + longest + "</Word><Word>" + longest + "y</Word></SensitiveWords>",
      words));
  ASSERT_EQ(1u, words.size());
  EXPECT_EQ(kMaxWordLength, words[0].size());
}

std::string WithInnerNul() {
  const char document[] = "<SensitiveWords><Word>a\0b</Word></SensitiveWords>";
  // sizeof minus one keeps the inner NUL and drops only the terminator; building from a plain char
  // pointer would stop at the NUL.
  return std::string(document, sizeof document - 1);
}

TEST(WordList, RefusesDocumentsThatAreNotWordLists) {
  const std::vector<std::string> bad = {
      "",
      "<SensitiveWords><Word>bad</Word>",  // not closed
      "<Words><Word>bad</Word></Words>",   // other root
      WithInnerNul(),
      "just text",
  };
  for (const std::string& document : bad) {
    // The vector starts non-empty so each case also checks that a refused document leaves the
    // output empty rather than keeping stale words.
    std::vector<std::wstring> words = {L"left over"};
    EXPECT_FALSE(Parse(document, words)) << document;
    EXPECT_TRUE(words.empty());
  }
}

TEST(WordList, DeepNestingAndACutCharacterAreRefusedWithoutReadingPastTheBytes) {
  std::string deep = "<SensitiveWords>";
  // Sixty thousand Word tags opened and never closed: the parse must refuse the document instead
  // of recursing until it fails.
  for (int i = 0; i < 60000; ++i) deep += "<Word>";
  std::vector<std::wstring> words;
  EXPECT_FALSE(Parse(deep, words));
  // The list ends at a page that may not be touched, inside a character.
  Ombra::TestSupport::CGuardedMemory cut(std::string("<SensitiveWords><Word>\xE5\x9D"));
  EXPECT_FALSE(ParseWordList(cut.Chars(), cut.Size(), words));
}

struct FilterCase {
  std::vector<std::wstring> words;
  std::wstring text;
  std::wstring expected;
};

TEST(WordFilter, MasksListedWordsInPlaceWithoutGrowing) {
  // Cases: matching ignores case, and each masked wchar_t becomes one '*', so the length never
  // changes. The longest word wins at a position ("abc" over "ab"). Matches do not overlap,
  // scanning left to right ("aa" in "aaa" gives "**a"). A surrogate pair is two units, hence two
  // stars.
  const std::vector<FilterCase> cases = {
      {{L"bad"}, L"a bad word", L"a *** word"},
      {{L"bad"}, L"bad bad", L"*** ***"},
      {{L"bad"}, L"BaD", L"***"},
      {{L"bad"}, L"nothing here", L"nothing here"},
      {{L"bad"}, L"", L""},
      {{L"ab", L"abc"}, L"xabcx", L"x***x"},
      {{L"aa"}, L"aaa", L"**a"},
      {{L"b", L"ab"}, L"abab", L"****"},
      {{L"\x574F\x86CB"}, L"\x4F60\x662F\x574F\x86CB\x5417", L"\x4F60\x662F**\x5417"},
      {{L"\xD83D\xDE00"}, L"x\xD83D\xDE00", L"x**"},
      {{}, L"bad", L"bad"},
  };
  for (const FilterCase& c : cases) {
    CSensitiveWordsFilter filter;
    filter.SetWords(c.words);
    std::wstring text = c.text;
    // For the empty string, &text[0] points at its terminator, which is valid since C++11.
    const bool replaced = filter.Filter(&text[0]);
    // Rebuilding from c_str() stops at the first NUL, so a NUL written into the text would also
    // show as a mismatch.
    EXPECT_EQ(c.expected, std::wstring(text.c_str()))
        << "text: " << std::string(c.text.begin(), c.text.end());
    // The return value must be true exactly when the text was changed.
    EXPECT_EQ(c.text != c.expected, replaced);
  }
}

TEST(WordFilter, NullTextIsLeftAlone) {
  CSensitiveWordsFilter filter;
  filter.SetWords({L"bad"});
  EXPECT_FALSE(filter.Filter(nullptr));
}

class WordFilterFile : public ::testing::Test {
 protected:
  // Each case gets a fresh temporary folder. EXPECT is used here because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  std::wstring Write(const std::string& document) {
    const std::wstring path = folder / L"SensitiveWords.xml";
    EXPECT_TRUE(OmbraTest::WriteFileBytes(path, document));
    return path;
  }
  OmbraTest::TempFolder folder;
};

TEST_F(WordFilterFile, ExportedFilterLoadsTheFileAndFilters) {
  OmbraTest::UtilityDll dll;
  ASSERT_TRUE(dll.Complete());
  auto* filter = dll.getFilter();
  ASSERT_NE(nullptr, filter);
  // Repeated calls return the same filter object.
  EXPECT_EQ(filter, dll.getFilter());
  ASSERT_TRUE(
      filter->LoadWordList(Write("<SensitiveWords><Word>spam</Word></SensitiveWords>").c_str()));
  wchar_t text[] = L"no spam please";
  EXPECT_TRUE(filter->Filter(text));
  EXPECT_STREQ(L"no **** please", text);
}

TEST_F(WordFilterFile, UnreadableFileKeepsThePreviousList) {
  CSensitiveWordsFilter filter;
  ASSERT_TRUE(
      filter.LoadWordList(Write("<SensitiveWords><Word>spam</Word></SensitiveWords>").c_str()));
  // A missing file, a truncated document and a null path each fail, and none of them clears the
  // list loaded first, so "spam" is still masked.
  EXPECT_FALSE(filter.LoadWordList((folder / L"missing.xml").c_str()));
  EXPECT_FALSE(filter.LoadWordList(Write("<SensitiveWords><Word>").c_str()));
  EXPECT_FALSE(filter.LoadWordList(nullptr));
  wchar_t text[] = L"spam";
  EXPECT_TRUE(filter.Filter(text));
  EXPECT_STREQ(L"****", text);
}

}  // namespace
