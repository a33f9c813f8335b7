// The XML of the Flash ExternalInterface: "invoke" calls and single values, written and read
// with TinyXML. Decoders take a byte range of UTF-8 text from the movie and touch nothing but
// their outputs; nesting is bounded (BoundedXml.h, and TinyXML's own limit) and string
// whitespace is kept as written.
// Static operations only; UI thread (TinyXML's whitespace switch is module-wide).
#pragma once

#include <cstddef>
#include <string>

#include "ui/flash/FlashArgument.h"
#include "ui/layout/SkinworkExport.h"

class TiXmlElement;

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CFlashExternalInterfaceSerializer {
 public:
  // Null text fails. The call's name is set and the decoded arguments appended.
  static bool DecodeInvoke(const char* utf8Xml, CFlashExternalInterfaceCall& call,
                           enmFlashNumberDecodeMode mode);
  static bool DecodeInvoke(const char* data, std::size_t size, CFlashExternalInterfaceCall& call,
                           enmFlashNumberDecodeMode mode);
  // True when the text parsed as XML, whatever the value; value untouched otherwise.
  static bool DecodeResult(const char* utf8Xml, CFlashArgument& value,
                           enmFlashNumberDecodeMode mode);
  static bool DecodeResult(const char* data, std::size_t size, CFlashArgument& value,
                           enmFlashNumberDecodeMode mode);
  // One line, no blanks between elements.
  static std::string EncodeInvoke(CFlashExternalInterfaceCall& call);
  // TinyXML's default layout: four blanks per level, a line break after each element.
  static std::string EncodeResult(const CFlashArgument& value);

  // The text of a number: sixteen significant digits, seventeen where sixteen would not
  // read back as the same double; NaN and the infinities as ActionScript writes them.
  static std::string FormatNumber(double value);

 protected:
  CFlashExternalInterfaceSerializer();
  ~CFlashExternalInterfaceSerializer();

  static void DecodeValue(TiXmlElement* element, CFlashArgument& value,
                          enmFlashNumberDecodeMode mode);
  static void DecodeArray(TiXmlElement* element, CFlashArgument& value,
                          enmFlashNumberDecodeMode mode);
  static void DecodeDictionary(TiXmlElement* element, CFlashArgument& value,
                               enmFlashNumberDecodeMode mode);
  // element arrives named "null"; null and invalid values leave it so.
  static void EncodeValue(TiXmlElement* element, const CFlashArgument& value);
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
