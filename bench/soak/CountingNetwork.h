// The soak's stand-in Network.dll: it loads the real module (NetworkReal.dll, the same
// build under another name, beside it) and hands out the real objects, counting what the
// client makes and releases, so that the soak can tell which objects are still alive.
// Counts are read and changed on the host's UI thread only (the module's calling thread).
#pragma once

#include <cstdint>

namespace Ombra {
namespace Bench {

struct NetworkObjectCounts {
  int32_t connectionsMade;
  int32_t connectionsAlive;
  int32_t channelsMade;
  int32_t channelsAlive;
  int32_t downloadersAlive;
};

// Export "GetNetworkObjectCounts" of the stand-in (extern "C", named in its .def file).
typedef const NetworkObjectCounts* (*GetNetworkObjectCountsFn)();
constexpr char kCountsExport[] = "GetNetworkObjectCounts";
constexpr wchar_t kRealNetworkModule[] = L"NetworkReal.dll";

}  // namespace Bench
}  // namespace Ombra
