// The three catalogue file formats and the decoder that they share. The decoder works on a
// byte range only (no file, window or thread), so it can be driven with any bytes.
#pragma once

#include "utility/XmlConfig.h"

#include <cstddef>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

// Where the entries of one file stand: the document's first child node named root, its
// child elements named entry, each keyed by the integer attribute key.
struct CatalogueFormat {
  const char* root;
  const char* entry;
  const char* key;
};

extern const CatalogueFormat kItemsFormat;   // market_item / item / i_id
extern const CatalogueFormat kGoodsFormat;   // market_goods / goods / g_id
extern const CatalogueFormat kCharmsFormat;  // market_charm_item / item / c_id

// Key that marks an entry as absent from the store.
const int kUnusedKey = -1;

// Deepest element nesting accepted: the utility library's limit for every XML text. The files
// nest three levels; the limit keeps the recursive parser far from the end of the stack.
const std::size_t kMaxNesting = Utility::kMaxXmlDepth;

// Parses a file's bytes as UTF-8 XML into document through Utility::ParseXmlFileBytes, as the
// stores' loading of the file does: line ends normalised, the text ending at its first NUL.
// False when the text is empty, not well-formed, nested deeper than kMaxNesting or has an
// element with more than Utility::kMaxXmlAttributes attributes.
bool ParseCatalogue(const char* bytes, std::size_t size, TiXmlDocument& document);

// The entries of a parsed document in document order, with their keys: entries without the
// key attribute or with the key -1 are left out, and of several entries with one key only
// the first is kept. The elements belong to document.
typedef std::vector<std::pair<int, const TiXmlElement*>> KeyedEntries;
KeyedEntries CollectEntries(const TiXmlDocument& document, const CatalogueFormat& format);

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
