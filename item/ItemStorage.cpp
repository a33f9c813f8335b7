/*
 * Stores the items file's entries by id in one heap map that the shared MetadataStore templates
 * fill, search and free; when that map could not be allocated, lookups answer null.
 */
#include "item/ItemStorage.h"

#include "item/MetadataStore.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

CItemStorage::CItemStorage() : m_entries(NewMetadataMap<CItemMetadata>()), m_loaded(false) {}

CItemStorage::~CItemStorage() { DeleteMetadataMap(m_entries); }

bool CItemStorage::Load(const wchar_t* path) {
  return LoadMetadataOnce(path, kItemsFormat, m_entries, m_loaded);
}

const CItemMetadata* CItemStorage::GetItemMetadata(int id) const {
  return FindMetadata(m_entries, id);
}

bool CItemStorage::IsLoaded() const { return m_loaded; }

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
