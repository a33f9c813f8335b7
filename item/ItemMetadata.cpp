/*
 * Wraps one catalogue XML element in a copy that the object owns. Every getter reads its attribute
 * from that copy on each call through the shared attribute readers, so nothing is cached and two
 * copies never share an element.
 */
#include "item/ItemMetadata.h"

#include <tinyxml.h>

#include "item/ElementAttributes.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

CItemMetadata::CItemMetadata(const TiXmlElement* element) : m_element(CopyElement(element)) {}

CItemMetadata::CItemMetadata(const CItemMetadata& other)
    : m_element(CopyElement(other.m_element)) {}

CItemMetadata& CItemMetadata::operator=(const CItemMetadata& other) {
  ReplaceElement(m_element, other.m_element);
  return *this;
}

// Deletes the element copied in by the constructor or by assignment; for an object built without
// an element this is a delete of null, which does nothing.
CItemMetadata::~CItemMetadata() { delete m_element; }

int CItemMetadata::GetItemID() const { return GetIntegerAttribute("i_id"); }
std::wstring CItemMetadata::GetName() const { return GetStringAttribute("i_name"); }
std::wstring CItemMetadata::GetDescription() const { return GetStringAttribute("i_description"); }
std::wstring CItemMetadata::GetIcon() const { return ReadIconAttribute(m_element, "i_icon"); }

int CItemMetadata::GetIntegerAttribute(const char* name) const {
  return ReadIntegerAttribute(m_element, name);
}

std::wstring CItemMetadata::GetStringAttribute(const char* name) const {
  return ReadStringAttribute(m_element, name);
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
