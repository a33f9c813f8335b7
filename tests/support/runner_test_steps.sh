# Sourced by the tests of the test runner that start it in the background (stopped_output_test.sh,
# end_marker_test.sh). The caller has made $work, where the runner's output goes ($work/out,
# $work/err), and may name more files to show on failure in $also_show.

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
