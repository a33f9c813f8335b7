#!/bin/sh
# The restart rule of tools/wine-run.in, against StartProbe.exe (a program that fails once):
#   start_marker_test.sh <wine-run> <StartProbe.exe> quiet    a quiet failure is reported
#   start_marker_test.sh <wine-run> <StartProbe.exe> dropped  a start that never ran is made
#                                                              once more, and the log says so
set -u
wine_run=$1 probe=$2 mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flag="Z:$(printf '%s' "$work/flag" | tr / '\\')"
"$wine_run" "$probe" "$mode" "$flag" >"$work/out" 2>"$work/err"
result=$?
cat "$work/out" "$work/err"
fail() { echo "FAILED: $*"; exit 1; }
[ -e "$work/flag" ] || fail "the probe never ran"
case "$mode" in
  quiet)
    [ "$result" = 1 ] || fail "a program that ran and failed quietly gave exit $result, not 1"
    ! grep -q "once more" "$work/err" || fail "a program that ran was started once more"
    ;;
  dropped)
    [ "$result" = 0 ] || fail "a start that never ran was not made once more (exit $result)"
    grep -q "never ran" "$work/err" || fail "the log does not say that the start was made again"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "passed"
