// CGoodsMetadata: one entry of the goods file: a bundle of items with its prices. Holds its
// own copy of the XML element and reads each attribute when asked; an object built from no
// element answers -1 and empty texts. Owned by CGoodsStorage (or by whoever copies it).
#pragma once

#include <string>

#include "item/ItemApi.h"
#include "item/ItemsInGoodsVisitor.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

class OMBRA_ITEM_API CGoodsMetadata {
 public:
  // Copies element (null = no element).
  explicit CGoodsMetadata(const TiXmlElement* element);
  CGoodsMetadata(const CGoodsMetadata& other);
  CGoodsMetadata& operator=(const CGoodsMetadata& other);
  ~CGoodsMetadata();

  int GetGoodsID() const;
  std::wstring GetName() const;
  std::wstring GetDescription() const;
  int GetCommonPrice() const;
  int GetDiscountPrice() const;
  int GetVIPPrice() const;
  int GetRenewPrice() const;

  // Calls visitor with (id, count) of the first child element named "item:" and of every
  // element after it, whatever its name, until the visitor answers false.
  void Accept(IItemsInGoodsVisitor* visitor) const;

 protected:
  // -1 without an element, 0 for a missing attribute, else the attribute's atoi value.
  int GetIntegerAttribute(const TiXmlElement* element, const char* name) const;
  // Empty without an element, for a missing or empty attribute, or for invalid UTF-8.
  std::wstring GetStringAttribute(const TiXmlElement* element, const char* name) const;

 private:
  TiXmlElement* m_element;
};

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
