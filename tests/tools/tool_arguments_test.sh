#!/usr/bin/env bash
# tool_arguments_test.sh <source root>
# The README's commands and their helpers take their arguments as they say: a word they do not
# know is refused with a message before any set-up, build or run, and a good one goes on; the
# test command fuzzes only in a whole run. Each case runs a copy of one script of tools/ in a
# folder of its own, where every other script, every step of tools/common.sh and every build
# program only writes a line to <folder>/reached and succeeds: a script that goes on where it
# should refuse touches nothing real.
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 boxes=0
# The environment of the next case only (VAR=value words), e.g. extra_env=(OMBRA_FUZZ_SECONDS=3).
extra_env=()

# stub <file> <step>: a script that records "<step> <arguments>" and succeeds, unless the
# case's FAILING_STEP names that step.
stub() {
  mkdir -p "$(dirname "$1")"
  printf '#!/usr/bin/env bash\necho "%s $*" >>"$REACHED_LOG"\n[ "${FAILING_STEP:-}" != "%s" ]\n' \
    "$2" "$2" >"$1"
  chmod +x "$1"
}

# The sandbox's template, made once: stubs for every script of tools/, the benchmarks' run
# scripts and the build programs, and tools/common.sh with its steps replaced.
template="$work/template"
for file in setup.sh demo.sh bench.sh fuzz.sh test.sh demo/run.sh; do
  stub "$template/tools/$file" "$file"
done
for file in $(cd "$src" && find bench -name 'run*.sh'); do stub "$template/$file" "$file"; done
for file in cmake ctest ninja clang++ apt-get; do stub "$template/programs/$file" "$file"; done
# What tools/fuzz.sh runs of its build: the seed maker and two targets.
for file in fuzz_seeds room_events xml_document; do
  stub "$template/build/fuzz/native/$file" "fuzz/$file"
done
mkdir -p "$template/fuzz/targets"
cp "$src/fuzz/targets/targets.cmake" "$template/fuzz/targets/"
{ cat "$src/tools/common.sh"; cat <<'STEPS'
reached() { echo "$*" >>"$REACHED_LOG"; }
build_tree() { mkdir -p "${2:-$root/build}/$1"; reached build_tree "$1"; }
build_targets() {
  mkdir -p "$2/$1"
  reached build_targets "$@"
  [ -z "${BUILD_STEPS:-}" ] || build_steps
}
# With BUILD_STEPS set, a build of 40 steps that goes on past its 20th only once the caller's
# output shows that step (10 s at most, times OMBRA_TIME_SCALE: a hang guard): a caller that holds
# the build's lines back until the build ends meets the end of that wait.
build_steps() {
  local i
  echo "[20/40] Building the 20th"
  for i in $(seq $((100 * ${OMBRA_TIME_SCALE:-1}))); do
    if grep -qx 'build: 20 of 40 steps' "$CALLER_OUTPUT"; then
      reached "step 20 shown during the build"
      break
    fi
    sleep 0.1
  done
  echo "[40/40] Linking the last"
}
prepare_prefix() { reached prepare_prefix; }
keep_desktop() { reached keep_desktop; }
stop_wineserver() { :; }
STEPS
} >"$template/tools/common.sh"

# sandbox [script]: a new folder $box from the template, with tools/<script> as it is.
sandbox() {
  box="$work/box$((++boxes))"
  cp -r "$template" "$box"
  [ -z "${1:-}" ] || cp "$src/tools/$1" "$box/tools/$1"
  : >"$box/reached"
}

# run <script> <arguments...>: runs the script in a new sandbox, without the caller's OMBRA_
# settings but those of extra_env; sets $code, $out (its output) and $steps (what it reached).
run() {
  sandbox "$1"
  local script=$1 settings=("${extra_env[@]}")
  shift
  extra_env=()
  (cd "$work" && env -u OMBRA_BUILD_DIR -u OMBRA_FUZZ_BUILD -u OMBRA_FUZZ_JOBS \
    -u OMBRA_FUZZ_SECONDS OMBRA_JOBS=1 REACHED_LOG="$box/reached" CALLER_OUTPUT="$box/output" \
    PATH="$box/programs:$PATH" "${settings[@]}" \
    bash "$box/tools/$script" "$@" >"$box/output" 2>&1)
  code=$?
  out=$(<"$box/output")
  steps=$(<"$box/reached")
}

fail() {
  echo "FAILED: $label: $*"
  echo "  output: $out"
  echo "  reached: ${steps:-nothing}" | sed '2,$s/^/    /'
  failures=$((failures + 1))
}

# refuses <script> <message> <arguments...>: fails with the message and reaches nothing.
refuses() {
  local script=$1 message=$2
  shift 2
  label="$script $*"
  run "$script" "$@"
  [ "$code" != 0 ] || fail "exit code 0"
  grep -qF -- "$message" <<<"$out" || fail "does not say: $message"
  [ -z "$steps" ] || fail "went on before refusing"
}

