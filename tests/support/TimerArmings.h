// Shows a test the window timers that the test program's own code arms while the object lives,
// the product's libraries linked into it included: each SetTimer call of the constructing
// thread is written down with its id and period, passed on to the platform, and then
// handed to the test's hook. So a test reads the period a timer is armed with, which no load
// can change, or arms a timer of its own right after the product's. Other modules' timers are
// not seen. One at a time; make and drop it on the thread under test (tests/support/ImportPatch.h).
#pragma once

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/support/ImportPatch.h"
#include "utility/ExportAs.h"

namespace Ombra {
namespace TestSupport {

class CTimerArmings {
 public:
  struct Arming {
    UINT_PTR id;
    UINT periodMs;
  };
  // Called after each arming has reached the platform, on the arming thread.
  typedef std::function<void(const Arming&)> Hook;

  explicit CTimerArmings(Hook hook = Hook())
      : m_hook(std::move(hook)),
        m_thread(GetCurrentThreadId()),
        m_patch(L"user32.dll", "SetTimer", reinterpret_cast<const void*>(&Record)) {
    if (m_patch.IsActive()) s_active = this;
  }
  ~CTimerArmings() {
    if (s_active == this) s_active = nullptr;
  }
  CTimerArmings(const CTimerArmings&) = delete;
  CTimerArmings& operator=(const CTimerArmings&) = delete;

  bool IsActive() const { return s_active == this; }

  // The periods (ms) that timer id was armed with, in order, on any window.
  std::vector<UINT> PeriodsOf(UINT_PTR id) const {
    std::vector<UINT> periods;
    for (const Arming& arming : m_armings) {
      if (arming.id == id) periods.push_back(arming.periodMs);
    }
    return periods;
  }

 private:
  typedef UINT_PTR(WINAPI* SetTimerFunction)(HWND, UINT_PTR, UINT, TIMERPROC);

  // The platform's SetTimer, past the patch.
  static SetTimerFunction PlatformSetTimer() {
    static const SetTimerFunction platform =
        Client::Utility::FindExport<SetTimerFunction>(GetModuleHandleW(L"user32.dll"), "SetTimer");
    return platform;
  }

  static UINT_PTR WINAPI Record(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC procedure) {
    const UINT_PTR result = PlatformSetTimer()(window, id, periodMs, procedure);
    CTimerArmings* self = s_active;
    if (self != nullptr && GetCurrentThreadId() == self->m_thread) {
      const Arming arming = {id, periodMs};
      self->m_armings.push_back(arming);
      if (self->m_hook) self->m_hook(arming);
    }
    return result;
  }

  static inline CTimerArmings* s_active = nullptr;
  Hook m_hook;
  DWORD m_thread;  // the thread whose armings are seen
  std::vector<Arming> m_armings;
  CImportPatch m_patch;
};

}  // namespace TestSupport
}  // namespace Ombra
