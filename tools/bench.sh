#!/usr/bin/env bash
# Benchmarks: builds the x86_64 tree and runs every bench/<component>/run*.sh under Wine.
# Figures are printed, never asserted. Optional arguments name components (e.g. network).
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/tools/setup.sh"
build_tree x86_64 >/dev/null
x64="$root/build/x86_64"
trap stop_wineserver EXIT
prepare_prefix "$x64"
components=("$@")
[ ${#components[@]} -gt 0 ] || components=($(cd "$root/bench" && ls -d */ | tr -d /))
for component in "${components[@]}"; do
  for script in "$root/bench/$component"/run*.sh; do
    [ -f "$script" ] || continue
    echo "== $component"
    bash "$script" "$x64"
  done
done
