#!/bin/sh
# Runs the room-update timing program of a test build under Wine for rooms of 100, 2,000,
# 10,000 and 32,767 players (on 25, 500, 2,500 and 8,192 tables) and prints its figures: the
# bytes the room keeps per player; microseconds per packet to receive, decode and apply 100
# mixed events, 50 leaves and 50 entries, and a snapshot of the whole room, against only
# decoding the same bytes; the first snapshot of a room just entered against a cold decode of
# it; and the ratios.
# Usage: bench/rooms/run_bench.sh <x86_64 build dir>
set -eu
build=${1:?usage: run_bench.sh <build dir>}
cd "$build/bin"
for size in "100 25" "2000 500" "10000 2500" "32767 8192"; do
  set -- $size
  echo "-- $1 players, $2 tables"
  "$build/wine-run" ./room_update_bench.exe "$1" "$2"
done
