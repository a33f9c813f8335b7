#!/usr/bin/env bash
# Benchmarks: builds the x86_64 tree and runs every bench/<component>/run*.sh under Wine.
# Figures are printed, never asserted; at the end one table of every "ratio <name> <value>"
# line with the goal where one is set. Optional arguments name components (e.g. network);
# without them every component but the hour-long soak runs (`tools/bench.sh soak` runs it).
set -euo pipefail
source "$(dirname "$0")/common.sh"
# A component is a folder of bench/ with a run*.sh in it or in one of its folders; a name that
# is none of them is refused before any set-up or build.
known=($(cd "$root/bench" && find . -mindepth 2 -maxdepth 3 -name 'run*.sh' | cut -d/ -f2 | sort -u))
components=("$@")
[ ${#components[@]} -gt 0 ] || components=($(printf '%s\n' "${known[@]}" | grep -vx soak))
for component in "${components[@]}"; do
  if ! one_of "$component" "${known[@]}"; then
    echo "bench: no component \"$component\"; the components are: ${known[*]}" >&2
    exit 2
  fi
done
# The benchmarks' hang guards scale with it, as the tests' do.
check_time_scale
bash "$root/tools/setup.sh"
build_tree x86_64 >/dev/null
x64="$root/build/x86_64"
trap stop_wineserver EXIT
prepare_prefix "$x64"
ratios=$(mktemp) out=$(mktemp)
trap 'rm -f "$ratios" "$out"; stop_wineserver' EXIT
for component in "${components[@]}"; do
  for script in "$root/bench/$component"/run*.sh "$root/bench/$component"/*/run*.sh; do
    [ -f "$script" ] || continue
    echo "== $component"
    bash "$script" "$x64" | tee "$out"
    awk -v c="$component" '$1 == "ratio" && NF == 3 { print c, $2, $3 }' "$out" >> "$ratios"
  done
done
echo
echo "== ratios (medians of interleaved blocks; goal: <= is at most, >= at least)"
awk '
  function goal(name) {
    if (name == "tcp_rtt_vs_asyncselect") return "<= 1.10"
    if (name == "tcp_throughput_of_asyncselect") return ">= 0.95"
    if (name == "channel_rtt_vs_direct_post") return "<= 1.20"
    if (name == "channel_rtt_vs_relay") return "<= 1.10"
    if (name ~ /^wirecore_echo_[0-9]+_vs_handoff$/) return "<= 1.10"
    if (name ~ /^wirecore_echo_[0-9]+_vs_window_handoff$/) return "<= 1.05"
    if (name ~ /^wirecore_receive_[0-9]+_sockets_of_plain$/) return ">= 0.95"
    if (name ~ /^capture_(send_vs_raw_encore|receive_vs_raw_decore)$/) return "<= 1.10"
    if (name ~ /^rooms_[0-9]+_.*_apply_vs_decode$/) return "<= 2.00"
    if (name ~ /^rooms_[0-9]+_first_snapshot_vs_cold_decode$/) return "<= 1.20"
    if (name ~ /^rooms_[0-9]+_kept_bytes_per_player_vs_record$/) return "<= 1.75"
    if (name ~ /^listview_[0-9]+_scroll_vs_visible_rows$/) return "<= 1.10"
    if (name ~ /^bridge_[0-9]+_(encode|decode)_vs_/) return "<= 1.50"
    return ""
  }
  function met(g, v) {
    if (g == "") return ""
    split(g, p, " ")
    return (p[1] == "<=" ? v <= p[2] : v >= p[2]) ? "met" : "NOT met"
  }
  BEGIN { printf "%-12s %-44s %8s  %-8s %s\n", "component", "ratio", "value", "goal", "" }
  { g = goal($2); printf "%-12s %-44s %8.2f  %-8s %s\n", $1, $2, $3, g, met(g, $3) }
' "$ratios"
