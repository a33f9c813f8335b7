/*
 * Keeps the goods file's entries by id in one heap-allocated map, which the shared MetadataStore
 * templates fill, search and free, exactly as the items store does with its own map.
 */
#include "item/GoodsStorage.h"

#include "item/MetadataStore.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

CGoodsStorage::CGoodsStorage() : m_entries(NewMetadataMap<CGoodsMetadata>()), m_loaded(false) {}

CGoodsStorage::~CGoodsStorage() { DeleteMetadataMap(m_entries); }

bool CGoodsStorage::Load(const wchar_t* path) {
  return LoadMetadataOnce(path, kGoodsFormat, m_entries, m_loaded);
}

const CGoodsMetadata* CGoodsStorage::GetGoodsMetadata(int id) const {
  return FindMetadata(m_entries, id);
}

bool CGoodsStorage::IsLoaded() const { return m_loaded; }

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
