// Loads the real Utility.dll from the test's program folder and binds its four exports.
#pragma once

#include "tests/hostmodules/TestFolder.h"
#include "utility/UtilityModule.h"

#include <windows.h>

namespace OmbraTest {

// GetProcAddress typed as the export's own function type (through void(*)(), which every
// function pointer may be cast to without a warning).
template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct UtilityDll {
  UtilityDll() {
    module =
        LoadLibraryW((ExeFolder() + L"\\" + Ombra::Client::Utility::kUtilityModuleName).c_str());
    if (module == nullptr) return;
    using namespace Ombra::Client::Utility;
    getLog = Export<GetLogObjectFunction>(module, kGetLogObjectExport);
    getFilter = Export<GetSensitiveWordsFilterFunction>(module, kGetSensitiveWordsFilterExport);
    request = Export<RequestAsyncCallBackFunction>(module, kRequestAsyncCallBackExport);
    remove = Export<RemoveAsyncCallBackEventHandlerFunction>(
        module, kRemoveAsyncCallBackEventHandlerExport);
  }
  ~UtilityDll() {
    if (module != nullptr) FreeLibrary(module);
  }
  bool Complete() const { return getLog && getFilter && request && remove; }

  HMODULE module = nullptr;
  Ombra::Client::Utility::GetLogObjectFunction getLog = nullptr;
  Ombra::Client::Utility::GetSensitiveWordsFilterFunction getFilter = nullptr;
  Ombra::Client::Utility::RequestAsyncCallBackFunction request = nullptr;
  Ombra::Client::Utility::RemoveAsyncCallBackEventHandlerFunction remove = nullptr;
};

}  // namespace OmbraTest
