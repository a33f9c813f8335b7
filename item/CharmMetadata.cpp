/*
 * Implements one charm entry over its own deep copy of an XML element. The constructors copy,
 * assignment replaces the copy and the destructor deletes it, so no object shares its element with
 * the document or with another object. Each getter reads one c_ attribute on demand through the
 * shared ElementAttributes helpers, so nothing is cached and every value comes from the held copy.
 */
#include "item/CharmMetadata.h"

#include <tinyxml.h>

#include "item/ElementAttributes.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

CCharmMetadata::CCharmMetadata(const TiXmlElement* element) : m_element(CopyElement(element)) {}

CCharmMetadata::CCharmMetadata(const CCharmMetadata& other)
    : m_element(CopyElement(other.m_element)) {}

CCharmMetadata& CCharmMetadata::operator=(const CCharmMetadata& other) {
  // The copy is made before the old element goes, so self-assignment keeps the element and a
  // failed copy leaves it as it was.
  ReplaceElement(m_element, other.m_element);
  return *this;
}

CCharmMetadata::~CCharmMetadata() { delete m_element; }

int CCharmMetadata::GetItemID() const { return GetIntegerAttribute("c_id"); }
std::wstring CCharmMetadata::GetName() const { return GetStringAttribute("c_name"); }
std::wstring CCharmMetadata::GetDescription() const { return GetStringAttribute("c_description"); }
int CCharmMetadata::GetCommonPrice() const { return GetIntegerAttribute("c_comm_price"); }
int CCharmMetadata::GetDiscountPrice() const { return GetIntegerAttribute("c_discount_price"); }
int CCharmMetadata::GetVIPPrice() const { return GetIntegerAttribute("c_vip_price"); }
int CCharmMetadata::GetEncashPrice() const { return GetIntegerAttribute("c_encash_price"); }
bool CCharmMetadata::IsMemoEnabled() const { return GetIntegerAttribute("c_note_flag") != 0; }
std::wstring CCharmMetadata::GetDefaultMemo() const { return GetStringAttribute("c_note_content"); }
std::wstring CCharmMetadata::GetIcon() const { return ReadIconAttribute(m_element, "c_icon"); }

int CCharmMetadata::GetIntegerAttribute(const char* name) const {
  return ReadIntegerAttribute(m_element, name);
}

std::wstring CCharmMetadata::GetStringAttribute(const char* name) const {
  return ReadStringAttribute(m_element, name);
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
