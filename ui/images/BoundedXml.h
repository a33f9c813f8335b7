// XML texts of Skinwork that need more than the utility library's loader gives: the Flash
// bridge's movie texts, whose string whitespace must survive as written. A flat scanner checks
// the text first (unterminated markup, nesting) and rewrites an element's blank-only text as
// CDATA, which TinyXML keeps; the utility library's ParseXmlDocument then parses the copy.
// Skin files load through the utility library's LoadXmlDocument directly.
// Stateless apart from TinyXML's module-wide whitespace switch, which ParseXmlBytes sets for
// its call only: UI thread only.
#pragma once

#include <cstddef>
#include <string>

#include <tinyxml.h>

#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

// Elements deeper than this, as the scanner reads markup, are refused before parsing. Markup
// that TinyXML reads otherwise is bounded by TinyXML's own limit (Utility::kMaxXmlDepth).
constexpr int kMaxXmlDepth = 128;

struct XmlParseOptions {
  // Keeps every whitespace character of text as written. TinyXML otherwise collapses runs of
  // blanks and drops an element's text when it is blank only.
  bool keepWhitespace = false;
};

// Checks the bytes [data, data + size) and writes the text TinyXML is to parse into out,
// followed by padding NULs (part of out's size). The text ends at its first NUL, if any, as
// every text of the utility library's loader does. False for markup left open at the end, a
// closing tag that does not match, or nesting deeper than kMaxXmlDepth.
SKINWORK_API bool PrepareXmlText(const char* data, std::size_t size, const XmlParseOptions& options,
                                 std::string& out);

// Parses the bytes as UTF-8 into document. False, with nothing parsed, when they are refused
// or do not parse.
SKINWORK_API bool ParseXmlBytes(TiXmlDocument& document, const char* data, std::size_t size,
                                const XmlParseOptions& options);

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
