// The exports of the demo Main.dll.
#include "hostmodules/main/DemoHost.h"

#include <new>
#include <type_traits>

using Ombra::Client::Launcher::IStartUpObject;
using Ombra::HostModules::MainModule::CDemoHost;

extern "C" {

// std::nothrow makes an allocation failure come back to the launcher as null, rather than as an
// exception thrown across the C boundary.
IStartUpObject* __cdecl GetStartUpObject() { return new (std::nothrow) CDemoHost(); }

void __cdecl DestroyStartUpObject(IStartUpObject* object) {
  // Deleted as CDemoHost, the type GetStartUpObject made.
  delete static_cast<CDemoHost*>(object);
}

}  // extern "C"

// Either signature drifting from the launcher's function types stops the build.
static_assert(std::is_same<decltype(&GetStartUpObject),
                           Ombra::Client::Launcher::GetStartUpObjectFunction>::value,
              "");
static_assert(std::is_same<decltype(&DestroyStartUpObject),
                           Ombra::Client::Launcher::DestroyStartUpObjectFunction>::value,
              "");
