// The one implementation behind CItemStorage, CGoodsStorage and CCharmStorage: each store
// keeps a map from id to its own metadata type and hands it to these functions. Nothing here
// throws; one thread (the store's owner).
#pragma once

#include <map>
#include <memory>
#include <new>

#include <tinyxml.h>

#include "item/CatalogueFile.h"
#include "item/CatalogueFormat.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

template <class TMetadata>
using MetadataMap = std::map<int, TMetadata*>;

template <class TMetadata>
MetadataMap<TMetadata>* NewMetadataMap() {
  return new (std::nothrow) MetadataMap<TMetadata>();
}

template <class TMetadata>
void DeleteEntries(MetadataMap<TMetadata>& entries) {
  for (auto& entry : entries) delete entry.second;
  entries.clear();
}

template <class TMetadata>
void DeleteMetadataMap(MetadataMap<TMetadata>* entries) {
  if (!entries) return;
  DeleteEntries(*entries);
  delete entries;
}

template <class TMetadata>
const TMetadata* FindMetadata(const MetadataMap<TMetadata>* entries, int id) {
  if (!entries) return nullptr;
  const auto found = entries->find(id);
  return found == entries->end() ? nullptr : found->second;
}

// Deletes the entries of a map that is being built, when it is left.
template <class TMetadata>
class TEntriesGuard {
 public:
  explicit TEntriesGuard(MetadataMap<TMetadata>& entries) : m_entries(entries) {}
  ~TEntriesGuard() { DeleteEntries(m_entries); }
  TEntriesGuard(const TEntriesGuard&) = delete;
  TEntriesGuard& operator=(const TEntriesGuard&) = delete;

 private:
  MetadataMap<TMetadata>& m_entries;
};

// Loads the file at path into entries once. A loaded store answers true at once; a null
// path, an unreadable or malformed file, or running out of memory answer false and leave
// the store as it was.
template <class TMetadata>
bool LoadMetadataOnce(const wchar_t* path, const CatalogueFormat& format,
                      MetadataMap<TMetadata>* entries, bool& loaded) {
  if (loaded) return true;
  if (!path || !entries) return false;
  try {
    TiXmlDocument document;
    if (!LoadCatalogue(path, document)) return false;
    MetadataMap<TMetadata> fresh;
    TEntriesGuard<TMetadata> guard(fresh);  // after the swap it deletes the old entries
    for (const auto& entry : CollectEntries(document, format)) {
      if (fresh.count(entry.first)) continue;  // the first entry of an id stays
      std::unique_ptr<TMetadata> metadata(new TMetadata(entry.second));
      fresh.emplace(entry.first, metadata.get());
      metadata.release();
    }
    entries->swap(fresh);
  } catch (...) {
    return false;
  }
  loaded = true;
  return true;
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
