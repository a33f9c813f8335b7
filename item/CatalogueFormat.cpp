/*
 * Names the three catalogue layouts and decodes a catalogue. ParseCatalogue fills a document from
 * bytes, then CollectEntries walks it for one format and pairs each entry element with its integer
 * key.
 */
#include "item/CatalogueFormat.h"

#include <cstdlib>
#include <set>

#include <tinyxml.h>

#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

const CatalogueFormat kItemsFormat = {"market_item", "item", "i_id"};
const CatalogueFormat kGoodsFormat = {"market_goods", "goods", "g_id"};
const CatalogueFormat kCharmsFormat = {"market_charm_item", "item", "c_id"};

bool ParseCatalogue(const char* bytes, std::size_t size, TiXmlDocument& document) {
  return bytes && Utility::ParseXmlFileBytes(document, bytes, size, TIXML_ENCODING_UTF8);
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
    // atoi reads a leading number, so the key 7x gives 7. A key with no leading number gives 0,
    // which counts as a real key.
    const int id = std::atoi(key);
    // insert reports false for a key already seen, so the first entry with a given key is the one
    // kept.
    if (id == kUnusedKey || !seen.insert(id).second) continue;
    entries.push_back(std::make_pair(id, entry));
  }
  return entries;
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
