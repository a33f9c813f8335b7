#!/bin/sh
# Runs the Wirecore timing program of a test build under Wine and prints its figures and the
# ratios (latency: > 1 is slower; throughput: < 1 is fewer datagrams per second): the echo
# against the bare IO-to-work-thread hand-off, against the same hand-off driven by window
# notifications (the runtime's own design, bare) and against plain blocking Winsock, receiving
# against plain Winsock. Each ratio is the median of the ratios of the blocks of one round.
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
    split("handoff window_handoff plain", floors, " ")
    for (i = 1; i <= 2; i++) {
      for (j = 1; j <= 3; j++) {
        r = "echo_" sizes[i] "_block_ratio_vs_" floors[j]
        if (r in v) printf "ratio wirecore_echo_%s_vs_%s %.2f\n", sizes[i], floors[j], v[r]
      }
    }
    split("1 64", counts, " ")
    for (i = 1; i <= 2; i++) {
      r = "recv_" counts[i] "_block_ratio_of_plain"
      if (r in v) printf "ratio wirecore_receive_%s_sockets_of_plain %.2f\n", counts[i], v[r]
    }
  }'
