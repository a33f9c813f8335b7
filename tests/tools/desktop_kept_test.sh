#!/usr/bin/env bash
# desktop_kept_test.sh <x86_64 build dir>
# The run's desktop is the one made before the first test (tools/desktop), and a UI test makes
# its windows while every new desktop process of the prefix is held still for 15 s, as a loaded
# machine can hold a desktop that Wine starts on demand: no test depends on such a start.
# Runs alone (RUN_SERIAL), so that no other test's process is a user of the desktop meanwhile.
set -uo pipefail
build=$(cd "$1" && pwd)
prefix="$build/wineprefix"
work=$(mktemp -d)
watcher=
cleanup() {
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null
  # A desktop held still goes on, whatever happened here.
  [ ! -s "$work/held" ] || xargs -r kill -CONT <"$work/held" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}
# The desktop processes of this prefix (another suite's prefix may have its own). Found by the
# name Wine gives the process, not by a pattern over command lines, which would also find a
# pgrep of this test's own watcher that runs meanwhile in this test's environment.
desktops() {
  local pid
  for pid in $(pgrep -x explorer.exe); do
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q ' /desktop' &&
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
      echo "$pid"
    fi
  done
}
# Without a user, Wine ends a desktop a second after the last one left: a desktop that is
# there after 2 s alone is kept by the run.
sleep 2
kept=$(desktops)
[ -n "$kept" ] || fail "the prefix has no desktop: none was kept for the run"
[ "$(wc -w <<<"$kept")" = 1 ] || fail "the prefix has several desktops: $kept"
# Started by a Windows program, it runs without address randomisation as that program does
# (tools/common.sh): the setting reaches the processes that Wine programs start.
[ $((0x$(cat "/proc/$kept/personality") & 0x40000)) != 0 ] ||
  fail "the desktop process runs with address randomisation"

# Every desktop process that starts from now on is held still for 15 s.
: >"$work/held"
(
  while :; do
    for pid in $(desktops); do
      if [ "$pid" != "$kept" ] && ! grep -qx "$pid" "$work/held"; then
        kill -STOP "$pid" && echo "$pid" >>"$work/held"
        (sleep 15; kill -CONT "$pid") >/dev/null 2>&1 &
      fi
    done
    sleep 0.05
  done
) &
watcher=$!

(cd "$build/bin" && "$build/wine-run" "$build/bin/uiframework_tests.exe" \
  --gtest_filter=FrameworkContainer.EventInterfaceIsFoundThroughTheTypeInformation) ||
  fail "a UI test failed while new desktops were held still"
[ ! -s "$work/held" ] || fail "a new desktop process was started: $(paste -sd ' ' "$work/held")"
[ "$(desktops)" = "$kept" ] || fail "the desktop $kept did not last: now $(desktops)"
echo "passed: the desktop $kept served the test"
