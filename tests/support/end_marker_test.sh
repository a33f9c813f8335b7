#!/bin/sh
# The end rule of tools/wine-run.in, against StartProbe.exe: a program killed with SIGKILL
# passes only when it had reached its end (its end marker, tests/support/EndMarker.h).
#   end_marker_test.sh <wine-run> <StartProbe.exe> killed_leaving   the probe reached its end;
#       its exit is held up as a loaded machine holds it, and Wine's server kills it: it passes,
#       and the log says so
#   end_marker_test.sh <wine-run> <StartProbe.exe> killed_running   the probe is killed before
#       its end: it fails, and the log says so
#   end_marker_test.sh <wine-run> <StartProbe.exe> hangs_leaving    the probe reached its end and
#       its teardown hangs: the runner does not end (CTest's limit fails such a test)
#   end_marker_test.sh <wine-run> <StartProbe.exe> ldso_leaving     the probe reached its end and
#       ends as ld.so ends a process whose exit handlers fail its check: it passes, and the log
#       says so
set -u
wine_run=$1 probe=$2 mode=$3
. "$(dirname "$0")/runner_test_steps.sh"
also_show="$work/strace.err"
case "$mode" in
  killed_leaving) probe_mode=end ;;
  killed_running) probe_mode=hang ;;
  hangs_leaving) probe_mode=hang-at-end ;;
  ldso_leaving) probe_mode=ldso-at-end ;;
  *) fail "unknown mode $mode" ;;
esac
# A process group of its own, which cleanup ends whole.
setsid "$wine_run" "$probe" "$probe_mode" "$flag" >"$work/out" 2>"$work/err" &
runner=$!
wait_for "the probe never reached its end or its hang" test -e "$work/flag"
case "$mode" in
  killed_leaving)
    pid=$(probe_pid) || fail "the probe's process was not found"
    # The probe's Unix exit is held after it closed its connection to Wine's server, as a loaded
    # machine can hold it: the server kills it with SIGKILL after about half a second. Held for
    # 5 s (times OMBRA_TIME_SCALE), time enough for a busy server to send the kill.
    hold_us=$((5000000 * ${OMBRA_TIME_SCALE:-1}))
    strace -f -p "$pid" -o "$work/trace" -e inject=exit_group:delay_enter=$hold_us \
      2>"$work/strace.err" &
    tracer=$!
    wait_for "strace did not attach to the probe" grep -q attached "$work/strace.err"
    : >"$work/flag.go"
    wait "$runner"
    result=$?
    runner=
    grep -q "killed by SIGKILL" "$work/trace" || fail "Wine's server did not kill the probe"
    [ "$result" = 0 ] || fail "a program killed after its end gave exit $result, not its own 0"
    grep -q "reached its end with exit code 0, then was killed" "$work/err" ||
      fail "the log does not say that the program was killed after its end"
    ;;
  killed_running)
    pid=$(probe_pid) || fail "the probe's process was not found"
    kill -KILL "$pid"
    wait "$runner"
    result=$?
    runner=
    [ "$result" != 0 ] || fail "a program killed before its end passed"
    grep -q "was killed (SIGKILL) before it reached its end" "$work/err" ||
      fail "the log does not say that the program was killed before its end"
    ;;
  ldso_leaving)
    wait "$runner"
    result=$?
    runner=
    [ "$result" = 0 ] || fail "a program that failed ld.so's check after its end gave exit $result"
    grep -q "reached its end with exit code 0, then was stopped by ld.so's check" "$work/err" ||
      fail "the log does not say that ld.so stopped the program after its end"
    ;;
  hangs_leaving)
    # Nothing may end the runner meanwhile: a window taken as it is, not a hang guard.
    sleep 3
    kill -0 "$runner" 2>/dev/null || fail "the runner ended while the program's teardown hung"
    ;;
esac
cat "$work/out" "$work/err"
echo "passed"
