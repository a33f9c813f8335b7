// The one XML parsing function that every XML reader goes through (configuration,
// Games.xml, Version.xml, Game.xml, LobbyConfig.xml, the item catalogues, the room
// configuration, the UI's skin files). The first byte picks the encoding; the rest is the
// file's bytes. TinyXML's own parser stops at the nesting limit, so a document it builds is
// never deeper, and one that reaches the limit is refused.
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "FuzzInput.h"
#include "utility/XmlConfig.h"

using namespace Ombra::Client::Utility;

namespace {

// Deepest element nesting of the document, walked with a stack of its own.
int DocumentDepth(const TiXmlDocument& document) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending;
  for (const TiXmlNode* child = document.FirstChild(); child != nullptr;
       child = child->NextSibling()) {
    pending.emplace_back(child, 1);
  }
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (node->ToElement() == nullptr) continue;
    if (depth > deepest) deepest = depth;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
      pending.emplace_back(child, depth + 1);
    }
  }
  return deepest;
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
  if (parsed) FUZZ_CHECK(DocumentDepth(document) <= kMaxXmlDepth);
  if (document.ErrorId() == TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP) FUZZ_CHECK(!parsed);
  return 0;
}
