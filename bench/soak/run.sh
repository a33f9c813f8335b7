#!/bin/sh
# Runs the room soak of a test build under Wine: 10,000 open/close cycles by default, or the
# count in OMBRA_SOAK_CYCLES (a multiple of 100 keeps the figures' periods whole).
# Usage: bench/soak/run.sh <x86_64 build dir>
set -eu
build=${1:?usage: run.sh <build dir>}
cd "$build/soak"
"$build/wine-run" ./RoomSoak.exe "${OMBRA_SOAK_CYCLES:-10000}"
