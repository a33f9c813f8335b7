// What the three metadata classes share: owning a copy of an XML element and reading its
// attributes the way every getter of the catalogue reads them. Nothing here throws.
#pragma once

#include <string>

class TiXmlElement;

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

// What an integer getter answers when its metadata holds no element.
const int kNoElementValue = -1;

// A new copy of element with its attributes and children; null for null (or when memory
// runs out, which leaves the copy without an element).
TiXmlElement* CopyElement(const TiXmlElement* element);

// Makes target a copy of source. The copy is made before the old element is deleted, so
// assigning an object to itself keeps its element; if the copy fails, target is unchanged.
void ReplaceElement(TiXmlElement*& target, const TiXmlElement* source);

// kNoElementValue without an element, 0 for a missing attribute, else the atoi value.
int ReadIntegerAttribute(const TiXmlElement* element, const char* name);

// The attribute as UTF-16; empty without an element, for a missing or empty attribute and
// for text that is not valid UTF-8.
std::wstring ReadStringAttribute(const TiXmlElement* element, const char* name);

// The program folder combined with "config\Item" and then with the element's attribute;
// empty when the program folder cannot be found.
std::wstring ReadIconAttribute(const TiXmlElement* element, const char* name);

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
