// Pumping the UI thread's messages while a demo step waits: the room's and the updater's
// callbacks, and the deferred callbacks of Utility.dll, all arrive as messages of this thread.
#pragma once

#include <cstdint>
#include <functional>

namespace Ombra {
namespace HostModules {
namespace MainModule {

// The demo's waits for what it expects are hang guards, set for an idle machine and multiplied
// by OMBRA_TIME_SCALE, as the tests' own are (a whole number, checked by tools/demo/run.sh;
// anything else counts as 1 here). DemoGuardMs gives the scaled time of such a wait.
uint32_t DemoGuardMs(uint32_t idleGuardMs);

// Dispatches this thread's messages until done() holds or the hang guard of guardMs (scaled by
// DemoGuardMs) gave up; returns done().
// A WM_QUIT seen here is posted again, so the caller's own loop still ends on it.
bool PumpUntil(const std::function<bool()>& done, uint32_t guardMs);
// Dispatches this thread's messages for ms, as it is: a time of quiet, not a hang guard.
void PumpFor(uint32_t ms);

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
