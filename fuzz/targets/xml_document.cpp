// The one XML parsing function that every XML reader goes through (configuration,
// Games.xml, Version.xml, Game.xml, LobbyConfig.xml, the item catalogues, the room
// configuration, the UI's skin files). The first byte picks the encoding; the rest is the
// file's bytes. TinyXML's own parser stops at the nesting limit and at the cap on attributes
// per element, so a document it builds is never deeper or wider, and one that reaches either
// is refused.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TiXmlEncoding kEncodings[] = {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8,
                                             TIXML_ENCODING_LEGACY};
  OmbraFuzz::Selected in;
  if (!OmbraFuzz::Select(data, size, 3, &in)) return 0;
  const char* text = reinterpret_cast<const char*>(in.data);
  TiXmlDocument document;
  const bool parsed = ParseXmlDocument(document, text, in.size, kEncodings[in.choice]);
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
  return 0;
}
