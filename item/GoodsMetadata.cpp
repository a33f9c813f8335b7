/*
 * Implements one goods entry over its own deep copy of an XML element, with the same copy,
 * assignment and delete rules as the charm entry. The getters read g_ attributes of the held
 * element. Accept walks the element's children and reports each child's id and count to a visitor.
 * The attribute helpers take the element as an argument so that Accept can read child elements
 * with them too.
 */
#include "item/GoodsMetadata.h"

#include <tinyxml.h>

#include "item/ElementAttributes.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

namespace {

// The walk of Accept starts at the first child element of this name (the colon belongs to
// the name) and then takes every following element, whatever its name.
const char kFirstItemElement[] = "item:";

}  // namespace

CGoodsMetadata::CGoodsMetadata(const TiXmlElement* element) : m_element(CopyElement(element)) {}

CGoodsMetadata::CGoodsMetadata(const CGoodsMetadata& other)
    : m_element(CopyElement(other.m_element)) {}

CGoodsMetadata& CGoodsMetadata::operator=(const CGoodsMetadata& other) {
  ReplaceElement(m_element, other.m_element);
  return *this;
}

CGoodsMetadata::~CGoodsMetadata() { delete m_element; }

int CGoodsMetadata::GetGoodsID() const { return GetIntegerAttribute(m_element, "g_id"); }
std::wstring CGoodsMetadata::GetName() const { return GetStringAttribute(m_element, "g_name"); }
std::wstring CGoodsMetadata::GetDescription() const {
  return GetStringAttribute(m_element, "g_description");
}
int CGoodsMetadata::GetCommonPrice() const {
  return GetIntegerAttribute(m_element, "g_comm_price");
}
int CGoodsMetadata::GetDiscountPrice() const {
  return GetIntegerAttribute(m_element, "g_discount_price");
}
int CGoodsMetadata::GetVIPPrice() const { return GetIntegerAttribute(m_element, "g_vip_price"); }
int CGoodsMetadata::GetRenewPrice() const {
  return GetIntegerAttribute(m_element, "g_renew_price");
}

void CGoodsMetadata::Accept(IItemsInGoodsVisitor* visitor) const {
  if (!m_element || !visitor) return;
  for (const TiXmlElement* item = m_element->FirstChildElement(kFirstItemElement); item;
       item = item->NextSiblingElement()) {
    // A child without an id or count attribute reports 0 for it. A false answer from the visitor
    // ends the walk at once.
    if (!visitor->Visit(GetIntegerAttribute(item, "id"), GetIntegerAttribute(item, "count"))) {
      return;
    }
  }
}

int CGoodsMetadata::GetIntegerAttribute(const TiXmlElement* element, const char* name) const {
  return ReadIntegerAttribute(element, name);
}

std::wstring CGoodsMetadata::GetStringAttribute(const TiXmlElement* element,
                                                const char* name) const {
  return ReadStringAttribute(element, name);
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
