// The open handles of this process, for soaks that check nothing leaks. Wine's
// GetProcessHandleCount answers 0, so there they are counted by asking for every handle value
// in turn (Wine hands out small multiples of 4). Any thread; costs about 65,000 calls.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Ombra {
namespace TestSupport {

inline long HandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0)
    return static_cast<long>(count);
  constexpr uintptr_t kLastProbedHandle = 4 * 65536;
  long probed = 0;
  for (uintptr_t value = 4; value <= kLastProbedHandle; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++probed;
  }
  return probed;
}

}  // namespace TestSupport
}  // namespace Ombra
