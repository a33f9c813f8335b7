#!/bin/bash
# Builds and runs the Skinwork.dll benchmark under Wine and prints its figures.
#   bench/ui/windows/run.sh [build dir]     (default: build/x86_64 of this checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../tools/common.sh"
dir=${1:-$root/build/x86_64}
bench_ready "$dir" skinwork_bench
cd "$dir/bin"
"$dir/wine-run" ./skinwork_bench.exe
