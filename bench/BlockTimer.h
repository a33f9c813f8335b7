// Fair timing of a project path against its floor: both run in blocks that alternate (the
// order swapped each round) after a warm-up of each, and the median of the blocks is kept.
// Used on the benchmark's own thread.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"

namespace Ombra {
namespace Bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One measured side: a block returns its figure (time per item, or items per second).
struct Side {
  Side(const char* n, std::function<double()> b) : name(n), block(std::move(b)) {}
  const char* name;
  std::function<double()> block;
  std::vector<double> figures;
  double median = 0;
};

// Runs each side once to warm up, then rounds blocks of every side, rotating which goes
// first, and keeps the median per side.
inline void RunInterleaved(std::vector<Side*> sides, int rounds) {
  for (Side* side : sides) side->block();
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < sides.size(); ++i) {
      Side* side = sides[(i + static_cast<size_t>(round)) % sides.size()];
      side->figures.push_back(side->block());
    }
  }
  for (Side* side : sides) side->median = Median(side->figures);
}

// The ratio of a to b taken round by round, where both blocks of a round met the same state
// of the machine: the median of those per-round ratios holds better from run to run than the
// ratio of two medians. Summed up by the median, the quartiles and the range; rounds whose b
// is not above 0 are left out.
struct BlockRatios {
  double median = 0, low = 0, high = 0;  // low and high: the quartiles
  double lowest = 0, highest = 0;
};

inline BlockRatios RatiosByRound(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  BlockRatios result;
  if (ratios.empty()) return result;
  std::sort(ratios.begin(), ratios.end());
  result.median = ratios[ratios.size() / 2];
  result.low = ratios[ratios.size() / 4];
  result.high = ratios[ratios.size() * 3 / 4];
  result.lowest = ratios.front();
  result.highest = ratios.back();
  return result;
}

inline BlockRatios RatiosByRound(const Side& a, const Side& b) {
  return RatiosByRound(a.figures, b.figures);
}

}  // namespace Bench
}  // namespace Ombra
