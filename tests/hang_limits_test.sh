#!/usr/bin/env bash
# CTest's limits are hang guards that scale: in this build tree every test has a limit, each
# multiplied by OMBRA_TIME_SCALE when ctest runs, and ctest refuses a scale that is not a whole
# number from 1 to 100, as the tests and the tools do. The limit of CTest's listing of a
# program's cases, which cannot scale, holds on the busiest machine.
# Usage: hang_limits_test.sh <x86_64 build dir>
set -uo pipefail
build=$(cd "${1:?build dir}" && pwd) || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# CTest is asked from a folder of its own that names the tree: asked in the tree, it would write
# over the log of the run that this test is part of.
mkdir "$work/ask"
echo "subdirs(\"$build\")" >"$work/ask/CTestTestfile.cmake"
cd "$work/ask" || exit 2

for scale in 1 7; do
  if ! OMBRA_TIME_SCALE=$scale ctest --show-only=json-v1 >"$work/$scale.json" 2>"$work/$scale.err"; then
    cat "$work/$scale.err"
    echo "hang_limits: ctest did not list the tests at OMBRA_TIME_SCALE=$scale"
    exit 1
  fi
done
python3 - "$work/1.json" "$work/7.json" <<'EOF' || exit 1
import json, sys

def limits(path):
    tests = json.load(open(path))["tests"]
    return {t["name"]: next((p["value"] for p in t.get("properties", []) if p["name"] == "TIMEOUT"), None)
            for t in tests}

one, seven = limits(sys.argv[1]), limits(sys.argv[2])
faults = [f"{name}: no limit" for name, limit in one.items() if not limit]
faults += [f"{name}: {one[name]} s at scale 1, {limit} s at scale 7"
           for name, limit in seven.items() if one.get(name) and limit != 7 * one[name]]
if len(one) < 100 or set(one) != set(seven):
    faults.append(f"{len(one)} and {len(seven)} tests listed")
for fault in faults:
    print("hang_limits:", fault)
sys.exit(1 if faults else 0)
EOF

# CTest lists each program's cases under Wine before its first test, with a limit fixed when the
# tree was configured, which OMBRA_TIME_SCALE cannot raise: it must hold on the busiest machine
# we measure, 16 times slower than an idle one, ten times over a listing's 3 s at most there
# (a Wine start without a running server).
least=$((10 * 16 * 3))
listed=0
while IFS= read -r -d '' file; do
  limit=$(sed -n 's/^ *TEST_DISCOVERY_TIMEOUT \[==\[\([0-9]*\)\]==\]$/\1/p' "$file")
  [ -n "$limit" ] || continue
  listed=1
  if [ "$limit" -lt "$least" ]; then
    echo "hang_limits: CTest gives up listing the cases of $(sed -n 's/^ *TEST_EXECUTABLE \[==\[\(.*\)\]==\]$/\1/p' "$file") after $limit s, below $least s"
    exit 1
  fi
done < <(find "$build" -name '*_include.cmake' -print0)
[ "$listed" = 1 ] || { echo "hang_limits: no limit of CTest's listing of cases found in $build"; exit 1; }

for bad in 0 101 1.5 x " 2" ""; do
  if OMBRA_TIME_SCALE=$bad ctest --show-only=json-v1 >/dev/null 2>"$work/bad.err" &&
     ! grep -q "not a whole number from 1 to 100" "$work/bad.err"; then
    echo "hang_limits: OMBRA_TIME_SCALE=\"$bad\" was not refused"
    exit 1
  fi
  grep -q "OMBRA_TIME_SCALE=$bad: not a whole number from 1 to 100" "$work/bad.err" || {
    cat "$work/bad.err"
    echo "hang_limits: OMBRA_TIME_SCALE=\"$bad\" was not refused by name"
    exit 1
  }
done
echo "hang_limits: every test has a limit, and each scales; every listing of cases has one"
