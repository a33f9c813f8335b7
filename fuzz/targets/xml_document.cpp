// The one XML parsing function that every XML reader goes through (configuration,
// Games.xml, Version.xml, Game.xml, LobbyConfig.xml, the item catalogues, the room
// configuration, the UI's skin files), as a text and as a file's bytes. The first byte picks
// the encoding and the road; the rest is the text. TinyXML's own parser stops at the nesting
// limit and at the cap on attributes per element, so a document it builds is never deeper or
// wider, and one that reaches either is refused. A text ends at its first NUL: the bytes parse
// as the text before it.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "FuzzInput.h"
#include "utility/XmlConfig.h"

using namespace Ombra::Client::Utility;

namespace {

// Deepest element nesting of the document and most attributes on one element, walked with a
// stack of its own.
struct Extent {
  int depth = 0;
  int attributes = 0;
};

Extent DocumentExtent(const TiXmlDocument& document) {
  Extent extent;
  std::vector<std::pair<const TiXmlNode*, int>> pending;
  for (const TiXmlNode* child = document.FirstChild(); child != nullptr;
       child = child->NextSibling()) {
    pending.emplace_back(child, 1);
  }
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    const TiXmlElement* element = node->ToElement();
    if (element == nullptr) continue;
    if (depth > extent.depth) extent.depth = depth;
    int attributes = 0;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
      ++attributes;
    }
    if (attributes > extent.attributes) extent.attributes = attributes;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
      pending.emplace_back(child, depth + 1);
    }
  }
  return extent;
}

std::string Printed(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.Str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TiXmlEncoding kEncodings[] = {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8,
                                             TIXML_ENCODING_LEGACY};
  static bool (*const kRoads[])(TiXmlDocument&, const char*, size_t, TiXmlEncoding) = {
      ParseXmlDocument, ParseXmlFileBytes};
  OmbraFuzz::Selected in;
  if (!OmbraFuzz::Select(data, size, 6, &in)) return 0;
  const TiXmlEncoding encoding = kEncodings[in.choice % 3];
  const auto parse = kRoads[in.choice / 3];
  const char* text = reinterpret_cast<const char*>(in.data);
  TiXmlDocument document;
  const bool parsed = parse(document, text, in.size, encoding);
  FUZZ_CHECK(parsed != document.Error());
  if (parsed) {
    const Extent extent = DocumentExtent(document);
    FUZZ_CHECK(extent.depth <= kMaxXmlDepth);
    FUZZ_CHECK(extent.attributes <= kMaxXmlAttributes);
  }
  if (document.ErrorId() == TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP ||
      document.ErrorId() == TiXmlBase::TIXML_ERROR_TOO_MANY_ATTRIBUTES) {
    FUZZ_CHECK(!parsed);
  }
  const void* nul = in.size != 0 ? std::memchr(text, 0, in.size) : nullptr;
  if (nul != nullptr) {
    TiXmlDocument beforeNul;
    parse(beforeNul, text, static_cast<size_t>(static_cast<const char*>(nul) - text), encoding);
    FUZZ_CHECK(beforeNul.ErrorId() == document.ErrorId());
    FUZZ_CHECK(Printed(beforeNul) == Printed(document));
  }
  return 0;
}
