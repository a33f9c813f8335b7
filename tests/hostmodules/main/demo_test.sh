#!/usr/bin/env bash
# demo_test.sh [--expect-failure <text>] [--expect <text>]... <x86_64 build dir> <program folder> <part...>
# Runs tools/demo/run.sh as a test. Its output goes through a pipe of this script's own, and
# when run.sh has ended no process may still hold that pipe: a Wine process that outlived the
# demo would keep a caller such as CTest waiting for the end of its output. Without
# --expect-failure the demo must pass; with it, it must fail and say the text (a fixed string).
# Each --expect text (a fixed string) must be in the output too, and no peer that the demo did
# not start may be named in it.
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
expected=
also=()
while [ $# -gt 0 ]; do
  case $1 in
    --expect-failure) expected=$2 ;;
    --expect) also+=("$2") ;;
    *) break ;;
  esac
  shift 2
done
build=$1 program=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pipe="$work/output"
mkfifo "$pipe"
tee "$work/copy" <"$pipe" &
reader=$!
bash "$root/tools/demo/run.sh" "$build" "$program" "$@" >"$pipe" 2>&1
code=$?

holders=()
for pid in $(find /proc/[0-9]*/fd -maxdepth 1 -lname "$pipe" 2>/dev/null | cut -d/ -f3 | sort -u); do
  [ "$pid" = "$reader" ] && continue
  holders+=("$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
done
failed=0
if [ ${#holders[@]} -eq 0 ]; then
  wait "$reader"
else
  kill "$reader" 2>/dev/null
  echo "demo_test: processes that outlived the demo still hold its output:"
  printf '  %s\n' "${holders[@]}"
  failed=1
fi
if [ -z "$expected" ]; then
  [ "$code" = 0 ] || { echo "demo_test: the demo failed (exit code $code)"; failed=1; }
elif [ "$code" = 0 ]; then
  echo "demo_test: the demo passed, but it should have failed"
  failed=1
elif ! grep -qF -- "$expected" "$work/copy"; then
  echo "demo_test: the output does not say: $expected"
  failed=1
fi
# The demo names only the peers it started: a peer on port 0 is one it did not start.
if grep -q '127\.0\.0\.1:0\b' "$work/copy"; then
  echo "demo_test: the output names a peer on port 0, which the demo did not start"
  failed=1
fi
for text in "${also[@]}"; do
  grep -qF -- "$text" "$work/copy" || { echo "demo_test: the output does not say: $text"; failed=1; }
done
exit $failed
