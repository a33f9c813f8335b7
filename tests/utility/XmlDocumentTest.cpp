// The one loader of XML texts and files: TinyXML's recursion is bounded by measuring the
// nesting first, and its over-read of a text that ends inside a UTF-8 character (shown here
// on bytes that end at a no-access page) cannot reach past the padding the loader adds.
#include "utility/XmlConfig.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/GuardedMemory.h"
#include "tests/support/TempFolder.h"

using Ombra::Client::Utility::CPath;
using Ombra::Client::Utility::kMaxXmlBytes;
using Ombra::Client::Utility::kMaxXmlDepth;
using Ombra::Client::Utility::kXmlPadding;
using Ombra::Client::Utility::LoadXmlDocument;
using Ombra::Client::Utility::MeasureXmlDepth;
using Ombra::Client::Utility::ParseXmlDocument;
using Ombra::TestSupport::CGuardedMemory;

namespace {

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

// Texts that end inside a multi-byte character, in each place TinyXML reads characters.
const char* const kCutTexts[] = {
    "<a>x\xF0",          // element text, four-byte lead
    "<a>\xE2\x82",       // element text, three-byte sequence cut after two
    "<a b=\"\xE2\x82",   // attribute value
    "<a b='x\xC3",       // attribute value, two-byte lead
    "<a\xF0",            // element name
    "<a><!--\xF0",       // comment
    "<a><![CDATA[\xF0",  // CDATA
    "\xF0",
};

TEST(XmlDepth, CountsWhatTinyXmlWouldDescendIntoAndNeverLess) {
  struct Case {
    const char* text;
    int depth;
  } const cases[] = {
      {"<a><b><c/></b></a>", 3},
      {"<a/><b/><c/>", 1},            // siblings do not add up
      {"<a><!-- <b><c> --></a>", 1},  // comments and CDATA hide markup
      {"<a><![CDATA[<b><c>]]></a>", 1},
      {"<a x='>' y=\"<b>\"><b/></a>", 2},  // quoted values hide markup
      {"<?xml version=\"1.0\"?><a><b/></a>", 2},
      {"<a>x < y<b/></a>", 1},      // TinyXML keeps "< y<b/>" unparsed
      {"<3 a='>' <x><x><x>", 3},    // that ends at the first '>', quotes or not
      {"<a b=c\"<x><x>", 2},        // a quote TinyXML refuses opens no value here
      {"<a><b><c>", 3},             // left open
      {"<_a><\xC3\xA9/></_a>", 2},  // '_' and bytes above 126 start names
      {"</a></a><a>", 1},           // never below zero
      {"", 0},
  };
  for (const Case& c : cases) {
    CGuardedMemory bytes(c.text);
    EXPECT_EQ(c.depth, MeasureXmlDepth(bytes.Chars(), bytes.Size())) << c.text;
  }
  const std::string deep = Nested(100000);
  EXPECT_EQ(100000, MeasureXmlDepth(deep.data(), deep.size()));
}

// The parse runs on a thread with a small stack, as a worker thread of the host might be.
DWORD WINAPI ParseOnSmallStack(void* parameter) {
  const std::string& text = *static_cast<const std::string*>(parameter);
  TiXmlDocument document;
  return ParseXmlDocument(document, text.data(), text.size()) ? 1 : 0;
}

bool ParsesOnSmallStack(const std::string& text) {
  HANDLE thread =
      CreateThread(nullptr, 128 * 1024, ParseOnSmallStack, const_cast<std::string*>(&text),
                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  DWORD result = 0;
  GetExitCodeThread(thread, &result);
  CloseHandle(thread);
  return result == 1;
}

TEST(XmlDocument, NestingBeyondTheLimitIsRefusedBeforeTinyXmlRecurses) {
  EXPECT_TRUE(ParsesOnSmallStack(Nested(kMaxXmlDepth)));
  EXPECT_FALSE(ParsesOnSmallStack(Nested(kMaxXmlDepth + 1)));
  // Deep enough to overflow any thread's stack inside TinyXML's parser.
  EXPECT_FALSE(ParsesOnSmallStack(Nested(60000)));
  TiXmlDocument document;
  const std::string deep = Nested(kMaxXmlDepth + 1);
  EXPECT_FALSE(ParseXmlDocument(document, deep.data(), deep.size()));
  EXPECT_TRUE(document.Error());
  EXPECT_EQ(nullptr, document.FirstChild());
}

// TinyXML itself: a text that ends inside a character, followed by a single NUL at the end of
// readable memory, is read past that NUL.
void ParseWithOneNulAtTheGuard(const char* text) {
  CGuardedMemory bytes(std::string(text) + '\0');
  TiXmlDocument document;
  document.Parse(bytes.Chars(), nullptr, TIXML_ENCODING_UTF8);
}

TEST(XmlDocumentDeathTest, TinyXmlReadsPastTheNulOfATextEndingInsideACharacter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ParseWithOneNulAtTheGuard("<a>x\xF0"), "");
  EXPECT_DEATH(ParseWithOneNulAtTheGuard("<a b=\"\xE2\x82"), "");
}

TEST(XmlDocument, ThePaddingIsMoreThanTinyXmlReadsPastTheNul) {
  for (const char* text : kCutTexts) {
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_DEFAULT_ENCODING}) {
      CGuardedMemory bytes(std::string(text) + std::string(kXmlPadding, '\0'));
      TiXmlDocument document;
      document.Parse(bytes.Chars(), nullptr, encoding);
      EXPECT_TRUE(document.Error()) << text;
    }
  }
}

