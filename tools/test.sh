#!/usr/bin/env bash
# The test command: set-up, both builds (i686 deliverables with warnings as errors; x86_64
# with the tests), then every test under 64-bit Wine.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# The arguments go to ctest, which ignores a word it does not know, and an option without its
# value, and then runs every test: any such word is refused before any set-up. The options of
# ctest 3.25 (ctest --help) but the --build-and-test family, whose words run to the line's end;
# ctest takes a value only as the next word, but for -j<jobs>, --show-only=, --no-tests=, --preset=.
ctest_flags=(-V --verbose -VV --extra-verbose --debug --output-on-failure --stop-on-failure
  --progress -F -Q --quiet -N --show-only -U --union --rerun-failed --no-label-summary
  --no-subproject-summary --schedule-random --force-new-ctest-process --print-labels
  --tomorrow-tag --http1.0 --no-compress-output --list-presets -h -H --help -help -usage --version)
ctest_valued=(-C --build-config -j --parallel -O --output-log --output-junit -L --label-regex -R
  --tests-regex -E --exclude-regex -LE --label-exclude -FA --fixture-exclude-any -FS
  --fixture-exclude-setup -FC --fixture-exclude-cleanup -I --tests-information --repeat
  --repeat-until-fail --max-width --timeout --stop-time --test-load --test-output-size-passed
  --test-output-size-failed --test-output-truncation --resource-spec-file --test-dir --preset
  -D --dashboard -M --test-model -T --test-action --group -S --script -SP --script-new-process -A
  --add-notes --extra-submit --submit-index --interactive-debug-mode --overwrite --test-timeout)
words=("$@")
for ((i = 0; i < ${#words[@]}; i++)); do
  word=${words[i]}
  if one_of "$word" "${ctest_valued[@]}"; then
    if ((i + 1 == ${#words[@]})); then
      echo "test.sh: ctest's $word takes a value, and none follows it" >&2
      exit 2
    fi
    ((++i))
  elif ! one_of "$word" "${ctest_flags[@]}" &&
    ! [[ $word =~ ^(-j[0-9]+|--show-only=.+|--no-tests=(error|ignore)|--preset=.+)$ ]]; then
    pattern=$word
    [[ $word != -* ]] || pattern=Scroll
    echo "test.sh: \"$word\" is neither a ctest option nor the value of one, so ctest would" \
      "ignore it and run every test; name the tests to run by a pattern after -R:" \
      "bash tools/test.sh -R $pattern" >&2
    exit 2
  fi
done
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
# A test that fails, fails the run. Only what Wine itself does to a program under load is told
# apart, by wine-run, which says so in the test's log: a start that never ran (no start marker)
# is made once more, and a program killed as it left after its end (end marker) keeps its own
# code (README, Builds). Every test has its own limit (cmake/limits).
tests=0
ctest --output-on-failure --no-tests=error -j "$jobs" "$@" || tests=$?
if [ "$tests" != 0 ]; then
  echo "== every test's output is in $x64/Testing/Temporary/LastTest.log; run one alone with" \
    "bash tools/test.sh -R '^Name\$', on a busy machine with OMBRA_TIME_SCALE=4 (README)"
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
