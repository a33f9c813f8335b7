// Loads the real Utility.dll from the test's program folder and binds its four exports.
#pragma once

#include "tests/hostmodules/TestFolder.h"
#include "utility/ExportAs.h"
#include "utility/UtilityModule.h"

#include <windows.h>

namespace OmbraTest {

using Ombra::Client::Utility::FindExport;

// Loads the DLL beside the test executable. If loading fails, all four function pointers stay null
// and Complete() reports false, so callers check Complete() before calling through any pointer.
struct UtilityDll {
  UtilityDll() {
    module =
        LoadLibraryW((ExeFolder() + L"\\" + Ombra::Client::Utility::kUtilityModuleName).c_str());
    if (module == nullptr) return;
    using namespace Ombra::Client::Utility;
    getLog = FindExport<GetLogObjectFunction>(module, kGetLogObjectExport);
    getFilter = FindExport<GetSensitiveWordsFilterFunction>(module, kGetSensitiveWordsFilterExport);
    request = FindExport<RequestAsyncCallBackFunction>(module, kRequestAsyncCallBackExport);
    remove = FindExport<RemoveAsyncCallBackEventHandlerFunction>(
        module, kRemoveAsyncCallBackEventHandlerExport);
  }
  // The library is freed only if it was loaded. Function pointers taken from this object must not
  // be used after it is destroyed.
  ~UtilityDll() {
    if (module != nullptr) FreeLibrary(module);
  }
  // True only when every one of the four exports was found.
  bool Complete() const { return getLog && getFilter && request && remove; }

  HMODULE module = nullptr;
  Ombra::Client::Utility::GetLogObjectFunction getLog = nullptr;
  Ombra::Client::Utility::GetSensitiveWordsFilterFunction getFilter = nullptr;
  Ombra::Client::Utility::RequestAsyncCallBackFunction request = nullptr;
  Ombra::Client::Utility::RemoveAsyncCallBackEventHandlerFunction remove = nullptr;
};

}  // namespace OmbraTest
