// Pumping the UI thread's messages while a demo step waits: the room's and the updater's
// callbacks, and the deferred callbacks of Utility.dll, all arrive as messages of this thread.
#pragma once

#include <cstdint>
#include <functional>

namespace Ombra {
namespace HostModules {
namespace MainModule {

// Dispatches this thread's messages until done() holds or timeoutMs passed; returns done().
// A WM_QUIT seen here is posted again, so the caller's own loop still ends on it.
bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs);
void PumpFor(uint32_t ms);

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
