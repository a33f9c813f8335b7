// The ExternalInterface XML against texts written by hand: what the bridge writes, what it
// reads from a movie, and hostile texts refused without reading past their bytes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/GuardedMemory.h"
#include "tests/support/HostileXml.h"
#include "ui/flash/FlashSerializer.h"
#include "utility/XmlConfig.h"

namespace FlashSerializerTestCases {
using namespace Ombra::Client::UI;
using Serializer = CFlashExternalInterfaceSerializer;

namespace {

// The text is copied into guarded memory, so a read past its last byte faults. Decoding uses the
// pointer-and-size overload, and the call is returned even when ok comes back false.
CFlashExternalInterfaceCall DecodeCall(const std::string& xml, bool& ok,
                                       enmFlashNumberDecodeMode mode = FlashNumberDecode_AsNumber) {
  CFlashExternalInterfaceCall call;
  Ombra::TestSupport::CGuardedMemory bytes(xml);
  ok = Serializer::DecodeInvoke(bytes.Chars(), bytes.Size(), call, mode);
  return call;
}

// Same path as DecodeCall, but decoding is expected to succeed; on failure the xml is printed.
CFlashArgument DecodeValue(const std::string& xml,
                           enmFlashNumberDecodeMode mode = FlashNumberDecode_AsNumber) {
  CFlashArgument value;
  Ombra::TestSupport::CGuardedMemory bytes(xml);
  EXPECT_TRUE(Serializer::DecodeResult(bytes.Chars(), bytes.Size(), value, mode)) << xml;
  return value;
}

// Address space that may not be read at all: reserved, never committed.
class CUnreadableBytes {
 public:
  // Reserves the range without committing it, so any read of it faults. m_base is null when the
  // reservation fails, and the test checks for that.
  explicit CUnreadableBytes(size_t size)
      : m_base(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {}
  ~CUnreadableBytes() {
    // MEM_RELEASE frees the whole reservation and requires a size of 0.
    if (m_base != nullptr) VirtualFree(m_base, 0, MEM_RELEASE);
  }
  // Copying is deleted so the reservation is released exactly once.
  CUnreadableBytes(const CUnreadableBytes&) = delete;
  CUnreadableBytes& operator=(const CUnreadableBytes&) = delete;
  const char* Chars() const { return static_cast<const char*>(m_base); }

 private:
  void* m_base;
};

// Each level adds two elements, an array and a property. Nested(1, "<true/>") is "<array><property
// id=\"0\"><true/></property></array>".
std::string Nested(int depth, const std::string& inner) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<array><property id=\"0\">";
  xml += inner;
  for (int i = 0; i < depth; ++i) xml += "</property></array>";
  return xml;
}

}  // namespace

// With no arguments the invoke element closes itself, with a space before "/>", and still carries
// returntype="xml".
TEST(FlashSerializer, CallWithoutArgumentsIsOneShortInvokeElement) {
  CFlashExternalInterfaceCall call;
  call.SetFunctionName(L"start");
  EXPECT_EQ(Serializer::EncodeInvoke(call), "<invoke name=\"start\" returntype=\"xml\" />");
}

// The name's markup characters are written as entities. Object properties come out in key order,
// so "a" precedes "b" even though it was inserted second. Both FlashArgument_Null and a default
// argument are written as <null />, and an empty array as <array />.
TEST(FlashSerializer, CallIsWrittenOnOneLineWithEveryValueType) {
  CFlashArgument list;
  list.AppendToArray(CFlashArgument(1L));
  CFlashArgument map;
  map.InsertIntoDictionary(L"b", CFlashArgument(true));
  map.InsertIntoDictionary(L"a", CFlashArgument(L""));
  CFlashExternalInterfaceCall call;
  call.SetFunctionName(L"f<&>");
  call.AddArgument(CFlashArgument(L"a b"));
  call.AddArgument(CFlashArgument(0.1));
  call.AddArgument(CFlashArgument(-7L));
  call.AddArgument(CFlashArgument(false));
  call.AddArgument(CFlashArgument(FlashArgument_Null));
  call.AddArgument(CFlashArgument());
  call.AddArgument(list);
  call.AddArgument(map);
  call.AddArgument(CFlashArgument(0u, nullptr));
  EXPECT_EQ(Serializer::EncodeInvoke(call),
            "<invoke name=\"f&lt;&amp;&gt;\" returntype=\"xml\"><arguments>"
            "<string>a b</string><number>0.1</number><number>-7</number><false /><null />"
            "<null /><array><property id=\"0\"><number>1</number></property></array>"
            "<object><property id=\"a\"><string></string></property>"
            "<property id=\"b\"><true /></property></object><array /></arguments></invoke>");
}

// Results are indented four spaces per level, and every line ends with a newline, including the
// last.
TEST(FlashSerializer, ResultIsWrittenInTheIndentedLayout) {
  EXPECT_EQ(Serializer::EncodeResult(CFlashArgument(L"x")), "<string>x</string>\n");
  EXPECT_EQ(Serializer::EncodeResult(CFlashArgument()), "<null />\n");
  CFlashArgument list;
  list.AppendToArray(CFlashArgument(1L));
  EXPECT_EQ(Serializer::EncodeResult(list),
            "<array>\n    <property id=\"0\">\n        <number>1</number>\n    </property>\n"
            "</array>\n");
}

// Each number is written with the fewest digits that read back as the same double. The exponent
// has at least two digits, and the non-finite values are written as words.
TEST(FlashSerializer, NumbersAreWrittenInTheirShortestExactForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},  // sixteen digits would read back as 0.3
      {-7.0, "-7"},
      {123456789012.0, "123456789012"},
      {1e21, "1e+21"},
      {1e-7, "1e-07"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(Serializer::FormatNumber(c.value), c.text) << c.text;
}

// memcmp compares bits, so -0.0 has to keep its sign, which == would not check. The values include
// extremes such as 1e308 and the smallest subnormal.
TEST(FlashSerializer, NumbersRoundTripBitForBit) {
  const double values[] = {
      0.1 + 0.2,          1.0 / 3.0, 2.0 / 3.0, 1e308,        4.9e-324, -2.2250738585072014e-308,
      9007199254740993.0, 123.456,   -0.0,      6.02214076e23};
  for (double value : values) {
    const CFlashArgument back = DecodeValue(Serializer::EncodeResult(CFlashArgument(value)));
    ASSERT_EQ(back.GetType(), FlashArgument_Number);
    EXPECT_EQ(std::memcmp(&back.m_dValue, &value, sizeof(double)), 0) << value;
  }
  // NaN equals nothing, itself included, so only its kind is checked.
  EXPECT_TRUE(std::isnan(DecodeValue("<number>NaN</number>").m_dValue));
  EXPECT_EQ(DecodeValue("<number>-Infinity</number>").m_dValue,
            -std::numeric_limits<double>::infinity());
}

// <undefined/> decodes as Null, just as <null/> does. The unknown <date> element becomes an
// Invalid argument without failing the call. GetArgument past the end (index 7 of 7) returns an
// Invalid argument.
TEST(FlashSerializer, RequestArgumentsDecodeByTypeAndMode) {
  const std::string request =
      "<invoke name=\"onScore\" returntype=\"xml\"><arguments><string>s</string>"
      "<number>2.5</number><true/><false/><null/><undefined/><date>1</date></arguments></invoke>";
  bool ok = false;
  CFlashExternalInterfaceCall call = DecodeCall(request, ok);
  ASSERT_TRUE(ok);
  EXPECT_STREQ(call.GetFunctionName(), L"onScore");
  ASSERT_EQ(call.GetArgumentsCount(), 7u);
  const enmFlashArgumentType types[] = {
      FlashArgument_String, FlashArgument_Number, FlashArgument_Boolean, FlashArgument_Boolean,
      FlashArgument_Null,   FlashArgument_Null,   FlashArgument_Invalid};
  for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(call.GetArgument(i).GetType(), types[i]) << i;
  EXPECT_EQ(call.GetArgument(1).m_dValue, 2.5);
  EXPECT_TRUE(call.GetArgument(2).m_bValue);
  EXPECT_FALSE(call.GetArgument(3).m_bValue);
  EXPECT_EQ(call.GetArgument(7).GetType(), FlashArgument_Invalid);

  // In integer mode the same request gives 2.5 as the integer 2.
  call = DecodeCall(request, ok, FlashNumberDecode_AsInteger);
  ASSERT_TRUE(ok);
  EXPECT_EQ(call.GetArgument(1).GetType(), FlashArgument_Integer);
  EXPECT_EQ(call.GetArgument(1).m_lValue, 2);
}

// Leading space and a plus sign are accepted, trailing text is ignored, and an empty number reads
// as 0. One past either 32-bit limit gives Invalid instead of a wrapped value. The minimum is
// written as -2147483647L - 1 because 2147483648 does not fit a 32-bit long.
TEST(FlashSerializer, IntegersOutside32BitsAreRefusedNotWrapped) {
  const struct {
    const char* xml;
    enmFlashArgumentType type;
    long value;
  } cases[] = {
      {"<number>2147483647</number>", FlashArgument_Integer, 2147483647L},
      {"<number>-2147483648</number>", FlashArgument_Integer, -2147483647L - 1},
      {"<number> +42abc</number>", FlashArgument_Integer, 42},
      {"<number></number>", FlashArgument_Integer, 0},
      {"<number>2147483648</number>", FlashArgument_Invalid, 0},
      {"<number>-2147483649</number>", FlashArgument_Invalid, 0},
      {"<number>4294967296000000000000</number>", FlashArgument_Invalid, 0},
  };
  for (const auto& c : cases) {
    const CFlashArgument value = DecodeValue(c.xml, FlashNumberDecode_AsInteger);
    EXPECT_EQ(value.GetType(), c.type) << c.xml;
    if (c.type == FlashArgument_Integer) {
      EXPECT_EQ(value.m_lValue, c.value) << c.xml;
    }
  }
}

// Whitespace, including a text that is only whitespace, is kept exactly. Entities and character
// references are decoded, CDATA is taken as it stands, and UTF-8 bytes become UTF-16 characters.
TEST(FlashSerializer, StringWhitespaceIsKeptAsWritten) {
  const struct {
    const char* xml;
    const wchar_t* text;
  } cases[] = {
      {"<string>  two  spaces\n\tand a tab </string>", L"  two  spaces\n\tand a tab "},
      {"<string>   </string>", L"   "},
      {"<string>\r\n</string>", L"\r\n"},
      {"<string>&#x0A;&#32;</string>", L"\n "},
      {"<string>a&amp;b &lt;c&gt; &quot;&apos;</string>", L"a&b <c> \"'"},
      {"<string><![CDATA[ <raw> ]]></string>", L" <raw> "},
      {"<string></string>", L""},
      {"<string/>", L""},
      {"<string>\xE4\xB8\xAD\xE6\x96\x87</string>", L"\x4E2D\x6587"},
  };
  for (const auto& c : cases) {
    const CFlashArgument value = DecodeValue(c.xml);
    EXPECT_EQ(value.GetType(), FlashArgument_String) << c.xml;
    EXPECT_EQ(value.m_strValue, c.text) << c.xml;
  }
}

// "&#x41;" has to come back as those six characters. So the encoder must escape its ampersand, or
// the decoder would read it as a reference.
TEST(FlashSerializer, StringsRoundTripThroughACall) {
  const wchar_t* texts[] = {L" ",      L"\n",     L"\t\r\n",           L"a  b",
                            L"&#x41;", L"<>&\"'", L" lead and trail ", L"\x4E2D\x6587"};
  CFlashExternalInterfaceCall call;
  call.SetFunctionName(L"echo");
  for (const wchar_t* text : texts) call.AddArgument(CFlashArgument(text));
  bool ok = false;
  const CFlashExternalInterfaceCall back = DecodeCall(Serializer::EncodeInvoke(call), ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(back.GetArgumentsCount(), call.GetArgumentsCount());
  for (unsigned i = 0; i < call.GetArgumentsCount(); ++i) {
    EXPECT_EQ(back.GetArgument(i).m_strValue, call.GetArgument(i).m_strValue) << i;
  }
}

// In an object, a property with an empty id or no value element is dropped. In an array, a
// property is kept whatever its id, and without a value it becomes an Invalid element, so the last
// case counts 2.
TEST(FlashSerializer, EmptyArraysAndObjectsDecodeAsSuch) {
  const struct {
    const char* xml;
    enmFlashArgumentType type;
    size_t count;
  } cases[] = {
      {"<array></array>", FlashArgument_Array, 0},
      {"<array/>", FlashArgument_Array, 0},
      {"<array>\n  </array>", FlashArgument_Array, 0},
      {"<object/>", FlashArgument_Dictionary, 0},
      {"<object><property id=\"\"><null/></property></object>", FlashArgument_Dictionary, 0},
      {"<object><property id=\"k\"/></object>", FlashArgument_Dictionary, 0},
      {"<array><property id=\"9\"/><property><true/></property></array>", FlashArgument_Array, 2},
  };
  for (const auto& c : cases) {
    const CFlashArgument value = DecodeValue(c.xml);
    EXPECT_EQ(value.GetType(), c.type) << c.xml;
    EXPECT_EQ(value.m_arrValue.size() + value.m_dicValue.size(), c.count) << c.xml;
  }
  // A property without a value element is kept in an array as an invalid element.
  EXPECT_EQ(DecodeValue(cases[6].xml).m_arrValue[0].GetType(), FlashArgument_Invalid);
}

// Keys, nested values, and the types of an empty array and an empty object all survive one encode
// and decode.
TEST(FlashSerializer, NestedValuesRoundTrip) {
  CFlashArgument inner;
  inner.InsertIntoDictionary(L"z", CFlashArgument(L"last"));
  inner.InsertIntoDictionary(L"a", CFlashArgument(3.25));
  CFlashArgument outer;
  outer.AppendToArray(inner);
  outer.AppendToArray(CFlashArgument(0u, nullptr));
  outer.AppendToArray(CFlashArgument(FlashArgument_Dictionary));
  const CFlashArgument back = DecodeValue(Serializer::EncodeResult(outer));
  ASSERT_EQ(back.GetType(), FlashArgument_Array);
  ASSERT_EQ(back.m_arrValue.size(), 3u);
  EXPECT_EQ(back.m_arrValue[0].m_dicValue.at(L"z").m_strValue, L"last");
  EXPECT_EQ(back.m_arrValue[0].m_dicValue.at(L"a").m_dValue, 3.25);
  EXPECT_EQ(back.m_arrValue[1].GetType(), FlashArgument_Array);
  EXPECT_EQ(back.m_arrValue[2].GetType(), FlashArgument_Dictionary);
}

TEST(FlashSerializer, NestingIsBounded) {
  // Two elements per level; the bound counts elements.
  const CFlashArgument shallow = DecodeValue(Nested(60, "<true/>"));
  EXPECT_EQ(shallow.GetType(), FlashArgument_Array);
  CFlashArgument deep;
  const std::string tooDeep = Nested(70, "<true/>");
  Ombra::TestSupport::CGuardedMemory bytes(tooDeep);
  EXPECT_FALSE(
      Serializer::DecodeResult(bytes.Chars(), bytes.Size(), deep, FlashNumberDecode_AsNumber));
  // A refused decode leaves the target in its default Invalid state.
  EXPECT_EQ(deep.GetType(), FlashArgument_Invalid);
  bool ok = true;
  // Ten thousand levels inside an invoke element refuse the whole call.
  DecodeCall("<invoke name=\"f\"><arguments>" + Nested(10000, "<null/>") + "</arguments></invoke>",
             ok);
  EXPECT_FALSE(ok);
}

// Markup that a scanner reads as shallow, 100,000 levels deep as TinyXML reads it.
TEST(FlashSerializer, EveryWayOfWritingDeepNestingIsRefused) {
  // Every shape at 100,000 levels must be refused by both entry points: DecodeInvoke inside an
  // invoke element, and DecodeResult as a bare value in guarded memory.
  for (const Ombra::TestSupport::DeepXmlShape& shape : Ombra::TestSupport::kDeepXmlShapes) {
    const std::string deep = shape.Build(100000);
    bool ok = true;
    DecodeCall("<invoke name=\"f\"><arguments>" + deep + "</arguments></invoke>", ok);
    EXPECT_FALSE(ok) << shape.name;
    Ombra::TestSupport::CGuardedMemory bytes(deep);
    CFlashArgument value;
    EXPECT_FALSE(
        Serializer::DecodeResult(bytes.Chars(), bytes.Size(), value, FlashNumberDecode_AsNumber))
        << shape.name;
  }
}

TEST(FlashSerializer, BadRequestsFail) {
  // Each text fails for its own reason: nothing but whitespace, a missing or empty name, bytes
  // that are not UTF-8, the wrong root, an unclosed element, or an unterminated tag or comment.
  const char* requests[] = {
      "",
      "   ",
      "<invoke returntype=\"xml\"/>",
      "<invoke name=\"\" returntype=\"xml\"/>",
      "<invoke name=\"\xFF\xFE\"/>",
      "<call name=\"f\"/>",
      "<invoke name=\"f\"><arguments><string>open</arguments></invoke>",
      "<invoke name=\"f\"",
      "<invoke name=\"f\"/><!-- unterminated",
      "<invoke name='f'><arguments><string>a</string></arguments>",
  };
  for (const char* request : requests) {
    bool ok = true;
    DecodeCall(request, ok);
    EXPECT_FALSE(ok) << request;
  }
  // The range ends at its first NUL, as every XML text of the loader does: nothing after it is
  // read, and markup left open before it refuses the call.
  bool ok = false;
  // WithNuls keeps the embedded NUL, so the decoder sees bytes after the element that it must
  // ignore.
  CFlashExternalInterfaceCall cut =
      DecodeCall(Ombra::TestSupport::WithNuls("<invoke name=\"f\"/>\0<x>"), ok);
  EXPECT_TRUE(ok);
  EXPECT_STREQ(cut.GetFunctionName(), L"f");
  DecodeCall(Ombra::TestSupport::WithNuls("<invoke name=\"f\">\0</invoke>"), ok);
  EXPECT_FALSE(ok);
  CFlashArgument untouched(L"kept");
  // A failed decode leaves the target as it was. A null pointer is refused.
  EXPECT_FALSE(Serializer::DecodeResult("", untouched, FlashNumberDecode_AsNumber));
  EXPECT_EQ(untouched.m_strValue, L"kept");
  CFlashExternalInterfaceCall none;
  EXPECT_FALSE(Serializer::DecodeInvoke(static_cast<const char*>(nullptr), none,
                                        FlashNumberDecode_AsNumber));
}

// Nothing is asserted: the test passes if no decode reads outside its guarded range or crashes.
// The comment and processing instruction appended after the element give the edits more markup to
// damage.
TEST(FlashSerializer, HostileBytesNeverReadPastTheirRange) {
  CFlashArgument map;
  map.InsertIntoDictionary(L"key", CFlashArgument(L"\x4E2D value"));
  map.InsertIntoDictionary(L"n", CFlashArgument(-1.5));
  CFlashExternalInterfaceCall call;
  call.SetFunctionName(L"f");
  call.AddArgument(map);
  call.AddArgument(CFlashArgument(L" &#x0A; <![CDATA[x]]> "));
  const std::string valid = Serializer::EncodeInvoke(call) + "<!--c--><?xml version=\"1.0\"?>";
  // A fixed seed makes every run make the same edits. next returns the high bits of a linear
  // congruential step, whose low bits vary least.
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  // Every prefix, then random byte edits of the whole.
  for (size_t size = 0; size <= valid.size(); ++size) {
    Ombra::TestSupport::CGuardedMemory bytes(valid.substr(0, size));
    CFlashExternalInterfaceCall decoded;
    Serializer::DecodeInvoke(bytes.Chars(), bytes.Size(), decoded, FlashNumberDecode_AsInteger);
  }
  // sizeof(alphabet) - 1 leaves out the terminating NUL.
  const char alphabet[] =
      "<>/=\"'&#;![]-? \n\xE4\xB8\x80\xFF"
      "abinvokeCDATA";
  for (int round = 0; round < 3000; ++round) {
    std::string text = valid;
    const int edits = 1 + static_cast<int>(next() % 6);
    // Each round makes one to six edits. Each edit replaces, inserts or erases one byte at a
    // random position.
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % text.size();
      const char c = alphabet[next() % (sizeof(alphabet) - 1)];
      switch (next() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(at, 1, c);
          break;
        default:
          text.erase(at, 1);
          break;
      }
    }
    // The text is then cut to a random length from 0 to its full size, so truncated forms are
    // tried too.
    text.resize(next() % (text.size() + 1));
    Ombra::TestSupport::CGuardedMemory bytes(text);
    CFlashExternalInterfaceCall decoded;
    CFlashArgument value;
    Serializer::DecodeInvoke(bytes.Chars(), bytes.Size(), decoded, FlashNumberDecode_AsNumber);
    // Both decoders read the same bytes in different number modes.
    Serializer::DecodeResult(bytes.Chars(), bytes.Size(), value, FlashNumberDecode_AsInteger);
  }
}

// A range longer than the decoders take is refused by its size alone, before a byte of it is
// scanned: here not one can be read.
TEST(FlashSerializer, ARangeOverTheCapIsRefusedByItsSizeUnread) {
  // One byte over the cap. Since not one byte can be read, passing shows both decoders check the
  // size before scanning.
  const size_t size = Ombra::Client::Utility::kMaxXmlBytes + 1;
  CUnreadableBytes bytes(size);
  ASSERT_NE(bytes.Chars(), nullptr);
  CFlashExternalInterfaceCall call;
  EXPECT_FALSE(Serializer::DecodeInvoke(bytes.Chars(), size, call, FlashNumberDecode_AsNumber));
  CFlashArgument value(L"kept");
  EXPECT_FALSE(Serializer::DecodeResult(bytes.Chars(), size, value, FlashNumberDecode_AsNumber));
  // The refused result leaves the target's earlier value in place.
  EXPECT_EQ(value.m_strValue, L"kept");
}

}  // namespace FlashSerializerTestCases
