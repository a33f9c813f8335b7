// CItemMetadata: one entry of the items file. Holds its own copy of the XML element and reads
// each attribute when asked; an object built from no element answers -1 and empty texts.
// Owned by CItemStorage (or by whoever copies it); one thread at a time.
#pragma once

#include <string>

#include "item/ItemApi.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

class OMBRA_ITEM_API CItemMetadata {
 public:
  // Copies element (null = no element).
  explicit CItemMetadata(const TiXmlElement* element);
  CItemMetadata(const CItemMetadata& other);
  CItemMetadata& operator=(const CItemMetadata& other);
  ~CItemMetadata();

  int GetItemID() const;
  std::wstring GetName() const;
  std::wstring GetDescription() const;
  // Program folder\config\Item\<i_icon>; empty when the program folder is unknown.
  std::wstring GetIcon() const;

 protected:
  // -1 without an element, 0 for a missing attribute, else the attribute's atoi value.
  int GetIntegerAttribute(const char* name) const;
  // Empty without an element, for a missing or empty attribute, or for invalid UTF-8.
  std::wstring GetStringAttribute(const char* name) const;

 private:
  TiXmlElement* m_element;
};

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
