# Sourced by the tests of the test runner that start it in the background against StartProbe.exe
# (stopped_output_test.sh, end_marker_test.sh, wine_layout_test.sh). It makes the test's folder
# $work, where the runner's output goes ($work/out, $work/err), and $flag, the Windows name of
# $work/flag that the probe makes when it got where it was sent. The caller keeps the runner's
# process id in $runner (the leader of a process group of its own, which cleanup ends whole) and a
# tracer's in $tracer, and may name more files to show on failure in $also_show.
work=$(mktemp -d)
work_name=$(basename "$work")
flag="Z:$(printf '%s' "$work/flag" | tr / '\\')"
runner= tracer=
cleanup() {
  [ -z "$tracer" ] || kill "$tracer" 2>/dev/null
  [ -z "$runner" ] || kill -KILL "-$runner" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# probe_pid: the probe's own process (Wine names it after its program), the one whose arguments
# name this test's folder, as another suite may run the same probe meanwhile.
probe_pid() {
  local pid
  for pid in $(pgrep -x StartProbe.exe); do
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$work_name"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# fail <why>: ends the test with the runner's output.
fail() {
  echo "FAILED: $*"
  echo "the runner's output:"
  cat "$work/out" "$work/err"
  for shown in ${also_show:-}; do [ ! -s "$shown" ] || cat "$shown"; done
  exit 1
}

# wait_for <what> <command...>: until the command succeeds; 30 s at most, a guard against a hang
# (times OMBRA_TIME_SCALE, as every hang guard of the tests).
wait_for() {
  local what=$1 i
  shift
  for i in $(seq $((300 * ${OMBRA_TIME_SCALE:-1}))); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what"
}
