#!/usr/bin/env bash
# test_names.sh <x86_64 build dir>: every test's name, as CTest lists it, reads. GoogleTest
# names a parameter that it cannot print by its raw bytes ("48-byte object <68-F7 10-40 ...>"),
# which says nothing and pads each line of CTest's output to hundreds of characters: such a
# parameter's type gets a PrintTo beside it. Reads the lists that CTest made of each test
# program's cases when this run started.
set -uo pipefail
build=$1
[ -n "$(find "$build" -name '*_tests.cmake' -print -quit)" ] ||
  { echo "FAILED: no test lists under $build"; exit 1; }
raw=$(find "$build" -name '*_tests.cmake' -exec grep -hoE -- \
  '\[=*\[[^]]*  # GetParam\(\) = [0-9]+-byte object <' {} + | sort -u)
if [ -n "$raw" ]; then
  echo "FAILED: tests whose parameter is named by its raw bytes (give its type a PrintTo):"
  sed -E 's/^\[=*\[/  /; s/  # GetParam.*//' <<<"$raw"
  exit 1
fi
echo "passed"
