// ExportAs: the address GetProcAddress gives, typed as the function the export really is.
// The one place that writes this cast; any thread.
#pragma once

#include <windows.h>

namespace Ombra {
namespace Client {
namespace Utility {

// Through void (*)(), to which every function pointer converts and back without a warning;
// null stays null.
template <typename TFunction>
TFunction ExportAs(FARPROC address) {
  return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(address));
}

// The export name of module as TFunction; null when the module or the export is missing.
template <typename TFunction>
TFunction FindExport(HMODULE module, const char* name) {
  return module == nullptr ? nullptr : ExportAs<TFunction>(GetProcAddress(module, name));
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
