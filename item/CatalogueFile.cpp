#include "item/CatalogueFile.h"

#include <tinyxml.h>

#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

bool LoadCatalogue(const wchar_t* path, TiXmlDocument& document) {
  return path != nullptr &&
         Utility::LoadXmlDocument(document, Utility::CPath(path), TIXML_ENCODING_UTF8);
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
