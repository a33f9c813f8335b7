#!/bin/sh
# Runs the capture engine's timing program of a test build under Wine <runs> times (default
# 3) and prints each run's figures, the machine's load before each, and the medians of the
# runs with the ratios (> 1 is slower) and their ranges: the work of the engine's send and
# receive paths per frame against bare xvid_encore and xvid_decore on the same frames (goal:
# under 1.10; what is timed: the head of CaptureBench.cpp). A run's ratio is the median of
# its blocks' ratios (each block interleaves both sides, so shares one load).
# Usage: bench/capture/run_bench.sh <x86_64 build dir> [runs]
set -eu
build=${1:?usage: run_bench.sh <build dir> [runs]}
runs=${2:-3}
all=""
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  echo "run $i, load $(cut -d' ' -f1-3 /proc/loadavg)"
  out=$(cd "$build/bin" && "$build/wine-run" ./capture_bench.exe)
  echo "$out"
  all="$all
$out"
done
echo "median of $runs runs"
echo "$all" | awk '
  NF == 2 { v[$1] = v[$1] " " $2 }
  function sorted(list, a,   n, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n
  }
  function median(list,   a, n) { n = sorted(list, a); return a[int((n + 1) / 2)] }
  function range(list,   a, n) { n = sorted(list, a); return sprintf("%.2f to %.2f", a[1], a[n]) }
  END {
    for (k in v) { m[k] = median(v[k]); printf "%s %s\n", k, m[k] }
    printf "range of the runs: send %s, receive %s\n", range(v["send_ratio_block_median"]),
      range(v["receive_ratio_block_median"])
    printf "ratio capture_send_vs_raw_encore %.2f\n", m["send_ratio_block_median"]
    printf "ratio capture_receive_vs_raw_decore %.2f\n", m["receive_ratio_block_median"]
  }'
