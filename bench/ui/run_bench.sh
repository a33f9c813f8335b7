#!/bin/sh
# Runs the list view's scroll step with 1,000, 10,000 and 100,000 rows against drawing the
# visible rows alone (a step must cost the same whatever the rows off screen), and the Flash
# bridge's encode and decode of a 1,000-element array against TinyXML building and printing
# the same document, and parsing it and reading its values into values of the bridge's shape,
# under Wine; prints figures and ratios.
# Usage: bench/ui/run_bench.sh <x86_64 build dir>
set -eu
build=${1:?usage: run_bench.sh <build dir>}
cd "$build/bin"
for rows in 1000 10000 100000; do
  echo "-- list view, $rows rows"
  "$build/wine-run" ./listview_scroll_bench.exe "$rows"
done
echo "-- bridge, 1000 elements"
"$build/wine-run" ./bridge_xml_bench.exe 1000
