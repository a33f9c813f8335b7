// Picks the start-up module from the argument vector: the first argument longer than two
// characters that begins with "-d" names it, relative to the program folder; otherwise it is
// Main.dll there. A name that would leave the program folder (drive, UNC or device forms,
// "..", stream names) is refused. Pure logic over the given texts; no state.
#pragma once

#include "utility/Path.h"

#include <string>

namespace Ombra {
namespace Client {
namespace Launcher {

struct StartUpModuleChoice {
  // Full path to load; empty when the named module was refused.
  std::wstring path;
  // True when an argument named the module (the launcher then writes its trace line).
  bool fromArgument = false;
};

StartUpModuleChoice ChooseStartUpModule(int argc, const wchar_t* const* argv,
                                        const Utility::CPath& programFolder);

// The full, normalised path of `relative` joined below `folder`, when it stays strictly
// inside that folder; empty otherwise.
std::wstring ResolveInsideFolder(const Utility::CPath& folder, const wchar_t* relative);

}  // namespace Launcher
}  // namespace Client
}  // namespace Ombra
