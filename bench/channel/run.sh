#!/bin/bash
# Builds and runs the video channel benchmark under Wine and prints its figures.
#   bench/channel/run.sh [build dir]     (default: build/x86_64 of this checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/common.sh"
dir=${1:-$root/build/x86_64}
bench_ready "$dir" channel_path_bench
cd "$dir/bin"
"$dir/wine-run" ./channel_path_bench.exe
