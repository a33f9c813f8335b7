// Checks that the demo host makes of the program folder's configuration before a part uses
// it, so that a file that cannot be read is named in the output instead of showing only as
// a result code of the component that read it. Main thread only.
#pragma once

#include "hostmodules/main/DemoOutput.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

// Reads Config\<fileName> as the components read it; when that fails, says which file and
// why (TinyXML's error and where) and returns false.
bool CheckConfigFile(CDemoOutput& output, const wchar_t* fileName);

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
