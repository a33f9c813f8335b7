#include "utility/DllLoader.h"

#include "utility/Path.h"

namespace Ombra {
namespace Client {
namespace Utility {

CDllLoader::CDllLoader(const wchar_t* fileName)
    : m_fileName(fileName != nullptr ? fileName : L""), m_module(nullptr) {}

CDllLoader::~CDllLoader() {
  if (m_module != nullptr) FreeLibrary(m_module);
}

void CDllLoader::Load() {
  if (m_module != nullptr || m_fileName.empty()) return;
  // Only ever by full path in the program folder, never through the search path.
  const CPath path = GetModuleDirectory().Combine(m_fileName);
  if (!path.IsValid() || path.IsEmpty()) return;
  // The module's own folder is searched for its dependencies.
  m_module = LoadLibraryExW(path.GetString(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

FARPROC CDllLoader::GetExport(const char* name) {
  Load();
  if (m_module == nullptr || name == nullptr) return nullptr;
  return GetProcAddress(m_module, name);
}

INetworkFactory* CDllLoader::GetNetworkFactoryObject() {
  // Looked up anew on each use; the factory is never released by its users.
  const auto function = ExportAs<GetNetworkFactoryObjectFn>(GetExport(kNetworkFactoryExport));
  return function != nullptr ? function() : nullptr;
}

GetSensitiveWordsFilterFunction CDllLoader::GetSensitiveWordsFilter() {
  return ExportAs<GetSensitiveWordsFilterFunction>(GetExport(kGetSensitiveWordsFilterExport));
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
