// Timing helpers of the benchmarks: a microsecond clock, percentiles, a message pump step and
// Network.dll beside the program. Used on the benchmark's own thread.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "utility/ExportAs.h"
#include "utility/NetworkModule.h"

namespace Ombra {
namespace Bench {

inline double NowUs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

inline double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t at =
      std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
  return samples[at];
}

struct Figures {
  double perSecond = 0;
  double p50 = 0;
  double p99 = 0;
};

// Latency figures of round-trip samples (us): p50, p99, and the rate one p50 gives.
inline Figures Summarize(const std::vector<double>& samples) {
  Figures f;
  f.p50 = Percentile(samples, 0.5);
  f.p99 = Percentile(samples, 0.99);
  f.perSecond = f.p50 > 0 ? 1e6 / f.p50 : 0;
  return f;
}

inline void Print(const char* name, const Figures& f) {
  std::printf("%-34s %12.0f /s   p50 %8.1f us   p99 %8.1f us\n", name, f.perSecond, f.p50, f.p99);
}

inline void PumpOnce(DWORD waitMs) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The factory of Network.dll beside the program (kept loaded), or null.
inline Client::Utility::INetworkFactory* LoadNetworkFactory() {
  HMODULE module = LoadLibraryW(Client::Utility::kNetworkModuleFile);
  auto get = Client::Utility::FindExport<Client::Utility::GetNetworkFactoryObjectFn>(
      module, Client::Utility::kNetworkFactoryExport);
  Client::Utility::INetworkFactory* factory = get ? get() : nullptr;
  if (!factory) std::printf("Network.dll not found\n");
  return factory;
}

}  // namespace Bench
}  // namespace Ombra
