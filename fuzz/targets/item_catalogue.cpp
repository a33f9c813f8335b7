// The item, goods and charm catalogues: the shared parser over the file's bytes and the
// keyed entries of each format.
#include <set>

#include <tinyxml.h>

#include "FuzzInput.h"
#include "item/CatalogueFormat.h"

using namespace Ombra::Client::Lobby::Item;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TiXmlDocument document;
  if (!ParseCatalogue(reinterpret_cast<const char*>(data), size, document)) return 0;
  for (const CatalogueFormat* format : {&kItemsFormat, &kGoodsFormat, &kCharmsFormat}) {
    const KeyedEntries entries = CollectEntries(document, *format);
    std::set<int> keys;
    for (const auto& entry : entries) {
      FUZZ_CHECK(entry.first != kUnusedKey);
      FUZZ_CHECK(entry.second != nullptr);
      FUZZ_CHECK(keys.insert(entry.first).second);
    }
  }
  return 0;
}
