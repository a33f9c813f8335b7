#!/usr/bin/env bash
# The main job: set-up, build, then the launcher under 64-bit Wine with the demo host.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/tools/setup.sh"
build_tree i686 >/dev/null
build_tree x86_64 >/dev/null

x64="$root/build/x86_64"
trap stop_wineserver EXIT
prepare_prefix "$x64"

cd "$x64/bin"
set +e
/usr/lib/wine/wine64 ./Ombrahub.exe
code=$?
set -e
echo "Ombrahub.exe exited with code $code"
