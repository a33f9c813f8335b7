#!/bin/sh
# The programs of the tests start without the kernel's address randomisation (tools/wine-run.in,
# tools/common.sh), so the Unix heap of Wine's loader always lies right above the loader, far
# below the page that Wine needs at 0x7ffe0000:
#   wine_layout_test.sh <wine-run> <StartProbe.exe>
set -u
wine_run=$1 probe=$2
. "$(dirname "$0")/runner_test_steps.sh"
setsid "$wine_run" "$probe" hang "$flag" >"$work/out" 2>"$work/err" &
runner=$!
wait_for "the probe never reached its hang" test -e "$work/flag"
pid=$(probe_pid) || fail "the probe's process was not found"
# ADDR_NO_RANDOMIZE (0x0040000) of the process's personality.
[ $((0x$(cat "/proc/$pid/personality") & 0x40000)) != 0 ] ||
  fail "the probe runs with address randomisation (personality $(cat "/proc/$pid/personality"))"
heap=$(sed -n 's/^\([0-9a-f]*\)-[0-9a-f]* .*\[heap\]$/\1/p' "/proc/$pid/maps")
[ -n "$heap" ] && [ $((0x$heap)) -lt $((0x7ff00000)) ] ||
  fail "the probe's heap starts at 0x$heap, in or above Wine's fixed pages at 0x7ff00000"
echo "passed: personality $(cat "/proc/$pid/personality"), heap at 0x$heap"
