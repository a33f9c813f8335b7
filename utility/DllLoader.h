// CDllLoader: loads one outside module of the hall by file name from the program folder, on
// first use, and frees it with its owner. Each owner has its own loader and so holds its own
// reference on the module. UI thread only; a failed load is retried on the next use.
#pragma once

#include <windows.h>

#include <string>

#include "utility/ExportAs.h"
#include "utility/NetworkModule.h"
#include "utility/UtilityModule.h"

namespace Ombra {
namespace Client {
namespace Utility {

class CDllLoader {
 public:
  explicit CDllLoader(const wchar_t* fileName);
  ~CDllLoader();

  CDllLoader(const CDllLoader&) = delete;
  CDllLoader& operator=(const CDllLoader&) = delete;

  // Loads the module once from the program folder; nothing when the name is empty or the
  // program folder is unknown.
  void Load();
  bool IsLoaded() const { return m_module != nullptr; }
  HMODULE GetModule() const { return m_module; }

  // Loads, then looks up the export; null when the module or the export is missing.
  FARPROC GetExport(const char* name);
  // Loads, then calls the export GetNetworkFactoryObject; the factory belongs to the module.
  INetworkFactory* GetNetworkFactoryObject();
  // Loads, then returns the export GetSensitiveWordsFilter for the caller to call.
  GetSensitiveWordsFilterFunction GetSensitiveWordsFilter();

 private:
  std::wstring m_fileName;
  HMODULE m_module;
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
