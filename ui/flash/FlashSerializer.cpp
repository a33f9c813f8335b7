/*
 * Converts between CFlashArgument values and the ExternalInterface XML. Decoding parses a bounded
 * byte range with whitespace kept, then walks the elements recursively: the element name chooses
 * the type, array and object children are property elements that each wrap one value element, and
 * numbers are read as doubles or as 32-bit integers according to the mode. Encoding builds a
 * TinyXML tree whose elements start named null and are renamed by EncodeValue to the value's type,
 * then prints it compactly for invoke calls and in TinyXML's layout for results. Text crosses
 * between wide strings and UTF-8 at the edges.
 */
#include "ui/flash/FlashSerializer.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <tinyxml.h>

#include "ui/images/BoundedXml.h"
#include "utility/Utf8.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace UI {

namespace {

const char kInvoke[] = "invoke";
const char kArguments[] = "arguments";
const char kProperty[] = "property";
const char kName[] = "name";
const char kReturnType[] = "returntype";
const char kReturnTypeXml[] = "xml";
const char kId[] = "id";
const char kNull[] = "null";
const char kUndefined[] = "undefined";
const char kTrue[] = "true";
const char kFalse[] = "false";
const char kNumber[] = "number";
const char kString[] = "string";
const char kArray[] = "array";
const char kObject[] = "object";

// ActionScript's own texts of the numbers that have no digits.
const char kNaN[] = "NaN";
const char kInfinity[] = "Infinity";
const char kMinusInfinity[] = "-Infinity";
// Significant digits of a written number; every double reads back from seventeen.
const int kNumberDigits = 16;
const int kNumberDigitsExact = 17;

// The six characters isspace accepts in the C locale, checked without consulting the locale.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Read the way atol reads (blanks, a sign, digits up to the first other character, 0 without
// digits), but a value beyond 32 bits is refused instead of wrapped.
bool ReadInteger(const char* text, long& value) {
  value = 0;
  // Absent text reads as 0 and succeeds, as does text with no digits.
  if (text == nullptr) return true;
  while (IsBlank(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // The integer of a value is 32 bits, whatever the size of long where this is built.
  const long long largest = INT32_MAX;
  long long magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    // Stopping just past the largest magnitude keeps the product from overflowing; largest + 1 is
    // let through for the lowest value, so "-2147483648" passes while "2147483648" is refused
    // below.
    if (magnitude > largest + 1) return false;
  }
  const long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > largest || signedValue < -largest - 1) return false;
  value = static_cast<long>(signedValue);
  return true;
}

// Read the way atof reads, independent of the C locale's decimal point.
double ReadNumber(const char* text) {
  if (text == nullptr) return 0.0;
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
    // A second sign, as in "--5", reads as 0 as atof does; from_chars itself takes neither blanks
    // nor a leading '+', which is why they are handled above.
    if (*text == '+' || *text == '-') return 0.0;
  }
  const char* end = text + std::strlen(text);
  double value = 0.0;
  // from_chars stops at the first character it cannot use, so "12abc" reads 12.
  const std::from_chars_result read = std::from_chars(text, end, value);
  if (read.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: strtod's answer, infinity or zero.
    const char* exponent = std::strpbrk(text, "eE");
    // A minus after the exponent means underflow: "1e-400" gives 0 and "1e400" infinity, with the
    // sign applied afterwards.
    value =
        exponent != nullptr && exponent[1] == '-' ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (read.ec != std::errc()) {
    // Text with no number in it reads as 0.
    value = 0.0;
  }
  return negative ? -value : value;
}

void SetText(TiXmlElement* element, const std::string& text) {
  element->LinkEndChild(new TiXmlText(text.c_str()));
}

std::string ToUtf8(const std::wstring& text) {
  std::string utf8;
  Utility::WideToUtf8String(text.c_str(), utf8);  // fails to the empty text
  return utf8;
}

bool ToWide(const char* utf8, std::wstring& text) {
  // An empty result counts as failure, so callers refuse a missing or empty name or id attribute.
  return Utility::Utf8ToWideString(utf8, text) && !text.empty();
}

std::string Print(const TiXmlElement& element, bool compact) {
  TiXmlPrinter printer;
  if (compact) {
    printer.SetIndent("");
    printer.SetLineBreak("");
  }
  element.Accept(&printer);
  return printer.Str();
}

bool Parse(TiXmlDocument& document, const char* data, std::size_t size) {
  // More than the loader takes: refused by its size, before any of it is scanned or copied.
  if (size > Utility::kMaxXmlBytes) return false;
  XmlParseOptions options;
  // Keeps the spaces in string text, so " a " comes back as " a " rather than collapsed.
  options.keepWhitespace = true;
  return ParseXmlBytes(document, data, size, options);
}

}  // namespace

CFlashExternalInterfaceSerializer::CFlashExternalInterfaceSerializer() = default;