TEST(XmlDocument, TakesAByteRangeWithoutReadingPastIt) {
  for (const char* text : kCutTexts) {
    CGuardedMemory bytes(text);
    TiXmlDocument document;
    EXPECT_FALSE(ParseXmlDocument(document, bytes.Chars(), bytes.Size(), TIXML_ENCODING_UTF8))
        << text;
  }
  const std::string good = "<a b=\"\xC3\xA9\">x</a>";
  CGuardedMemory bytes(good);
  TiXmlDocument document;
  ASSERT_TRUE(ParseXmlDocument(document, bytes.Chars(), bytes.Size(), TIXML_ENCODING_UTF8));
  EXPECT_STREQ("\xC3\xA9", document.FirstChildElement("a")->Attribute("b"));
  EXPECT_FALSE(ParseXmlDocument(document, nullptr, 0));
  EXPECT_TRUE(document.Error());
}

TEST(XmlDocument, FilesAreReadByWidePathUpToTheSizeCap) {
  Ombra::TestSupport::TempFolder folder;
  const std::wstring name = folder.Path() + L"\\\u0395\u03BB\u03BB.xml";
  auto write = [&](const std::string& bytes) {
    ASSERT_TRUE(Ombra::TestSupport::WriteFileBytes(name, bytes));
  };
  TiXmlDocument document;
  write("<a>\r\n<b c=\"x\"/>\r</a>");
  ASSERT_TRUE(LoadXmlDocument(document, CPath(name)));
  EXPECT_STREQ("x", document.FirstChildElement("a")->FirstChildElement("b")->Attribute("c"));

  std::string large = "<a>";
  large.resize(kMaxXmlBytes - 4, ' ');
  large += "</a>";
  write(large);
  EXPECT_TRUE(LoadXmlDocument(document, CPath(name)));
  write(large + " ");
  EXPECT_FALSE(LoadXmlDocument(document, CPath(name)));
  EXPECT_TRUE(document.Error());
  EXPECT_FALSE(LoadXmlDocument(document, CPath(folder.Path() + L"\\missing.xml")));
  EXPECT_FALSE(LoadXmlDocument(document, CPath()));
}

}  // namespace
