// Times the Flash bridge's XML on a result holding an array of 1,000 elements (numbers and
// strings, argument: element count): encoding the value and decoding the text. The floors are
// TinyXML alone doing the same work:
// - encode: building the same document from plain numbers and wide strings (numbers written
//   as the bridge writes them, strings turned into UTF-8) and printing it;
// - decode: parsing the same text (whitespace kept, as the bridge must) and reading the values
//   back (numbers with from_chars as the bridge reads them, strings to UTF-16 with invalid
//   UTF-8 refused) into values of the bridge's own shape, every field present, the array
//   counted and filled in place. The bridge's values are 128 bytes each by its interface; a
//   floor that read into 48-byte records timed a result of a third the size, and under Wine
//   the heap pages of the larger result are most of the decode's cost beyond the parse.
// Both floors' outputs are checked against the bridge's before timing.
// Blocks alternate after a warm-up; medians are printed as "name value" lines and the ratios.
//   bridge_xml_bench.exe [elements]
#include <windows.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "bench/BlockTimer.h"
#include "ui/flash/FlashSerializer.h"

using namespace Ombra::Client::UI;
using Ombra::Bench::NowUs;
using Ombra::Bench::RunInterleaved;
using Ombra::Bench::Side;

namespace {

const int kRepeats = 20;
const int kRounds = 15;

// The elements as a host holds them before it makes bridge values of them.
struct PlainElement {
  bool isNumber;
  double number;
  std::wstring text;
};

std::string Utf8(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}

// The bridge's document for the elements, built and printed with TinyXML alone.
std::string BuildAndPrint(const std::vector<PlainElement>& elements) {
  TiXmlElement array("array");
  for (size_t i = 0; i < elements.size(); ++i) {
    TiXmlElement* property = new TiXmlElement("property");
    array.LinkEndChild(property);
    property->SetAttribute("id", std::to_string(i).c_str());
    const PlainElement& element = elements[i];
    TiXmlElement* value = new TiXmlElement(element.isNumber ? "number" : "string");
    property->LinkEndChild(value);
    const std::string text = element.isNumber
                                 ? CFlashExternalInterfaceSerializer::FormatNumber(element.number)
                                 : Utf8(element.text);
    value->LinkEndChild(new TiXmlText(text.c_str()));
  }
  TiXmlPrinter printer;
  array.Accept(&printer);
  return printer.Str();
}

// Invalid UTF-8 gives no text, as the bridge reads it.
std::wstring Wide(const char* utf8) {
  if (utf8 == nullptr) return std::wstring();
  const int length = static_cast<int>(std::strlen(utf8));
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, nullptr, 0);
  std::wstring text(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, &text[0], units);
  return text;
}

// A value as the bridge's interface shapes one: a type and every field, whichever is
// meaningful. Reading into smaller records would time a smaller result than the one the
// bridge must give, not the bridge's own cost.
struct PlainValue {
  enum Type { kInvalid = -1, kNumber = 3, kString = 4, kArray = 5 };
  Type type = kInvalid;
  bool boolean = false;
  long integer = 0;
  double number = 0.0;
  std::wstring text;
  std::vector<PlainValue> items;
  std::map<std::wstring, PlainValue> entries;
};
static_assert(sizeof(PlainValue) == sizeof(CFlashArgument), "the floor's values are the bridge's");

// The array of the document, parsed and read with TinyXML alone: counted, then each element
// read in its place, numbers with from_chars as the bridge reads them.
PlainValue ParseAndRead(const std::string& text) {
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  TiXmlBase::SetCondenseWhiteSpace(true);
  PlainValue array;
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) return array;
  array.type = PlainValue::kArray;
  const TiXmlElement* first = root->FirstChildElement("property");
  size_t count = 0;
  for (const TiXmlElement* property = first; property != nullptr;
       property = property->NextSiblingElement())
    ++count;
  array.items.reserve(count);
  for (const TiXmlElement* property = first; property != nullptr;
       property = property->NextSiblingElement()) {
    array.items.emplace_back();
    PlainValue& item = array.items.back();
    const TiXmlElement* value = property->FirstChildElement();
    if (value == nullptr) continue;
    const char* content = value->GetText();
    if (value->ValueStr() == "number") {
      item.type = PlainValue::kNumber;
      if (content != nullptr) std::from_chars(content, content + std::strlen(content), item.number);
    } else {
      item.type = PlainValue::kString;
      item.text = Wide(content);
    }
  }
  return array;
}

// True when the floor read the values the bridge decodes.
bool SameValues(const PlainValue& plain, const CFlashArgument& value) {
  if (plain.items.size() != value.m_arrValue.size()) return false;
  for (size_t i = 0; i < plain.items.size(); ++i) {
    const PlainValue& a = plain.items[i];
    const CFlashArgument& b = value.m_arrValue[i];
    if (static_cast<int>(a.type) != static_cast<int>(b.m_eType)) return false;
    if (a.type == PlainValue::kNumber ? a.number != b.m_dValue : a.text != b.m_strValue)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::vector<PlainElement> plain;
  CFlashArgument value(0u, nullptr);
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      plain.push_back({true, i * 0.25, std::wstring()});
      value.AppendToArray(CFlashArgument(plain.back().number));
    } else {
      plain.push_back({false, 0.0, L"player " + std::to_wstring(i)});
      value.AppendToArray(CFlashArgument(plain.back().text.c_str()));
    }
  }
  const std::string text = CFlashExternalInterfaceSerializer::EncodeResult(value);
  {
    // (in a block: nothing of the check stays on the heap the timed sides share)
    CFlashArgument decoded;
    CFlashExternalInterfaceSerializer::DecodeResult(text.data(), text.size(), decoded,
                                                    FlashNumberDecode_AsNumber);
    if (BuildAndPrint(plain) != text || decoded.m_arrValue.size() != plain.size() ||
        !SameValues(ParseAndRead(text), decoded)) {
      std::printf("the floors' document or values differ from the bridge's\n");
      return 1;
    }
  }
  size_t sink = 0;

  Side encode("encode", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i)
      sink += CFlashExternalInterfaceSerializer::EncodeResult(value).size();
    return (NowUs() - start) / kRepeats;
  });
  Side print("tinyxml_build_print", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i) sink += BuildAndPrint(plain).size();
    return (NowUs() - start) / kRepeats;
  });
  Side decode("decode", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i) {
      CFlashArgument back;
      CFlashExternalInterfaceSerializer::DecodeResult(text.data(), text.size(), back,
                                                      FlashNumberDecode_AsNumber);
      sink += back.m_arrValue.size();
    }
    return (NowUs() - start) / kRepeats;
  });
  Side parse("tinyxml_parse_read", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i) sink += ParseAndRead(text).items.size();
    return (NowUs() - start) / kRepeats;
  });
  RunInterleaved({&encode, &print, &decode, &parse}, kRounds);
  std::printf("bridge_elements %d\nbridge_text_bytes %u\n", count,
              static_cast<unsigned>(text.size()));
  std::printf(
      "bridge_encode_us %.1f\nbridge_tinyxml_build_print_us %.1f\nbridge_decode_us "
      "%.1f\nbridge_tinyxml_parse_read_us %.1f\n",
      encode.median, print.median, decode.median, parse.median);
  std::printf("ratio bridge_%d_encode_vs_tinyxml_build_print %.2f\n", count,
              encode.median / print.median);
  std::printf("ratio bridge_%d_decode_vs_tinyxml_parse_read %.2f\n", count,
              decode.median / parse.median);
  return sink == 0 ? 1 : 0;
}
