// CItemStorage: the read-only store of the items file, keyed by id. Loaded once; later loads
// keep what the first one read. The store owns its entries: pointers that it hands out stay
// valid as long as the store. One thread (the host's); not copyable.
#pragma once

#include <map>

#include "item/ItemApi.h"
#include "item/ItemMetadata.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

class OMBRA_ITEM_API CItemStorage {
 public:
  CItemStorage();
  ~CItemStorage();
  CItemStorage(const CItemStorage&) = delete;
  CItemStorage& operator=(const CItemStorage&) = delete;

  // Reads the file at path (UTF-8 XML) unless the store is loaded already, which answers
  // true at once. False for a null path or a file that cannot be read or parsed; the store
  // then stays unloaded and may be loaded later.
  bool Load(const wchar_t* path);
  // The entry with this id, or null; owned by the store.
  const CItemMetadata* GetItemMetadata(int id) const;
  bool IsLoaded() const;

 private:
  std::map<int, CItemMetadata*>* m_entries;
  bool m_loaded;
};

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
