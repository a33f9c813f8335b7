#!/usr/bin/env bash
# The include check of the whole tree. Includes are read however they are spaced ("#include",
# "# include", "#  include").
# - Between components: the root README states the order of the top-level folders on the line
#   after "include each other one way only": groups of `folder`s split by →, top first. A file
#   may include headers of its own folder and of the groups to the right of its own, never of
#   another folder of its own group or of a group to its left. The folders named on the line
#   that says "outside this order" may include anything, and nothing in the order includes them.
#   Every top-level folder with sources must be named in one of the two lines.
# - Inside a component: each component folder with parts (room, ui, video, hostmodules) states
#   in its README the order of its part folders in the same way (`top` → ... → `bottom`), and a
#   file may include <component>/<part>/ headers only of its own part or of the groups below
#   it. Every part folder with sources must be named in that order.
# - Anywhere: project headers are included as "folder/file.h" from the root: never with angle
#   brackets; no header through a "." or ".." step (the folder a path names first need not be
#   the one it reaches); and every include names its header literally, never through a macro
#   (which this check cannot follow).
# Fails when it finds no source files. Usage: include_layers.sh <source root>
set -uo pipefail
root=${1:?source root}
cd "$root" || exit 2
components="room ui video hostmodules"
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

# Every include as file:line:target, the target with its quotes or angle brackets.
directive='[[:space:]]*#[[:space:]]*include[[:space:]]*'
mapfile -t includes < <(grep -HnE "^$directive" "${files[@]}" |
  sed -nE "s/^([^:]+:[0-9]+):$directive([<\"][^\">]*[\">]).*/\\1:\\2/p")
# Every include whose target is not a literal "path" or <path> (include_next is another word).
mapfile -t computed < <(grep -HnE "^[[:space:]]*#[[:space:]]*include([^[:alnum:]_]|$)" "${files[@]}" |
  grep -vE "^[^:]+:[0-9]+:$directive[<\"][^\">]*[\">]")
if [ ${#computed[@]} -ne 0 ]; then
  printf '%s\n' "${computed[@]}"
  echo "include_layers: the includes above name no literal path (a macro hides what they include)"
  bad=1
fi

# order_of <readme>: the groups of the line after "include each other one way only", bottom
# first, one line per group with its folders. (No pipes: each process started counts on a
# loaded machine.)
order_of() {
  local lines=() groups=() line="" group names i
  [ -f "$1" ] && mapfile -t lines <"$1"
  for ((i = 0; i + 1 < ${#lines[@]}; i++)); do
    if [[ ${lines[i]} == *"include each other one way only"* ]]; then
      line=${lines[i + 1]}
      break
    fi
  done
  mapfile -t groups <<<"${line//→/$'\n'}"
  for ((i = ${#groups[@]} - 1; i >= 0; i--)); do
    group=${groups[i]}
    names=""
    while [[ $group =~ \`([a-z]+)\`(.*) ]]; do
      names+=" ${BASH_REMATCH[1]}"
      group=${BASH_REMATCH[2]}
    done
    [ -n "$names" ] && echo "${names# }"
  done
}

# The top-level folders: rank 0 is the bottom group; free folders stand outside the order.
declare -A rank=() free=()
level=0
while read -r group; do
  for folder in $group; do rank[$folder]=$level; done
  level=$((level + 1))
done < <(order_of README.md)
for folder in $(grep -i 'outside this order' README.md | grep -oE '`[a-z]+`' | tr -d '`'); do
  free[$folder]=1
done
if [ ${#rank[@]} -eq 0 ]; then
  echo "include_layers: README.md states no order of the top-level folders"
  exit 1
fi
declare -A top=()
for file in "${files[@]}"; do
  [[ $file == */* ]] && top[${file%%/*}]=1
done
for folder in "${!top[@]}"; do
  if [ -z "${rank[$folder]:-}" ] && [ -z "${free[$folder]:-}" ]; then
    echo "include_layers: the top-level folder $folder is not in the order of README.md"
    bad=1
  fi
done

# Project headers through angle brackets, and any header through a "." or ".." step.
folders=$(echo "${!rank[@]} ${!free[@]}" | tr ' ' '|')
if printf '%s\n' "${includes[@]}" | grep -E ":<($folders)/|:[<\"]([^\">]*/)?\\.\\.?/"; then
  echo "include_layers: the includes above name a project header with <...>, or a header" \
       "through . or .. (name it by its path from the root)"
  bad=1
fi

# Between the top-level folders.
upward=0
for include in "${includes[@]}"; do
  file=${include%%:*}
  target=${include##*:}
  [[ $target == \"*/* ]] || continue
  to=${target#\"}
  to=${to%%/*}
  from=${file%%/*}
  [ "$from" = "$to" ] && continue
  [ -n "${free[$from]:-}" ] && continue
  [ -z "${rank[$to]:-}" ] && [ -z "${free[$to]:-}" ] && continue  # not a project folder
  if [ -z "${rank[$from]:-}" ] || [ -z "${rank[$to]:-}" ] ||
     [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
    echo "$include"
    upward=1
  fi
done
if [ $upward -ne 0 ]; then
  echo "include_layers: the includes above reach a top-level folder that is not below their own:"
  grep -A1 'include each other one way only' README.md | tail -n 1
  bad=1
else
  mapfile -t groups < <(order_of README.md)
  echo -n "top-level folders include one way, bottom first: ${groups[0]}"
  printf ' | %s' "${groups[@]:1}"
  echo
fi

# Inside each component with parts.
for component in $components; do
  readme="$component/README.md"
  mapfile -t groups < <(order_of "$readme")
  order="${groups[*]}"
  if [ -z "$order" ]; then
    echo "include_layers: $readme states no order of its folders"
    bad=1
    continue
  fi
  declare -A part_rank=()
  for ((i = 0; i < ${#groups[@]}; i++)); do
    for part in ${groups[i]}; do part_rank[$part]=$i; done
  done
  failed=0
  declare -A parts=()
  for file in "${files[@]}"; do
    [[ $file == "$component"/*/* ]] || continue
    file=${file#*/}
    parts[${file%%/*}]=1
  done
  if [ ${#parts[@]} -eq 0 ]; then
    echo "include_layers: no part folder with sources in $component"
    failed=1
  fi
  for part in "${!parts[@]}"; do
    if [ -z "${part_rank[$part]:-}" ]; then
      echo "include_layers: $component/$part is not in the order of $readme ($order)"
      failed=1
    fi
  done
  for include in "${includes[@]}"; do
    [[ $include == "$component"/*/*:\"$component/*/* ]] || continue
    file=${include#*/}
    part=${file%%/*}
    target=${include##*:\"}
    target=${target#*/}
    to=${target%%/*}
    [ -z "${part_rank[$part]:-}" ] && continue  # reported above
    [ "$to" = "$part" ] && continue
    if [ -z "${part_rank[$to]:-}" ] || [ "${part_rank[$to]}" -ge "${part_rank[$part]}" ]; then
      echo "include_layers: $component/$part includes $component/$to, not below it: $include"
      failed=1
    fi
  done
  unset part_rank parts
  if [ $failed -ne 0 ]; then
    bad=1
  else
    echo "$component: folders include one way, bottom first: $order"
  fi
done

# The room manager sees the processors only through their interfaces.
if printf '%s\n' "${includes[@]}" | grep -E '^room/manager/[^:]*:[0-9]+:"room/processors/' |
   grep -vE ':"room/processors/(I[A-Z][A-Za-z]*|RoomProcessors)\.h"$'; then
  echo "include_layers: room/manager includes a processor class (above)"
  bad=1
fi
exit $bad