# reaches <script> <step> <arguments...>: the script goes on to the step (a line of reached;
# {box} stands for the sandbox's folder).
reaches() {
  local script=$1 step=$2
  shift 2
  label="$script $*"
  run "$script" "$@"
  step=${step//\{box\}/$box}
  grep -qxF -- "$step" <<<"$steps" || fail "did not reach: $step"
}

# stops <script> <message> <step prefix> <arguments...>: fails with the message, and no step
# begins with the prefix.
stops() {
  local script=$1 message=$2 step=$3
  shift 3
  label="$script $*"
  run "$script" "$@"
  [ "$code" != 0 ] || fail "exit code 0"
  grep -qF -- "$message" <<<"$out" || fail "does not say: $message"
  ! grep -q "^$step" <<<"$steps" || fail "reached $step"
}

# never <script> <step prefix> <arguments...>: no step begins with the prefix.
never() {
  local script=$1 step=$2
  shift 2
  label="$script $*"
  run "$script" "$@"
  [ "$code" = 0 ] || fail "exit code $code"
  ! grep -q "^$step" <<<"$steps" || fail "reached $step"
}

parts="the parts are: room update channel ui video listview"
refuses demo.sh "demo: unknown part \"rooms\"; $parts" rooms
refuses demo.sh "demo: unknown part \"videos\"; $parts" room videos
reaches demo.sh "demo/run.sh {box}/build/x86_64 {box}/build/x86_64/demo room update channel ui video listview"
reaches demo.sh "demo/run.sh {box}/build/x86_64 {box}/build/x86_64/demo room listview" room listview
# The list view shows what the room part saw: named alone, it brings room along, and says so.
reaches demo.sh "demo/run.sh {box}/build/x86_64 {box}/build/x86_64/demo room listview" listview
grep -qF "demo: listview shows the tables and players that the part room saw; room runs first" <<<"$out" ||
  fail "does not say that room runs first"
# The build's progress lines reach the terminal as the build makes them.
extra_env=(BUILD_STEPS=1)
reaches demo.sh "step 20 shown during the build" room

# The demo's runner, given no build or program folder, says what it takes.
refuses demo/run.sh "usage: run.sh <x86_64 build dir> <program folder> [part ...]"
refuses demo/run.sh "usage: run.sh <x86_64 build dir> <program folder> [part ...]" build

components="the components are: capture channel game netruntime network rooms soak ui"
refuses bench.sh "bench: no component \"nothing\"; $components" nothing
refuses bench.sh "bench: no component \"listview\"; $components" rooms listview
reaches bench.sh "bench/ui/windows/run.sh {box}/build/x86_64" ui
reaches bench.sh "bench/rooms/run_bench.sh {box}/build/x86_64"

seconds="fuzz: the time per target is a whole number of seconds above 0"
refuses fuzz.sh "$seconds, not \"abc\"" room_events abc
refuses fuzz.sh "$seconds, not \"0\"" all 0
refuses fuzz.sh "fuzz: no target x; the targets are: room_events room_snapshot" x abc
reaches fuzz.sh "cmake --build {box}/build/fuzz/native -j 1" room_events 5
# The targets' first build takes minutes and writes only to its log: the script says that it
# builds, and where the log is, before it begins.
extra_env=(FAILING_STEP=cmake)
stops fuzz.sh "fuzz: building the fuzz targets" "cmake --build" room_events 5
grep -qF "the build's log is $box/build/fuzz/build.log" <<<"$out" || fail "does not name the build's log"
# The runs of xml_document are weighted by their run time (its line in targets.cmake says why);
# another target's are not.
label="fuzz.sh xml_document 5"
run fuzz.sh xml_document 5
grep -q "^fuzz/xml_document -max_total_time=5 .* -entropic_scale_per_exec_time=1 " <<<"$steps" ||
  fail "did not run xml_document weighted by run time"
label="fuzz.sh room_events 5"
run fuzz.sh room_events 5
grep -q "^fuzz/room_events -max_total_time=5 " <<<"$steps" || fail "did not run room_events"
! grep -q "^fuzz/room_events .*-entropic_scale_per_exec_time" <<<"$steps" ||
  fail "ran room_events with the options of xml_document"

# The test command: ctest gets the arguments; fuzzing runs in a whole run only, unless asked.
reaches test.sh "ctest --output-on-failure --no-tests=error -j 1 -R X" -R X
never test.sh fuzz.sh -R X
reaches test.sh "fuzz.sh all 10"
extra_env=(OMBRA_FUZZ_SECONDS=3)
reaches test.sh "fuzz.sh all 3" -R X
extra_env=(OMBRA_FUZZ_SECONDS=0)
never test.sh fuzz.sh
# Failed tests end the run before the fuzzing, which it says.
extra_env=(FAILING_STEP=ctest)
stops test.sh "== fuzzing left out: the tests failed" fuzz.sh
# A run whose tests failed says where their output is, and how to run one alone on a busy
# machine.
extra_env=(FAILING_STEP=ctest)
stops test.sh "== every test's output is in" fuzz.sh -R X
grep -qF "== every test's output is in $box/build/x86_64/Testing/Temporary/LastTest.log; run one alone with bash tools/test.sh -R '^Name\$', on a busy machine with OMBRA_TIME_SCALE=4 (README)" <<<"$out" ||
  fail "does not say where the output is and how to run a test alone"
# ctest runs every test when it meets a word it does not know, or an option without its value:
# the test command passes ctest's own uses on and refuses any other word before any set-up.
for use in "-R X" "-L slow" "-E demo" "-LE slow -E ^demo_" "-j 4" "-j4" "--repeat until-fail:3" \
  "-V" "--output-on-failure" "-N" "--show-only=json-v1" "-R ^Name$ --timeout 60 --stop-on-failure"; do
  read -ra words <<<"$use"
  reaches test.sh "ctest --output-on-failure --no-tests=error -j 1 $use" "${words[@]}"
done
named="is neither a ctest option nor the value of one, so ctest would ignore it and run every test; name the tests to run by a pattern after -R: bash tools/test.sh -R"
refuses test.sh "test.sh: \"Scroll\" $named Scroll" Scroll
refuses test.sh "test.sh: \"Scroll\" $named Scroll" -R X Scroll
# ctest 3.25 takes a value joined to its option only for -j: it ignores -RScroll.
refuses test.sh "test.sh: \"-RScroll\" $named Scroll" -RScroll
refuses test.sh "test.sh: \"--tests-regex=X\" $named Scroll" --tests-regex=X
refuses test.sh "test.sh: ctest's -R takes a value, and none follows it" -V -R

# The scale of the hang guards is refused before any set-up when it is no whole number from 1 to
# 100.
scale="OMBRA_TIME_SCALE=1.5: not a whole number from 1 to 100"
extra_env=(OMBRA_TIME_SCALE=1.5)
refuses test.sh "$scale"
extra_env=(OMBRA_TIME_SCALE=0)
refuses demo.sh "OMBRA_TIME_SCALE=0: not a whole number from 1 to 100" room
for scale in 0 101 abc 2.5; do
  extra_env=(OMBRA_TIME_SCALE=$scale)
  refuses bench.sh "OMBRA_TIME_SCALE=$scale: not a whole number from 1 to 100" ui
  extra_env=(OMBRA_TIME_SCALE=$scale)
  refuses fuzz.sh "OMBRA_TIME_SCALE=$scale: not a whole number from 1 to 100" room_events 5
done
extra_env=(OMBRA_TIME_SCALE=100)
reaches bench.sh "bench/ui/windows/run.sh {box}/build/x86_64" ui
extra_env=(OMBRA_TIME_SCALE=100)
reaches fuzz.sh "cmake --build {box}/build/fuzz/native -j 1" room_events 5

# A tree is configured once: afterwards the build reruns CMake itself when a CMakeLists.txt
# changed. Configured on every run, it made CTest list every test program again under Wine.
label="build_tree configures a tree once"
box="$work/configure$((++boxes))"
mkdir -p "$box/build"
stub "$box/programs/cmake" cmake
out=$(cd "$work" && REACHED_LOG="$box/reached" PATH="$box/programs:$PATH" bash -c \
  'source "$1"; build_tree x86_64 "$2"; mkdir -p "$2/x86_64"; touch "$2/x86_64/build.ninja"
   build_tree x86_64 "$2"' \
  _ "$src/tools/common.sh" "$box/build" 2>&1)
steps=$(<"$box/reached")
[ "$(grep -c '^cmake -S' <<<"$steps")" = 1 ] || fail "configured other than once"
[ "$(grep -c '^cmake --build' <<<"$steps")" = 2 ] || fail "did not build twice"

# CI runs the test command as the README says, by the script's own name: it needs its run bit.
label=".ci/run"
sandbox
mkdir -p "$box/.ci"
cp -p "$src/.ci/run" "$box/.ci/run"
out=$(cd "$work" && REACHED_LOG="$box/reached" "$box/.ci/run" 2>&1)
code=$?
steps=$(<"$box/reached")
[ "$code" = 0 ] || fail "exit code $code"
grep -qxF "test.sh " <<<"$steps" || fail "did not run tools/test.sh"
# It passes its words on, so a word that ctest would ignore is refused as the test command does.
label=".ci/run Scroll"
sandbox test.sh
mkdir -p "$box/.ci"
cp -p "$src/.ci/run" "$box/.ci/run"
out=$(cd "$work" && REACHED_LOG="$box/reached" PATH="$box/programs:$PATH" "$box/.ci/run" Scroll 2>&1)
code=$?
steps=$(<"$box/reached")
[ "$code" != 0 ] || fail "exit code 0"
grep -qF "test.sh: \"Scroll\" $named Scroll" <<<"$out" || fail "does not say what was wrong"
[ -z "$steps" ] || fail "went on before refusing"

echo "tool_arguments: $boxes cases, $failures failed"
[ "$failures" = 0 ]
