/*
 * Holds the element-copying and attribute-reading helpers shared by the metadata classes. Each
 * failure becomes a neutral answer: null, -1, 0 or an empty string.
 */
#include "item/ElementAttributes.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <tinyxml.h>

#include "utility/Path.h"
#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

namespace {

// Item pictures lie below the program folder in this folder.
const wchar_t kIconFolder[] = L"config\\Item";

std::wstring WideFromUtf8(const char* text) {
  // UTF-8 never needs more UTF-16 units than it has bytes, so this buffer always fits.
  const std::size_t bytes = std::strlen(text);
  // Utf8ToWide takes an int size, and the buffer needs bytes + 1 units for the NUL. Text of
  // INT_MAX bytes or more therefore gives an empty string.
  if (bytes >= static_cast<std::size_t>(INT_MAX)) return std::wstring();
  std::vector<wchar_t> buffer(bytes + 1);
  if (!Utility::Utf8ToWide(buffer.data(), text, static_cast<int>(buffer.size()))) {
    return std::wstring();
  }
  return std::wstring(buffer.data());
}

}  // namespace

TiXmlElement* CopyElement(const TiXmlElement* element) {
  if (!element) return nullptr;
  try {
    // An exception from the copy, such as running out of memory, turns into null here.
    return new TiXmlElement(*element);
  } catch (...) {
    return nullptr;
  }
}

void ReplaceElement(TiXmlElement*& target, const TiXmlElement* source) {
  if (target == source) return;
  TiXmlElement* copy = CopyElement(source);
  // A non-null source whose copy failed leaves target untouched; a null source deletes target and
  // leaves it null.
  if (source && !copy) return;
  delete target;
  target = copy;
}

int ReadIntegerAttribute(const TiXmlElement* element, const char* name) {
  if (!element) return kNoElementValue;
  const char* text = element->Attribute(name);
  // atoi gives 12 for 12abc, and gives 0 for text without a leading number, the same as for a
  // missing attribute.
  return text ? std::atoi(text) : 0;
}

std::wstring ReadStringAttribute(const TiXmlElement* element, const char* name) {
  if (!element) return std::wstring();
  const char* text = element->Attribute(name);
  if (!text || !*text) return std::wstring();
  try {
    return WideFromUtf8(text);
  } catch (...) {
    return std::wstring();
  }
}

std::wstring ReadIconAttribute(const TiXmlElement* element, const char* name) {
  try {
    // The path is built from the module directory in two Combine steps. An invalid result or any
    // exception gives an empty string.
    const Utility::CPath icon = Utility::GetModuleDirectory()
                                    .Combine(kIconFolder)
                                    .Combine(ReadStringAttribute(element, name));
    return icon.IsValid() ? icon.GetText() : std::wstring();
  } catch (...) {
    return std::wstring();
  }
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
