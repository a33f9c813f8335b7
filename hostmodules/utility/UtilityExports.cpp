// The four exports of Utility.dll. The log and the filter are made on first use and live
// until the process ends (callers never release them).
#include "hostmodules/utility/AsyncCallBackService.h"
#include "hostmodules/utility/FileLog.h"
#include "hostmodules/utility/ModuleText.h"
#include "hostmodules/utility/WordFilter.h"

#include <type_traits>

using Ombra::Client::Utility::IAsyncCallBackEvent;
using Ombra::Client::Utility::ILogObject;
using Ombra::Client::Utility::ISensitiveWordsFilter;
namespace Module = Ombra::HostModules::UtilityModule;

extern "C" {

ILogObject* __cdecl GetLogObject() {
  try {
    // A function-local static is built on the first call, and only once even when threads race, so
    // the log folder is resolved then and never again. If construction throws, the static stays
    // unbuilt, the call returns null, and a later call tries again.
    static Module::CFileLog log(Module::ResolveLogFolder(Module::GetProgramFolder()));
    return &log;
  } catch (...) {
    return nullptr;
  }
}

ISensitiveWordsFilter* __cdecl GetSensitiveWordsFilter() {
  try {
    static Module::CSensitiveWordsFilter filter;
    return &filter;
  } catch (...) {
    return nullptr;
  }
}

int __cdecl RequestAsyncCallBack(IAsyncCallBackEvent* handler, int value, void* object) {
  try {
    // Each export catches every exception so none crosses the C boundary. The service's bool
    // becomes 1 or 0.
    return Module::CAsyncCallBackService::Instance().Request(handler, value, object) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void __cdecl RemoveAsyncCallBackEventHandler(IAsyncCallBackEvent* handler) {
  try {
    Module::CAsyncCallBackService::Instance().Remove(handler);
  } catch (...) {
  }
}

}  // extern "C"

// Each assertion fails the build if an export's type drifts from the function type the interface
// header declares for it.
static_assert(
    std::is_same<decltype(&GetLogObject), Ombra::Client::Utility::GetLogObjectFunction>::value, "");
static_assert(std::is_same<decltype(&GetSensitiveWordsFilter),
                           Ombra::Client::Utility::GetSensitiveWordsFilterFunction>::value,
              "");
static_assert(std::is_same<decltype(&RequestAsyncCallBack),
                           Ombra::Client::Utility::RequestAsyncCallBackFunction>::value,
              "");
static_assert(std::is_same<decltype(&RemoveAsyncCallBackEventHandler),
                           Ombra::Client::Utility::RemoveAsyncCallBackEventHandlerFunction>::value,
              "");
