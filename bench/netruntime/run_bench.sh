#!/bin/sh
# Runs the Wirecore timing program of a test build under Wine and prints its figures and the
# ratios (latency: > 1 is slower; throughput: < 1 is fewer datagrams per second): the echo
# against the bare IO-to-work-thread hand-off, against the same hand-off driven by window
# notifications (the runtime's own design, bare) and against plain blocking Winsock, receiving
# against plain Winsock.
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
    for (i = 1; i <= 2; i++) {
      r = "echo_" sizes[i] "_runtime_p50_us"
      if (v["echo_" sizes[i] "_handoff_p50_us"] > 0) printf "ratio wirecore_echo_%s_vs_handoff %.2f\n", sizes[i], v[r] / v["echo_" sizes[i] "_handoff_p50_us"]
      w = "echo_" sizes[i] "_window_handoff_p50_us"
      if (v[w] > 0) printf "ratio wirecore_echo_%s_vs_window_handoff %.2f\n", sizes[i], v[r] / v[w]
      if (v["echo_" sizes[i] "_plain_p50_us"] > 0) printf "ratio wirecore_echo_%s_vs_plain %.2f\n", sizes[i], v[r] / v["echo_" sizes[i] "_plain_p50_us"]
    }
    split("1 64", counts, " ")
    for (i = 1; i <= 2; i++) {
      r = "recv_" counts[i] "_runtime_per_s"; b = "recv_" counts[i] "_plain_per_s"
      if (v[b] > 0) printf "ratio wirecore_receive_%s_sockets_of_plain %.2f\n", counts[i], v[r] / v[b]
    }
  }'
