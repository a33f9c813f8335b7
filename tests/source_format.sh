#!/usr/bin/env bash
# Every tracked C++ file is in the house dialect (.clang-format at the root): clang-format
# --dry-run -Werror over all of them. Fails when it finds no files or no clang-format.
# Usage: source_format.sh <source root>
set -uo pipefail
cd "${1:?source root}" || exit 2
command -v clang-format >/dev/null || { echo "source_format: clang-format is not installed"; exit 1; }
mapfile -t files < <(git ls-files -- '*.h' '*.cpp' '*.c')
if [ ${#files[@]} -lt 100 ]; then
  echo "source_format: only ${#files[@]} tracked C++ files found; nothing was checked"
  exit 1
fi
if clang-format --dry-run -Werror "${files[@]}"; then
  echo "source_format: ${#files[@]} files in the house dialect ($(clang-format --version))"
else
  echo "source_format: the files above are not formatted: run clang-format -i on them"
  exit 1
fi
