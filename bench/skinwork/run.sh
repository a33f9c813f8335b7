#!/bin/bash
# Builds and runs the Skinwork.dll benchmark under Wine and prints its figures.
#   bench/skinwork/run.sh [build dir]     (default: build/x86_64 of this checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/common.sh"
dir=${1:-$root/build/x86_64}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" >/dev/null
fi
cmake --build "$dir" --target skinwork_bench -j "$jobs"
# (wineserver -p fails when one already runs for this prefix; that one is used then)
prepare_prefix "$dir" >/dev/null 2>&1 || true
trap stop_wineserver EXIT
cd "$dir/bin"
"$dir/wine-run" ./skinwork_bench.exe
