#!/bin/sh
# Runs the capture engine's timing program of a test build under Wine and prints its figures
# and the ratios (> 1 is slower): the engine's send and receive paths per frame against bare
# xvid_encore and xvid_decore on the same frames (goal: under 1.10).
# Usage: bench/capture/run_bench.sh <x86_64 build dir>
set -eu
build=${1:?usage: run_bench.sh <build dir>}
out=$(cd "$build/bin" && "$build/wine-run" ./capture_bench.exe)
echo "$out"
echo "$out" | awk '
  { v[$1] = $2 }
  END {
    if (v["send_raw_encore_us"] > 0) printf "ratio capture_send_vs_raw_encore %.2f\n", v["send_engine_us"] / v["send_raw_encore_us"]
    if (v["receive_raw_decore_us"] > 0) printf "ratio capture_receive_vs_raw_decore %.2f\n", v["receive_engine_us"] / v["receive_raw_decore_us"]
  }'
