/*
 * Loads Config\<fileName> from the configuration directory with the same loader the components
 * use. On failure, the TinyXML document's error text, row and column go into a single output line.
 */
#include "hostmodules/main/ConfigCheck.h"

#include <string>

#include "utility/XmlConfig.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

bool CheckConfigFile(CDemoOutput& output, const wchar_t* fileName) {
  TiXmlDocument document;
  const Client::Utility::CPath path = Client::Utility::GetConfigDirectory().Combine(fileName);
  if (Client::Utility::LoadXmlDocument(document, path)) return true;
  output.Say(std::wstring(L"Config\\") + fileName + L" cannot be read: " +
             Wide(document.ErrorDesc()) + L" (row " + std::to_wstring(document.ErrorRow()) +
             L", column " + std::to_wstring(document.ErrorCol()) + L")");
  return false;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
