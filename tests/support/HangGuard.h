// How long a test waits for what it expects before it calls the wait a hang. A hang guard
// only stops a test that would otherwise never end; it must never be the verdict on a working
// product that a busy machine slowed down. So each guard is set at least ten times above what
// its wait takes on an idle machine, and every guard of the tests, their peers and the demo,
// like CTest's limit of every test (cmake/limits), is multiplied by OMBRA_TIME_SCALE: a whole
// number from 1 to 100, default 1, raised on a machine that runs the tests several times
// slower than an idle one (README). The product's own periods and time-outs, and windows in
// which nothing may happen, are not hang guards and never scale.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace Ombra {
namespace TestSupport {

constexpr wchar_t kTimeScaleVariable[] = L"OMBRA_TIME_SCALE";
constexpr DWORD kMaxTimeScale = 100;

// The scale of this process, read once. A value that CTest would refuse (tools, cmake/limits)
// ends the program with a message rather than guessing.
inline DWORD TimeScale() {
  static const DWORD scale = [] {
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(kTimeScaleVariable, text, 16);
    if (length == 0) return DWORD{1};
    DWORD value = 0;
    bool digits = length <= 3;
    for (DWORD i = 0; digits && i < length; ++i) {
      digits = text[i] >= L'0' && text[i] <= L'9';
      value = value * 10 + (text[i] - L'0');
    }
    if (!digits || value < 1 || value > kMaxTimeScale) {
      std::fprintf(stderr, "OMBRA_TIME_SCALE=%ls: not a whole number from 1 to %lu\n", text,
                   static_cast<unsigned long>(kMaxTimeScale));
      std::exit(2);
    }
    return value;
  }();
  return scale;
}

// A hang guard of idleGuardMs (ms, set for an idle machine), scaled.
inline DWORD HangGuardMs(DWORD idleGuardMs) {
  return idleGuardMs == INFINITE ? INFINITE : idleGuardMs * TimeScale();
}

}  // namespace TestSupport
}  // namespace Ombra
