#!/usr/bin/env bash
# The test command: set-up, both builds (i686 deliverables with warnings as errors; x86_64
# with the tests), then every test under 64-bit Wine.
set -euo pipefail
source "$(dirname "$0")/common.sh"
check_time_scale
bash "$root/tools/setup.sh"

echo "== building i686 deliverables"
build_tree i686
echo "== building x86_64 deliverables and tests"
build_tree x86_64

x64="$root/build/x86_64"
trap stop_wineserver EXIT
prepare_prefix "$x64"
# The desktop is made once, before the first test, and kept for the whole run.
keep_desktop "$x64"

# Native fuzzing of the decoders (fuzz/README.md) follows the tests: each gated target for a
# short bounded time; any finding fails the run. It belongs to the whole run: a run narrowed by
# ctest arguments (-R, -L, -E ...) leaves it out, and so does a run whose tests failed, which
# says so. OMBRA_FUZZ_SECONDS sets the time per target either way; 0 leaves the step out.
default_fuzz_seconds=10
[ $# -eq 0 ] || default_fuzz_seconds=0
fuzz_seconds=${OMBRA_FUZZ_SECONDS:-$default_fuzz_seconds}

echo "== running tests (hang guards and limits times $time_scale; CTest first lists the cases of the test programs built anew)"
cd "$x64"
# A test that fails, fails the run. Only a start that Wine itself drops under load (the
# program never wrote its start marker) is tried once more, by wine-run alone, which says so
# in the test's log. Every test has its own limit (cmake/limits).
tests=0
ctest --output-on-failure --no-tests=error -j "$jobs" "$@" || tests=$?
if [ "$tests" != 0 ]; then
  if [ "$fuzz_seconds" != 0 ]; then
    echo "== fuzzing left out: the tests failed (ctest exit code $tests), so the decoders were not fuzzed"
  fi
  exit "$tests"
fi

if [ "$fuzz_seconds" != 0 ]; then
  echo "== fuzzing the decoders, $fuzz_seconds s per target"
  bash "$root/tools/fuzz.sh" all "$fuzz_seconds"
elif [ -z "${OMBRA_FUZZ_SECONDS:-}" ]; then
  echo "== fuzzing left out: the run was narrowed by ctest arguments (OMBRA_FUZZ_SECONDS=10 fuzzes all the same)"
fi