CFlashExternalInterfaceSerializer::~CFlashExternalInterfaceSerializer() = default;

std::string CFlashExternalInterfaceSerializer::FormatNumber(double value) {
  if (std::isnan(value)) return kNaN;
  if (std::isinf(value)) return value < 0 ? kMinusInfinity : kInfinity;
  // Sixteen significant digits in default notation, as a stream writes them, and seventeen
  // for the values that sixteen do not bring back.
  char text[64];
  // 0.1 prints "0.1" at sixteen digits and reads back equal, so it is returned; 0.1 + 0.2 prints
  // "0.3" at sixteen, which reads back as a different double, so the second pass gives
  // "0.30000000000000004".
  for (int precision = kNumberDigits; precision <= kNumberDigitsExact; ++precision) {
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, precision);
    double back = 0.0;
    std::from_chars(text, written.ptr, back);
    // The seventeen-digit pass returns whatever it reads back as.
    if (back == value || precision == kNumberDigitsExact) return std::string(text, written.ptr);
  }
  return std::string();
}

bool CFlashExternalInterfaceSerializer::DecodeInvoke(const char* utf8Xml,
                                                     CFlashExternalInterfaceCall& call,
                                                     enmFlashNumberDecodeMode mode) {
  if (utf8Xml == nullptr) return false;
  return DecodeInvoke(utf8Xml, std::strlen(utf8Xml), call, mode);
}

bool CFlashExternalInterfaceSerializer::DecodeInvoke(const char* data, std::size_t size,
                                                     CFlashExternalInterfaceCall& call,
                                                     enmFlashNumberDecodeMode mode) {
  TiXmlDocument document;
  if (!Parse(document, data, size)) return false;
  // Only the first top-level invoke element is read.
  TiXmlElement* invoke = document.FirstChildElement(kInvoke);
  if (invoke == nullptr) return false;
  std::wstring name;
  if (!ToWide(invoke->Attribute(kName), name)) return false;
  call.SetFunctionName(name.c_str());
  TiXmlElement* arguments = invoke->FirstChildElement(kArguments);
  // A call without an arguments element is valid and has no arguments.
  if (arguments == nullptr) return true;
  for (TiXmlElement* item = arguments->FirstChildElement(); item != nullptr;
       item = item->NextSiblingElement()) {
    CFlashArgument argument;
    // An element with an unknown name stays an invalid argument but is still appended, so later
    // arguments keep their positions.
    DecodeValue(item, argument, mode);
    call.AddArgument(argument);
  }
  return true;
}

bool CFlashExternalInterfaceSerializer::DecodeResult(const char* utf8Xml, CFlashArgument& value,
                                                     enmFlashNumberDecodeMode mode) {
  if (utf8Xml == nullptr) return false;
  return DecodeResult(utf8Xml, std::strlen(utf8Xml), value, mode);
}

bool CFlashExternalInterfaceSerializer::DecodeResult(const char* data, std::size_t size,
                                                     CFlashArgument& value,
                                                     enmFlashNumberDecodeMode mode) {
  TiXmlDocument document;
  if (!Parse(document, data, size)) return false;
  // RootElement is null for a document with no element; DecodeValue then leaves value invalid, and
  // this still returns true.
  DecodeValue(document.RootElement(), value, mode);
  return true;
}

std::string CFlashExternalInterfaceSerializer::EncodeInvoke(CFlashExternalInterfaceCall& call) {
  TiXmlElement invoke(kInvoke);
  invoke.SetAttribute(kName, ToUtf8(call.GetFunctionName()).c_str());
  // Asks the movie to answer in this XML, which DecodeResult then reads.
  invoke.SetAttribute(kReturnType, kReturnTypeXml);
  if (call.GetArgumentsCount() > 0) {
    TiXmlElement* arguments = new TiXmlElement(kArguments);
    invoke.LinkEndChild(arguments);
    for (unsigned i = 0; i < call.GetArgumentsCount(); ++i) {
      TiXmlElement* item = new TiXmlElement(kNull);
      // Linked before encoding, so the tree owns and frees it; EncodeValue then renames it from
      // null to the value's type.
      arguments->LinkEndChild(item);
      EncodeValue(item, call.GetArgument(i));
    }
  }
  return Print(invoke, true);
}

std::string CFlashExternalInterfaceSerializer::EncodeResult(const CFlashArgument& value) {
  TiXmlElement element(kNull);
  EncodeValue(&element, value);
  return Print(element, false);
}

