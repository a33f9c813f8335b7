#!/usr/bin/env bash
# Native fuzzing of the decoders of outside input (fuzz/README.md): builds the targets for the
# Linux host with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, then runs
# one target or every gated one, two at a time.
#   bash tools/fuzz.sh [target|all] [seconds per target]      (default: all 600)
# Exits 1 when a target finds something; the input is kept in <build>/findings/ and the
# report says how to replay it. OMBRA_FUZZ_BUILD puts the build elsewhere (default build/fuzz).
set -euo pipefail
source "$(dirname "$0")/common.sh"
which=${1:-all}
seconds=${2:-600}
build=${OMBRA_FUZZ_BUILD:-$root/build/fuzz}
native=$build/native
parallel=${OMBRA_FUZZ_PARALLEL:-2}

# Arguments are checked before the build. libFuzzer takes a time that is not a number, or 0,
# as no limit at all.
known=$(sed -n 's/^fuzz_target(\([a-z0-9_]*\).*/\1/p' "$root/fuzz/targets/targets.cmake")
if [ "$which" != all ] && ! one_of "$which" $known; then
  echo "fuzz: no target $which; the targets are:" $known >&2
  exit 2
fi
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$((10#$seconds))" -eq 0 ]; then
  echo "fuzz: the time per target is a whole number of seconds above 0, not \"$seconds\"" >&2
  exit 2
fi
# Refused here as by the test command, which runs this script with the same environment.
check_time_scale

mkdir -p "$build"
echo "fuzz: building the fuzz targets (a few minutes the first time); the build's log is $build/build.log"
CXX=clang++ cmake -S "$root/fuzz" -B "$native" -G Ninja -DOMBRA_DEPS_DIR="$root/.deps" >/dev/null
cmake --build "$native" -j "${OMBRA_FUZZ_JOBS:-$jobs}" >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }
rm -rf "$build/seeds"
"$native/fuzz_seeds" "$build/seeds" "$root"
mkdir -p "$build/findings" "$build/corpus" "$build/logs"

if [ "$which" = all ]; then
  targets=$(awk '$2 == "gated" { print $1 }' "$native/targets.txt")
  pending=$(awk '$2 == "pending" { print $1 }' "$native/targets.txt" | tr '\n' ' ')
  [ -z "$pending" ] || echo "fuzz: left out while their findings are open: $pending"
else
  targets=$which
fi

# run_target <name>: one bounded run over the kept corpus, the committed inputs and the
# seeds, with the target's own libFuzzer options of its line in fuzz/targets/targets.cmake;
# new inputs go to the kept corpus. Writes <logs>/<name>.failed on a finding.
run_target() {
  local name=$1 log="$build/logs/$1.log"
  local line="s/^fuzz_target($name .* OPTIONS \(.*\))\$/\1/p"
  local options=($(sed -n "$line" "$root/fuzz/targets/targets.cmake"))
  local dirs=("$build/corpus/$name")
  mkdir -p "$build/corpus/$name"
  rm -f "$build/logs/$name.failed"
  [ -d "$root/fuzz/corpus/$name" ] && dirs+=("$root/fuzz/corpus/$name")
  [ -d "$build/seeds/$name" ] && dirs+=("$build/seeds/$name")
  if "$native/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name-" "${options[@]}" "${dirs[@]}" >"$log" 2>&1 </dev/null; then
    echo "fuzz: $name: no finding in $seconds s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    touch "$build/logs/$name.failed"
    local input
    input=$(grep -o "Test unit written to .*" "$log" | sed 's/Test unit written to //' | tail -n 1)
    {
      echo "fuzz: $name: FINDING"
      grep -E -A 30 '^==[0-9]+==ERROR|runtime error|fuzz check failed|ERROR: libFuzzer' "$log" | head -n 40
      echo "fuzz: $name: input ${input:-(none written)}; full log $log"
      echo "fuzz: replay with: $native/$name ${input:-<input>}"
    } >&2
  fi
}

for name in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=0
for name in $targets; do
  [ -f "$build/logs/$name.failed" ] && failed=1
done
exit $failed
