#!/bin/bash
# Builds and runs the network benchmarks under Wine and prints their figures.
#   bench/network/run.sh [build dir]     (default: build/x86_64 of this checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/common.sh"
dir=${1:-$root/build/x86_64}
bench_ready "$dir" network_connection_bench network_channel_bench
cd "$dir/bin"
"$dir/wine-run" ./network_connection_bench.exe
echo
"$dir/wine-run" ./network_channel_bench.exe | grep -v '^game:'
