#!/bin/bash
# Builds and runs the game message latency benchmark under Wine and prints its figures.
#   bench/game/run.sh [build dir]     (default: build/x86_64 of this checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/common.sh"
dir=${1:-$root/build/x86_64}
bench_ready "$dir" game_latency_bench
cd "$dir/gamebench"
"$dir/wine-run" ./game_latency_bench.exe
