#!/usr/bin/env bash
# The include check's own test. On a copy of the tree's sources and READMEs the check passes,
# and each include of the table, added alone to its file (with the lines before it, when the
# row has several), makes it fail and name that line.
# Usage: include_layers_test.sh <source root>
set -uo pipefail
root=${1:?source root}
check="$(cd "$(dirname "$0")" && pwd)/include_layers.sh"
cd "$root" || exit 2
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

mapfile -t files < <(git ls-files -- '*.h' '*.cpp' '*.c' '*README.md' 2>/dev/null)
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(find . -path ./build -prune -o -path ./.deps -prune -o \( -name '*.h' -o \
                              -name '*.cpp' -o -name '*.c' -o -name README.md \) -print)
fi
cp --parents -t "$copy" "${files[@]}" || exit 2

if ! out=$(bash "$check" "$copy" 2>&1); then
  echo "$out"
  echo "include_layers_test: the check fails on the unchanged copy"
  exit 1
fi

# file | the line added to it
cases=(
  'utility/Path.h|#include "room/model/IPlayer.h"'                # a deliverable from utility
  'room/model/Player.h|#include "ui/layout/DockGeometry.h"'       # between deliverables
  'netruntime/Mutex.h|#include "room/model/IPlayer.h"'
  'ui/layout/DockGeometry.h|#include "video/capture/ChunkFormat.h"'
  'room/model/Player.h|#include "tests/support/HostUser.h"'       # the product from the tests
  'utility/Path.h|#  include "room/model/IPlayer.h"'              # however it is spaced
  'utility/Path.h|# include "room/model/IPlayer.h"'
  'room/model/Player.h|  #  include "room/manager/RoomManager.h"' # upward inside a component
  'utility/Path.h|#  include <utility/Utf8.h>'                    # angle brackets
  # through . or .., which the compiler follows to another folder than the one named first
  'utility/Path.h|#include "utility/../room/model/IPlayer.h"'
  'room/model/Player.h|#include "room/model/../../ui/layout/DockGeometry.h"'
  'room/model/Player.h|#include "./../../ui/layout/DockGeometry.h"'
  'room/model/Player.h|#include "room/model/../manager/RoomManager.h"'
  'utility/Path.h|#include "./utility/Utf8.h"'
  # through a macro (the row's last line is the include)
  $'utility/Path.h|#define OMBRA_PLAYER_HEADER "room/model/IPlayer.h"\n#include OMBRA_PLAYER_HEADER'
)
failed=0
for row in "${cases[@]}"; do
  file=${row%%|*}
  line=${row#*|}
  cp "$copy/$file" "$copy/$file.orig"
  echo "$line" >>"$copy/$file"
  at="$file:$(wc -l <"$copy/$file"):"
  if out=$(bash "$check" "$copy" 2>&1); then
    echo "include_layers_test: passed with $at $line"
    failed=1
  elif ! grep -qF "$at" <<<"$out"; then
    echo "$out"
    echo "include_layers_test: failed, but without naming $at $line"
    failed=1
  else
    echo "refused: $at $line"
  fi
  mv "$copy/$file.orig" "$copy/$file"
done
exit $failed
