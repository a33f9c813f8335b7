#!/bin/sh
# Runs the Wirecore timing program of a test build under Wine and prints its figures
# and the runtime-to-plain-Winsock ratios (latency: > 1 is slower; throughput: < 1 is
# fewer datagrams per second).
# Usage: bench/netruntime/run_bench.sh <x86_64 build dir> [echo|recv|timers]
set -eu
build=${1:?usage: run_bench.sh <build dir>}
shift
out=$(cd "$build/bin" && "$build/wine-run" ./wirecore_bench.exe "$@")
echo "$out"
echo "$out" | awk '
  { v[$1] = $2 }
  END {
    split("64 1200", sizes, " ")
    for (i = 1; i <= 2; i++) for (p = 50; p <= 99; p += 49) {
      r = "echo_" sizes[i] "_runtime_p" p "_us"; b = "echo_" sizes[i] "_plain_p" p "_us"
      if (v[b] > 0) printf "ratio echo %s bytes p%d runtime/plain: %.2f\n", sizes[i], p, v[r] / v[b]
    }
    split("1 64", counts, " ")
    for (i = 1; i <= 2; i++) {
      r = "recv_" counts[i] "_runtime_per_s"; b = "recv_" counts[i] "_plain_per_s"
      if (v[b] > 0) printf "ratio receive %s sockets runtime/plain: %.2f\n", counts[i], v[r] / v[b]
    }
  }'
