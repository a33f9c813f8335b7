// The one loader of XML texts and files. TinyXML's recursion and its comparison of each
// attribute with the earlier ones of its element are bounded inside TinyXML (the set-up's
// patches stop its element parser at kMaxXmlDepth and kMaxXmlAttributes), so no way of writing
// markup nests deeper or costs more; its over-read of a text that ends inside a UTF-8
// character (shown here on bytes that end at a no-access page) cannot reach past the padding
// the loader adds, and every road ends a text at its first NUL.
#include "utility/XmlConfig.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/GuardedMemory.h"
#include "tests/support/HostileXml.h"
#include "tests/support/TempFolder.h"

using Ombra::Client::Utility::CPath;
using Ombra::Client::Utility::kMaxXmlAttributes;
using Ombra::Client::Utility::kMaxXmlBytes;
using Ombra::Client::Utility::kMaxXmlDepth;
using Ombra::Client::Utility::LoadXmlDocument;
using Ombra::Client::Utility::ParseXmlDocument;
using Ombra::Client::Utility::ParseXmlFileBytes;
using Ombra::TestSupport::CGuardedMemory;
using Ombra::TestSupport::kAttributeFlood;
using Ombra::TestSupport::WriteFileBytes;

namespace {

// The parse runs on a thread with a small stack, as a worker thread of the host might be;
// gives TinyXML's error id (0: parsed).
struct SmallStackParse {
  const std::string* text;
  TiXmlEncoding encoding;
  bool direct;  // TinyXML's own Parse, not the loader
  int error;
};

DWORD WINAPI ParseOnSmallStack(void* parameter) {
  SmallStackParse& parse = *static_cast<SmallStackParse*>(parameter);
  TiXmlDocument document;
  if (parse.direct) {
    document.Parse(parse.text->c_str(), nullptr, parse.encoding);
  } else {
    ParseXmlDocument(document, parse.text->data(), parse.text->size(), parse.encoding);
  }
  parse.error = document.Error() ? document.ErrorId() : 0;
  return 0;
}

int ErrorOnSmallStack(const std::string& text, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                      bool direct = false) {
  SmallStackParse parse = {&text, encoding, direct, -1};
  HANDLE thread = CreateThread(nullptr, 128 * 1024, ParseOnSmallStack, &parse,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return -1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return parse.error;
}

constexpr int kTooDeep = TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP;

// The patch of the set-up is in the TinyXML this build links: its own parser stops.
TEST(TinyXml, ItsOwnParserStopsAtTheNestingLimit) {
  EXPECT_EQ(
      0, ErrorOnSmallStack(Ombra::TestSupport::NestedXml(kMaxXmlDepth), TIXML_ENCODING_UTF8, true));
  EXPECT_EQ(kTooDeep, ErrorOnSmallStack(Ombra::TestSupport::NestedXml(kMaxXmlDepth + 1),
                                        TIXML_ENCODING_UTF8, true));
  EXPECT_EQ(kTooDeep,
            ErrorOnSmallStack(Ombra::TestSupport::NestedXml(100000), TIXML_ENCODING_UTF8, true));
  TiXmlDocument document;
  document.SetError(kTooDeep, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_STREQ("Error: elements nested deeper than TIXML_MAX_ELEMENT_DEPTH.", document.ErrorDesc());
}

TEST(XmlDocument, NestingBeyondTheLimitIsRefused) {
  EXPECT_EQ(0, ErrorOnSmallStack(Ombra::TestSupport::NestedXml(kMaxXmlDepth)));
  EXPECT_EQ(kTooDeep, ErrorOnSmallStack(Ombra::TestSupport::NestedXml(kMaxXmlDepth + 1)));
  TiXmlDocument document;
  const std::string deep = Ombra::TestSupport::NestedXml(kMaxXmlDepth + 1);
  EXPECT_FALSE(ParseXmlDocument(document, deep.data(), deep.size()));
  EXPECT_TRUE(document.Error());
}

// Markup that a scanner beside TinyXML reads as shallow, 100,000 levels deep as TinyXML reads
// it: each stops at the limit, as a text and as a file.
TEST(XmlDocument, EveryWayOfWritingDeepNestingStopsAtTheLimit) {
  Ombra::TestSupport::TempFolder folder;
  const std::wstring name = folder.Path() + L"\\deep.xml";
  for (const Ombra::TestSupport::DeepXmlShape& shape : Ombra::TestSupport::kDeepXmlShapes) {
    const std::string text = shape.Build(100000);
    EXPECT_EQ(kTooDeep, ErrorOnSmallStack(text, TIXML_ENCODING_UTF8)) << shape.name;
    // Just past the limit the same shape already reaches it, so the shape nests as TinyXML reads it.
    EXPECT_EQ(kTooDeep, ErrorOnSmallStack(shape.Build(kMaxXmlDepth + 1), TIXML_ENCODING_UTF8))
        << shape.name;
    ASSERT_TRUE(Ombra::TestSupport::WriteFileBytes(name, text));
    TiXmlDocument document;
    EXPECT_FALSE(LoadXmlDocument(document, CPath(name), TIXML_ENCODING_UTF8)) << shape.name;
    EXPECT_EQ(kTooDeep, document.ErrorId()) << shape.name;
  }
}

constexpr int kTooManyAttributes = TiXmlBase::TIXML_ERROR_TOO_MANY_ATTRIBUTES;

// <r a0="" a1="" ... />
std::string WideElement(int attributes) {
  return "<r" + Ombra::TestSupport::ManyAttributes(attributes) + "/>";
}

// The column (from 1) where the first attribute past the cap begins: the parse stops there.
int ColumnPastTheCap() {
  const std::string text = WideElement(kMaxXmlAttributes + 1);
  return static_cast<int>(text.find(" a" + std::to_string(kMaxXmlAttributes) + "=")) + 2;
}

// The patch of the set-up is in the TinyXML this build links: its own parser stops at the
// attribute past the cap, however many follow.
TEST(TinyXml, ItsOwnParserStopsAtTheAttributeCap) {
  for (int attributes : {kMaxXmlAttributes, kMaxXmlAttributes + 1, kAttributeFlood}) {
    TiXmlDocument document;
    document.Parse(WideElement(attributes).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (attributes == kMaxXmlAttributes) {
      EXPECT_FALSE(document.Error()) << document.ErrorDesc();
      continue;
    }
    EXPECT_EQ(kTooManyAttributes, document.ErrorId()) << attributes;
    EXPECT_EQ(1, document.ErrorRow()) << attributes;
    EXPECT_EQ(ColumnPastTheCap(), document.ErrorCol()) << attributes;
  }
  TiXmlDocument document;
  document.SetError(kTooManyAttributes, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_STREQ("Error: an element with more attributes than TIXML_MAX_ELEMENT_ATTRIBUTES.",
               document.ErrorDesc());
}

// The loader's roads: a text, a file's bytes, and the file itself.
struct XmlRoad {
  const char* name;
  bool (*Parse)(TiXmlDocument& document, const std::string& bytes, const std::wstring& file);
};
const XmlRoad kXmlRoads[] = {
    {"text",
     [](TiXmlDocument& document, const std::string& bytes, const std::wstring&) {
       return ParseXmlDocument(document, bytes.data(), bytes.size(), TIXML_ENCODING_UTF8);
     }},
    {"file bytes",
     [](TiXmlDocument& document, const std::string& bytes, const std::wstring&) {
       return ParseXmlFileBytes(document, bytes.data(), bytes.size(), TIXML_ENCODING_UTF8);
     }},
    {"file",
     [](TiXmlDocument& document, const std::string& bytes, const std::wstring& file) {
       return WriteFileBytes(file, bytes) &&
              LoadXmlDocument(document, CPath(file), TIXML_ENCODING_UTF8);
     }},
};

std::string Printed(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.Str();
}

TEST(XmlDocument, EveryRoadStopsAtTheAttributeCap) {
  Ombra::TestSupport::TempFolder folder;
  const std::wstring file = folder.Path() + L"\\wide.xml";
  for (const XmlRoad& road : kXmlRoads) {
    TiXmlDocument document;
    ASSERT_TRUE(road.Parse(document, WideElement(kMaxXmlAttributes), file)) << road.name;
    int attributes = 0;
    for (const TiXmlAttribute* attribute = document.RootElement()->FirstAttribute();
         attribute != nullptr; attribute = attribute->Next()) {
      ++attributes;
    }
    EXPECT_EQ(kMaxXmlAttributes, attributes) << road.name;
    EXPECT_FALSE(road.Parse(document, WideElement(kAttributeFlood), file)) << road.name;
    EXPECT_EQ(kTooManyAttributes, document.ErrorId()) << road.name;
    EXPECT_EQ(ColumnPastTheCap(), document.ErrorCol()) << road.name;
  }
}

// Every road gives what the text before the first NUL gives, also where a UTF-8 lead byte
// stands before the NUL and TinyXML would take the NUL and the bytes after it into one
// character and parse on.
TEST(XmlDocument, EveryRoadEndsTheTextAtItsFirstNul) {
  Ombra::TestSupport::TempFolder folder;
  const std::wstring file = folder.Path() + L"\\first-nul.xml";
  for (const std::string& bytes : Ombra::TestSupport::kLeadByteBeforeNulTexts) {
    const std::string beforeNul = bytes.substr(0, bytes.find('\0'));
    TiXmlDocument expected;
    ParseXmlDocument(expected, beforeNul.data(), beforeNul.size(), TIXML_ENCODING_UTF8);
    for (const XmlRoad& road : kXmlRoads) {
      TiXmlDocument document;
      EXPECT_EQ(!expected.Error(), road.Parse(document, bytes, file)) << road.name << " " << bytes;
      EXPECT_EQ(expected.ErrorId(), document.ErrorId()) << road.name << " " << bytes;
      EXPECT_EQ(Printed(expected), Printed(document)) << road.name << " " << bytes;
      EXPECT_EQ(std::string::npos, Printed(document).find("hidden")) << road.name << " " << bytes;
    }
  }
}

// TinyXML itself: a text that ends inside a character, followed by a single NUL at the end of
// readable memory, is read past that NUL (XmlPaddingTest.cpp shows the loader's padding covers it).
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

TEST(XmlDocument, TakesAByteRangeWithoutReadingPastIt) {
  for (const char* text : Ombra::TestSupport::kCutXmlTexts) {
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
