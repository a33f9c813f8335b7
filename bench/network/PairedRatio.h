// The ratio of two sides of an interleaved benchmark taken round by round (RatiosByRound,
// BlockTimer.h), printed as a "ratio <name> <value>" line for tools/bench.sh's table, with
// the range of the rounds.
#pragma once

#include <cstdio>

#include "bench/BlockTimer.h"

namespace Ombra {
namespace Bench {

inline void PrintPairedRatio(const char* name, const Side& top, const Side& bottom) {
  const BlockRatios r = RatiosByRound(top, bottom);
  std::printf("ratio %s %.2f\n", name, r.median);
  std::printf("  (%s: rounds from %.2f to %.2f)\n", name, r.lowest, r.highest);
}

}  // namespace Bench
}  // namespace Ombra
