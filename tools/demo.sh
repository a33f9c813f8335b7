#!/usr/bin/env bash
# The main job: set-up, build, then the launcher under 64-bit Wine with the demo host, which
# opens a room on a local logic-server peer, plays the demo game at a table, and downloads
# and installs a required game from a local update server, and shows a frame writer's picture
# through two cross-wired video channels (tools/demo/run.sh).
# OMBRA_BUILD_DIR chooses another build folder than build/ (it gets i686/ and x86_64/).
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/tools/setup.sh"
builds=${OMBRA_BUILD_DIR:-$root/build}
mkdir -p "$builds"
for arch in i686 x86_64; do
  log="$builds/$arch.build.log"
  if ! build_tree "$arch" "$builds" > "$log" 2>&1; then
    tail -n 40 "$log"
    echo "the $arch build failed; see $log"
    exit 1
  fi
done

x64="$builds/x86_64"
trap stop_wineserver EXIT
prepare_prefix "$x64"

start=$(date +%s)
set +e
bash "$root/tools/demo/run.sh" "$x64" "$x64/demo" room update channel
code=$?
set -e
echo "Ombrahub.exe exited with code $code ($(( $(date +%s) - start )) s)"
exit "$code"
