#!/usr/bin/env bash
# The main job: set-up, build, then the launcher under 64-bit Wine with the demo host, which
# opens a room on a local logic-server peer, plays the demo game at a table, and downloads
# and installs a required game from a local update server, and shows a frame writer's picture
# through two cross-wired video channels, and shows the room's tables and players in the
# skinned list view, saved as a picture, and drives a skinned window, saved as a picture too
# (tools/demo/run.sh).
#   bash tools/demo.sh [part ...]      (default: every part)
# OMBRA_BUILD_DIR chooses another build folder than build/ (it gets x86_64/; a relative one is
# taken from the current folder).
set -euo pipefail
source "$(dirname "$0")/common.sh"
# The parts of Main.dll (hostmodules/main/DemoHost.cpp), in the order it runs them; a word that
# is none of them is refused before any set-up or build.
demo_parts=(room update channel ui video listview)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=("${demo_parts[@]}")
for part in "${parts[@]}"; do
  if ! one_of "$part" "${demo_parts[@]}"; then
    echo "demo: unknown part \"$part\"; the parts are: ${demo_parts[*]}" >&2
    exit 2
  fi
done
# The list view shows the tables and players that the room part saw: named without room, it
# brings room along (the host runs the parts in its own order, room first).
if one_of listview "${parts[@]}" && ! one_of room "${parts[@]}"; then
  echo "demo: listview shows the tables and players that the part room saw; room runs first"
  parts=(room "${parts[@]}")
fi
check_time_scale
bash "$root/tools/setup.sh"
builds=${OMBRA_BUILD_DIR:-$root/build}
mkdir -p "$builds"
# Absolute: the peers and Ombrahub.exe run in folders of their own.
builds=$(cd "$builds" && pwd)
# Only what the demo runs: the x86_64 product, its peers and the demo game (the tests and the
# i686 tree belong to the test command).
# The whole log goes to a file; the terminal gets a line every 20 steps (a first build takes
# a few minutes), as the build makes them: read here line by line, not by a tool that reads
# a pipe in blocks (mawk holds back what it read until its block is full).
progress() {
  local line
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      local step=${BASH_REMATCH[1]} steps=${BASH_REMATCH[2]}
      if ((step % 20 == 0 || step == steps)); then echo "build: $step of $steps steps"; fi
    fi
  done
}
log="$builds/x86_64.demo-build.log"
echo "== building the demo (x86_64); the full log is $log"
if ! build_targets x86_64 "$builds" demo 2>&1 | tee "$log" | progress; then
  tail -n 40 "$log"
  echo "the x86_64 build of the demo failed; see $log"
  exit 1
fi

x64="$builds/x86_64"
trap stop_wineserver EXIT
prepare_prefix "$x64"
# The desktop is made once, before the first part, and kept for the whole demo.
keep_desktop "$x64"

start=$(date +%s)
set +e
bash "$root/tools/demo/run.sh" "$x64" "$x64/demo" "${parts[@]}"
code=$?
set -e
echo "demo: exit code $code ($(( $(date +%s) - start )) s)"
exit "$code"
