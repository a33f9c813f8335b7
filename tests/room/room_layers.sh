#!/bin/sh
# Checks that the room client's folders include each other one way only: a file may include
# room/<folder>/ headers only of its own folder or of folders below it in this order, and
# that the manager includes the processors only through their interfaces.
# Usage: room_layers.sh <source root>
order="model protocol logicserver game processors manager"
root="${1:?source root}"
rank() {
  i=0
  for f in $order; do
    [ "$f" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
  echo -1
}
bad=0
for from in $order; do
  from_rank=$(rank "$from")
  for to in $(grep -rhoE '#include "room/[a-z]+/' "$root/room/$from" | sed -E 's#.*room/([a-z]+)/#\1#' | sort -u); do
    to_rank=$(rank "$to")
    if [ "$to_rank" -lt 0 ] || [ "$to_rank" -gt "$from_rank" ]; then
      echo "room/$from includes room/$to:"
      grep -rnE "#include \"room/$to/" "$root/room/$from"
      bad=1
    fi
  done
done
# The manager sees the processors only through their interfaces.
if grep -rnE '#include "room/processors/' "$root/room/manager" | grep -vE 'room/processors/(I[A-Z][A-Za-z]*|RoomProcessors)\.h"'; then
  echo "room/manager includes a processor class (above)"
  bad=1
fi
[ $bad -eq 0 ] && echo "room folders include one way: manager > processors > game > logicserver > protocol > model"
exit $bad
