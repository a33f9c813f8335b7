// CCharmMetadata: one entry of the charms file. Holds its own copy of the XML element and
// reads each attribute when asked; an object built from no element answers -1 and empty
// texts. Owned by CCharmStorage (or by whoever copies it); one thread at a time.
#pragma once

#include <string>

#include "item/ItemApi.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

class OMBRA_ITEM_API CCharmMetadata {
 public:
  // Copies element (null = no element).
  explicit CCharmMetadata(const TiXmlElement* element);
  CCharmMetadata(const CCharmMetadata& other);
  CCharmMetadata& operator=(const CCharmMetadata& other);
  ~CCharmMetadata();

  int GetItemID() const;
  std::wstring GetName() const;
  std::wstring GetDescription() const;
  int GetCommonPrice() const;
  int GetDiscountPrice() const;
  int GetVIPPrice() const;
  int GetEncashPrice() const;
  // Whether the buyer may write a note with the charm (c_note_flag not 0).
  bool IsMemoEnabled() const;
  std::wstring GetDefaultMemo() const;
  // Program folder\config\Item\<c_icon>; empty when the program folder is unknown.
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
