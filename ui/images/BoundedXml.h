// Bounded XML reading for Skinwork's skin files and the Flash bridge: TinyXML parses
// recursively and trusts its input to end in a NUL, so every text is first checked by a flat
// scanner (nesting depth, embedded NULs, unterminated markup) and copied into a padded buffer.
// Files are opened by wide path and capped in size. Stateless apart from TinyXML's own
// module-wide whitespace switch, which ParseXmlBytes sets for its call only: UI thread only.
#pragma once

#include <cstddef>
#include <string>

#include <tinyxml.h>

#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

// Elements deeper than this are refused before TinyXML recurses into them.
constexpr int kMaxXmlDepth = 128;
// Skin XML files larger than this are refused (bytes).
constexpr std::size_t kMaxXmlFileBytes = 4 * 1024 * 1024;

struct XmlParseOptions {
  // Keeps every whitespace character of text as written. TinyXML otherwise collapses runs of
  // blanks and drops an element's text when it is blank only.
  bool keepWhitespace = false;
};

// Checks the bytes [data, data + size) and writes the text TinyXML is to parse into out,
// followed by padding NULs (part of out's size; the text ends at the first NUL). False for an
// embedded NUL, markup left open at the end, a closing tag that does not match, or nesting
// deeper than kMaxXmlDepth.
SKINWORK_API bool PrepareXmlText(const char* data, std::size_t size, const XmlParseOptions& options,
                                 std::string& out);

// Parses the bytes as UTF-8 into document. False, with nothing parsed, when they are refused
// or do not parse.
SKINWORK_API bool ParseXmlBytes(TiXmlDocument& document, const char* data, std::size_t size,
                                const XmlParseOptions& options);

// Reads the file at the wide path (at most kMaxXmlFileBytes) and parses it as above.
SKINWORK_API bool LoadXmlFile(TiXmlDocument& document, const wchar_t* path);

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
