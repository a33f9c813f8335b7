// The ratio of two sides of an interleaved benchmark (BlockTimer.h) taken round by round:
// both blocks of a round meet the same load on the machine, so the median of the ratios of
// the rounds holds better from run to run than the ratio of the two medians. Printed as a
// "ratio <name> <value>" line for tools/bench.sh's table, with the range of the rounds.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/BlockTimer.h"

namespace Ombra {
namespace Bench {

struct PairedRatio {
  double median = 0, low = 0, high = 0;
};

inline PairedRatio RatioByRound(const Side& top, const Side& bottom) {
  std::vector<double> ratios;
  for (size_t i = 0; i < top.figures.size() && i < bottom.figures.size(); ++i)
    ratios.push_back(top.figures[i] / bottom.figures[i]);
  PairedRatio r;
  if (ratios.empty()) return r;
  const auto range = std::minmax_element(ratios.begin(), ratios.end());
  r.median = Median(ratios);
  r.low = *range.first;
  r.high = *range.second;
  return r;
}

inline void PrintPairedRatio(const char* name, const Side& top, const Side& bottom) {
  const PairedRatio r = RatioByRound(top, bottom);
  std::printf("ratio %s %.2f\n", name, r.median);
  std::printf("  (%s: rounds from %.2f to %.2f)\n", name, r.low, r.high);
}

}  // namespace Bench
}  // namespace Ombra