void CFlashExternalInterfaceSerializer::DecodeValue(TiXmlElement* element, CFlashArgument& value,
                                                    enmFlashNumberDecodeMode mode) {
  // Resets first, so an unknown name, a missing element or a refused integer leaves value invalid.
  value.Reset();
  if (element == nullptr) return;
  const std::string& name = element->ValueStr();
  // Both undefined and null read as Null.
  if (name == kNull || name == kUndefined) {
    value.SetAsNull();
  } else if (name == kTrue) {
    value.SetAsBoolean(true);
  } else if (name == kFalse) {
    value.SetAsBoolean(false);
  } else if (name == kString) {
    value.m_eType = FlashArgument_String;
    Utility::Utf8ToWideString(element->GetText(), value.m_strValue);  // none or bad UTF-8: empty
  } else if (name == kNumber) {
    if (mode == FlashNumberDecode_AsInteger) {
      long integer = 0;
      // In integer mode a value beyond 32 bits, such as 3000000000, leaves the argument invalid;
      // reading stops at the point, so "2.9" gives 2.
      if (ReadInteger(element->GetText(), integer)) value.SetAsNumber(integer);
    } else {
      // In number mode every number element becomes a double, even "7".
      value.SetAsNumber(ReadNumber(element->GetText()));
    }
  } else if (name == kArray) {
    DecodeArray(element, value, mode);
  } else if (name == kObject) {
    DecodeDictionary(element, value, mode);
  }
}

void CFlashExternalInterfaceSerializer::DecodeArray(TiXmlElement* element, CFlashArgument& value,
                                                    enmFlashNumberDecodeMode mode) {
  value.m_eType = FlashArgument_Array;  // an array without properties is an empty array
  // The id attributes are not read: elements take their places in document order.
  TiXmlElement* first = element->FirstChildElement(kProperty);
  std::size_t count = 0;
  // From the first property on, every sibling element is counted and decoded whatever its name;
  // both loops walk the same list.
  for (TiXmlElement* property = first; property != nullptr;
       property = property->NextSiblingElement())
    ++count;
  // Each element is decoded in its place: no copy of it, and no vector grown step by step.
  value.m_arrValue.reserve(value.m_arrValue.size() + count);
  for (TiXmlElement* property = first; property != nullptr;
       property = property->NextSiblingElement()) {
    value.m_arrValue.emplace_back();
    // A property with no child element adds an invalid element in its place.
    DecodeValue(property->FirstChildElement(), value.m_arrValue.back(), mode);
  }
}

void CFlashExternalInterfaceSerializer::DecodeDictionary(TiXmlElement* element,
                                                         CFlashArgument& value,
                                                         enmFlashNumberDecodeMode mode) {
  value.m_eType = FlashArgument_Dictionary;  // likewise an object without usable properties
  for (TiXmlElement* property = element->FirstChildElement(kProperty); property != nullptr;
       property = property->NextSiblingElement()) {
    std::wstring key;
    TiXmlElement* child = property->FirstChildElement();
    // Properties with a missing, empty or unconvertible id, or with no value element, are skipped.
    if (!ToWide(property->Attribute(kId), key) || child == nullptr) continue;
    // Decoded in its place; a later property of the same id overwrites the earlier value.
    DecodeValue(child, value.m_dicValue[key], mode);
  }
}

void CFlashExternalInterfaceSerializer::EncodeValue(TiXmlElement* element,
                                                    const CFlashArgument& value) {
  switch (value.m_eType) {
    case FlashArgument_Boolean:
      element->SetValue(value.m_bValue ? kTrue : kFalse);
      break;
    case FlashArgument_Integer:
      element->SetValue(kNumber);
      // Integers go out as plain decimal, so 42 is written "42".
      SetText(element, std::to_string(value.m_lValue));
      break;
    case FlashArgument_Number:
      element->SetValue(kNumber);
      SetText(element, FormatNumber(value.m_dValue));
      break;
    case FlashArgument_String:
      element->SetValue(kString);
      SetText(element, ToUtf8(value.m_strValue));
      break;
    case FlashArgument_Array:
      element->SetValue(kArray);
      for (std::size_t i = 0; i < value.m_arrValue.size(); ++i) {
        TiXmlElement* property = new TiXmlElement(kProperty);
        element->LinkEndChild(property);
        // Ids are written by position, 0, 1, 2 and so on.
        property->SetAttribute(kId, std::to_string(i).c_str());
        TiXmlElement* item = new TiXmlElement(kNull);
        property->LinkEndChild(item);
        EncodeValue(item, value.m_arrValue[i]);
      }
      break;
    case FlashArgument_Dictionary:
      element->SetValue(kObject);
      // std::map yields the properties in key order, not in insertion order.
      for (const auto& entry : value.m_dicValue) {
        TiXmlElement* property = new TiXmlElement(kProperty);
        element->LinkEndChild(property);
        // A key that fails to convert is written as an empty id, which the decoder then skips.
        property->SetAttribute(kId, ToUtf8(entry.first).c_str());
        TiXmlElement* item = new TiXmlElement(kNull);
        property->LinkEndChild(item);
        EncodeValue(item, entry.second);
      }
      break;
    default:
      break;  // null and invalid stay "null"
  }
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
