#!/bin/sh
# Runs the room-update timing program of a test build under Wine and prints its figures:
# microseconds per packet to receive, decode and apply a 100-event packet and a snapshot of
# a 2,000-player room, against only decoding the same bytes, and the two ratios.
# Usage: bench/rooms/run_bench.sh <x86_64 build dir>
set -eu
build=${1:?usage: run_bench.sh <build dir>}
cd "$build/bin" && "$build/wine-run" ./room_update_bench.exe
