/*
 * Holds the charm entries in a map made by NewMetadataMap and released in the destructor. Loading
 * and lookup by id are left to the MetadataStore helpers with the charms format, and m_loaded is
 * handed to the loader along with the map.
 */
#include "item/CharmStorage.h"

#include "item/MetadataStore.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

CCharmStorage::CCharmStorage() : m_entries(NewMetadataMap<CCharmMetadata>()), m_loaded(false) {}

CCharmStorage::~CCharmStorage() { DeleteMetadataMap(m_entries); }

bool CCharmStorage::Load(const wchar_t* path) {
  return LoadMetadataOnce(path, kCharmsFormat, m_entries, m_loaded);
}

const CCharmMetadata* CCharmStorage::GetCharmMetadata(int id) const {
  return FindMetadata(m_entries, id);
}

bool CCharmStorage::IsLoaded() const { return m_loaded; }

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
