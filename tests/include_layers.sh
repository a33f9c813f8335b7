#!/usr/bin/env bash
# The include check of the whole tree. Each component folder with parts (room, ui, video,
# hostmodules) states in its README the order in which its part folders may include each
# other, on the line after "include each other one way only": `top` → ... → `bottom`. A file
# may include <component>/<part>/ headers only of its own part or of parts below it, and
# every part folder must be named in that order. Anywhere in the tree, project headers are
# included as "folder/file.h" from the root: never with angle brackets, never through "../".
# Fails when it finds no source files. Usage: include_layers.sh <source root>
set -uo pipefail
root=${1:?source root}
cd "$root" || exit 2
components="room ui video hostmodules"
project_folders="utility room launcher hostmodules netruntime video ui update item tests bench fuzz tools"
bad=0

mapfile -t files < <(git ls-files -- '*.h' '*.cpp' '*.c' 2>/dev/null)
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(find . -path ./build -prune -o -path ./.deps -prune -o \
                              \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print | sed 's#^\./##')
fi
if [ ${#files[@]} -lt 100 ]; then
  echo "include_layers: only ${#files[@]} source files found under $root; nothing was checked"
  exit 1
fi

# Project headers through angle brackets or "../".
pattern="#include <($(echo $project_folders | tr ' ' '|'))/|#include \"\\.\\./"
if grep -nE "$pattern" "${files[@]}"; then
  echo "include_layers: the includes above name a project header with <...> or through ../"
  bad=1
fi

for component in $components; do
  readme="$component/README.md"
  order=$(grep -A1 'include each other one way only' "$readme" 2>/dev/null | tail -n 1 |
          grep -oE '`[a-z]+`' | tr -d '`' | tac | tr '\n' ' ')
  if [ -z "$order" ]; then
    echo "include_layers: $readme states no order of its folders"
    bad=1
    continue
  fi
  rank() {
    local i=0 f
    for f in $order; do
      [ "$f" = "$1" ] && { echo $i; return; }
      i=$((i + 1))
    done
    echo -1
  }
  checked=0
  for dir in "$component"/*/; do
    part=$(basename "$dir")
    ls "$dir"*.h "$dir"*.cpp >/dev/null 2>&1 || continue
    from=$(rank "$part")
    if [ "$from" -lt 0 ]; then
      echo "include_layers: $component/$part is not in the order of $readme ($order)"
      bad=1
      continue
    fi
    checked=$((checked + 1))
    for to in $(grep -rhoE "#include \"$component/[a-z]+/" "$dir" | sed -E "s#.*$component/([a-z]+)/#\\1#" | sort -u); do
      to_rank=$(rank "$to")
      if [ "$to_rank" -lt 0 ] || [ "$to_rank" -gt "$from" ]; then
        echo "include_layers: $component/$part includes $component/$to, which is above it:"
        grep -rnE "#include \"$component/$to/" "$dir"
        bad=1
      fi
    done
  done
  if [ "$checked" -eq 0 ]; then
    echo "include_layers: no part folder with sources in $component"
    bad=1
  fi
  [ $bad -eq 0 ] && echo "$component: folders include one way, bottom first: $order"
done
# The room manager sees the processors only through their interfaces.
if grep -rnE '#include "room/processors/' room/manager | grep -vE 'room/processors/(I[A-Z][A-Za-z]*|RoomProcessors)\.h"'; then
  echo "include_layers: room/manager includes a processor class (above)"
  bad=1
fi
exit $bad
