// Small helpers of the demo host for what it finds in the program folder: paths below it and
// the exports of the modules it loads from there by name.
#pragma once

#include <windows.h>

#include <string>

#include "utility/ExportAs.h"
#include "utility/Path.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

// name below the program folder (the folder of Ombrahub.exe).
inline std::wstring ProgramPath(const wchar_t* name) {
  return Client::Utility::GetModuleDirectory().Combine(name).GetText();
}

// An export of module as the function type the host calls it by; null when missing.
using Client::Utility::FindExport;

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
