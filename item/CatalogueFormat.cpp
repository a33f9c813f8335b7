#include "item/CatalogueFormat.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <tinyxml.h>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

const CatalogueFormat kItemsFormat = {"market_item", "item", "i_id"};
const CatalogueFormat kGoodsFormat = {"market_goods", "goods", "g_id"};
const CatalogueFormat kCharmsFormat = {"market_charm_item", "item", "c_id"};

namespace {

const char kCarriageReturn = '\r';
const char kLineFeed = '\n';

// The text up to the first NUL with CR LF and lone CR turned into LF.
std::string NormalizedText(const char* bytes, std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
    if (bytes[i] == kCarriageReturn) {
      text += kLineFeed;
      if (i + 1 < size && bytes[i + 1] == kLineFeed) ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

// Position just after the first occurrence of terminator at or after from; npos if none.
std::size_t After(const std::string& text, std::size_t from, const char* terminator) {
  std::size_t found = text.find(terminator, from);
  return found == std::string::npos ? found : found + std::strlen(terminator);
}

bool StartsWith(const std::string& text, std::size_t at, const char* prefix) {
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// End of the start tag that opens at open (just after its '>'), skipping quoted attribute
// values; npos if the tag never ends. selfClosing tells whether it ends with "/>".
std::size_t EndOfStartTag(const std::string& text, std::size_t open, bool& selfClosing) {
  char quote = 0;
  char previous = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if ((c == '"' || c == '\'') && previous == '=') {
      quote = c;
    } else if (c == '>') {
      selfClosing = previous == '/';
      return i + 1;
    }
    if (c != ' ' && c != '\t' && c != '\n') previous = c;
  }
  return std::string::npos;
}

// Whether the elements of text nest deeper than kMaxNesting. Counts start and end tags,
// skipping comments, CDATA, declarations and quoted attribute values; it errs towards
// counting deeper, never shallower, than the parser will go.
bool NestsTooDeep(const std::string& text) {
  std::size_t depth = 0;
  std::size_t at = text.find('<');
  while (at != std::string::npos && at < text.size()) {
    std::size_t next;
    if (StartsWith(text, at, "<!--")) {
      next = After(text, at + 4, "-->");
    } else if (StartsWith(text, at, "<![CDATA[")) {
      next = After(text, at + 9, "]]>");
    } else if (StartsWith(text, at, "<?") || StartsWith(text, at, "<!")) {
      next = After(text, at + 2, ">");
    } else if (StartsWith(text, at, "</")) {
      if (depth > 0) --depth;
      next = After(text, at + 2, ">");
    } else {
      bool selfClosing = false;
      next = EndOfStartTag(text, at, selfClosing);
      if (!selfClosing && ++depth > kMaxNesting) return true;
    }
    if (next == std::string::npos) break;
    at = text.find('<', next);
  }
  return false;
}

}  // namespace

bool ParseCatalogue(const char* bytes, std::size_t size, TiXmlDocument& document) {
  if (!bytes) return false;
  const std::string text = NormalizedText(bytes, size);
  if (NestsTooDeep(text)) return false;
  document.Parse(text.c_str(), 0, TIXML_ENCODING_UTF8);
  return !document.Error();
}

KeyedEntries CollectEntries(const TiXmlDocument& document, const CatalogueFormat& format) {
  KeyedEntries entries;
  const TiXmlNode* root = document.FirstChild(format.root);
  if (!root) return entries;
  std::set<int> seen;
  for (const TiXmlElement* entry = root->FirstChildElement(format.entry); entry;
       entry = entry->NextSiblingElement(format.entry)) {
    const char* key = entry->Attribute(format.key);
    if (!key) continue;
    const int id = std::atoi(key);
    if (id == kUnusedKey || !seen.insert(id).second) continue;
    entries.push_back(std::make_pair(id, entry));
  }
  return entries;
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
