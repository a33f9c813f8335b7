#!/bin/sh
# A test that is stopped shows where it was: tools/wine-run.in passes on the output of a program
# that prints a line and then hangs (StartProbe.exe hang), before the program ends:
#   stopped_output_test.sh <wine-run> <StartProbe.exe> term  the runner gets TERM (a user, timeout):
#                                                            the line, then why it stopped there
#   stopped_output_test.sh <wine-run> <StartProbe.exe> kill  the runner and the program get
#                                                            SIGKILL, as CTest stops a test at its
#                                                            time-out: the line came out before
set -u
wine_run=$1 probe=$2 mode=$3
line="StartProbe: reached the hang"
. "$(dirname "$0")/runner_test_steps.sh"
# The runner's own files go into this test's folder: a runner that is killed cannot remove them.
mkdir "$work/tmp"
# A process group of its own, which the kill below ends whole, as CTest ends a test's processes.
TMPDIR="$work/tmp" setsid "$wine_run" "$probe" hang "$flag" >"$work/out" 2>"$work/err" &
runner=$!
wait_for "the probe never reached its hang" test -e "$work/flag"
case "$mode" in
  term)
    kill -TERM "$runner"
    # (a runner that does not end meets the test's time-out)
    wait "$runner"
    result=$?
    runner=
    [ "$result" = 143 ] || fail "the runner ended with exit $result, not 143"
    grep -qF "$line" "$work/out" || fail "the program's output did not come out"
    grep -q "was stopped by a signal before it ended" "$work/err" ||
      fail "the runner did not say that the program was stopped"
    ;;
  kill)
    wait_for "the program's output did not come out while it ran" grep -qF "$line" "$work/out"
    kill -KILL "-$runner"
    wait "$runner" 2>/dev/null
    runner=
    [ -n "$(ls -A "$work/tmp")" ] ||
      fail "the killed runner's files were not in the folder that TMPDIR named"
    ;;
  *) fail "unknown mode $mode" ;;
esac
cat "$work/out" "$work/err"
echo "passed"
