#!/usr/bin/env bash
# Runs the demo in a program folder of its own: run.sh <x86_64 build dir> <program folder> [part ...]
# Parts: room (the demo room and game against the logic-server peer), update (the required
# demo game from the local update server), channel (two video channels cross-wired in the
# host, fed by the capture tests' frame writer), ui (a skinned window driven by input, saved as
# ui-demo.png in the program folder), video (the capture engine: a frame writer's frames to
# a remote user through a loopback, saved as PNG), listview (after room: the room's tables and
# players in Skinwork's list view, saved as listview.png). Stages the folder (modules,
# Games\Demo, Config\), starts the peers in the background on loopback, runs Ombrahub.exe
# with the parts on its command line, shows what the peers saw and ends with Ombrahub.exe's
# exit code. It fails unless every part named said that it passed and the host's last line is
# its success line. The peers are stopped on exit whatever happens; the wineserver is the
# caller's (prepare_prefix).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tools/common.sh"
if [ $# -lt 2 ]; then
  echo "usage: run.sh <x86_64 build dir> <program folder> [part ...]" >&2
  echo "  (the parts: room update channel ui video listview; bash tools/demo.sh builds and runs them)" >&2
  exit 2
fi
check_time_scale
# Both absolute: the peers and Ombrahub.exe run in folders of their own. The program folder
# need not exist yet.
build=$(cd "$1" && pwd)
program=$(realpath -m -- "$2")
shift 2
parts=("$@")
bin="$build/bin"
wine_env "$build"

pids=()
stop_peers() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_peers EXIT

has_part() { one_of "$1" "${parts[@]}"; }
windows_path() { local p; p=$(cd "$1" && pwd); echo "Z:${p//\//\\}"; }

# The host's hang guard, in seconds on an idle machine (the demo takes 10 to 25 s), scaled like
# every wait of the demo (tools/common.sh).
host_limit=$((120 * time_scale))

# wait_port <output file> <pid>: the port the peer printed ("listening on port N"). Waits as
# long as the peer runs (a loaded machine may take many seconds to start it), up to the time
# the host itself gets.
wait_port() {
  if wait_for_line "$1" '^listening on port' "$2" "$host_limit"; then
    sed -n 's/^listening on port \([0-9]*\).*/\1/p' "$1" | head -n 1
    return 0
  fi
  echo "peer did not start:" >&2
  cat "$1" >&2
  return 1
}

# The program folder, made anew: never the build tree itself or one of its folders.
if [ -e "$program/CMakeCache.txt" ] || [ -e "$program/build.ninja" ] || [ "$program" -ef "$build" ] ||
   [ "$program" -ef "$bin" ]; then
  echo "run.sh: $program is not a demo program folder; refusing to remake it" >&2
  exit 2
fi
rm -rf "$program"
mkdir -p "$program/Config" "$program/Games/Demo"
cp "$bin"/{Ombrahub.exe,Main.dll,Utility.dll,Network.dll,Room.dll,Update.dll,Camrill.dll,Talkcast.dll,Skinwork.dll,UiFramework.dll} "$program/"
if has_part channel || has_part video; then cp "$bin/CaptureFramePeer.exe" "$program/"; fi
if has_part ui; then cp "$bin"/ui-demo-skin.{png,xml} "$program/"; fi
cp "$bin/Games/Demo"/{DemoGame.exe,Game.xml} "$program/Games/Demo/"
# OMBRA_DEMO_LEAVE_OUT: modules to take out of the folder again (the tests of a broken folder).
# The codec bridge xvidcore.dll is found through WINEDLLPATH here, not in the folder.
for module in ${OMBRA_DEMO_LEAVE_OUT:-}; do
  rm -f "$program/$module"
  if [ "$module" = xvidcore.dll ]; then
    mkdir -p "$program.nobridge"
    export WINEDLLPATH="$program.nobridge"
  fi
done
cp "$here/Config/Games.xml" "$program/Config/"
logs="$program.logs"
rm -rf "$logs"
mkdir -p "$logs"
export OMBRA_LOG_DIR
OMBRA_LOG_DIR=$(windows_path "$logs")

logic_port=0
if has_part room; then
  python3 "$here/room_peer_script.py" > "$logs/room.peer"
  (cd "$bin" && exec "${wine[@]}" ./LogicServerPeer.exe "$(windows_path "$logs")\\room.peer" > "$logs/logic-peer.out" 2>&1 </dev/null) &
  pids+=($!)
  logic_port=$(wait_port "$logs/logic-peer.out" $!)
  echo "demo: logic server peer on 127.0.0.1:$logic_port"
fi
cat > "$program/Config/LogicServer.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Servers>
  <Server ID="1" IP="127.0.0.1" Port="$logic_port" Name="demo logic server"/>
</Servers>
XML

http_port=0 thumbprint=
if has_part update; then
  # The demo game's installer, signed by a publisher whose key is made in the build tree.
  signing="$build/demo-signing"
  mkdir -p "$signing"
  sh "$root/tests/peers/signing/sign_installer.sh" "$bin/DemoSetup.exe" "$signing" >/dev/null
  thumbprint=$(cat "$signing/publisher.thumbprint")
  served="$program.server"
  rm -rf "$served"
  mkdir -p "$served/games/demo"
  cp "$signing/signed-installer.exe" "$served/games/demo/DemoSetup.exe"
  # It ends by itself after the host's limit (it scales that by OMBRA_TIME_SCALE itself).
  (cd "$bin" && exec "${wine[@]}" ./HttpFolderServer.exe "$(windows_path "$served")" 120 > "$logs/http.out" 2>&1 </dev/null) &
  pids+=($!)
  http_port=$(wait_port "$logs/http.out" $!)
  echo "demo: update server on 127.0.0.1:$http_port"
fi
cat > "$program/Config/LobbyConfig.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<LobbyConfig>
  <URLs><Update URL="http://127.0.0.1:$http_port/"/></URLs>
  <Update><Publisher Thumbprint="$thumbprint"/></Update>
</LobbyConfig>
XML

# Ombrahub.exe writes to files, never to this script's output: Wine starts its own services
# and the host's helper programs with the starting process's Unix descriptors, and one of
# them that outlives Ombrahub.exe would hold a caller's pipe open (CTest waits for its end).
# tail streams the output meanwhile and ends with Ombrahub.exe; the file is made first, so
# that tail never looks before the host's shell has opened it.
# The platform's error lines stay on (wine_env): when Main.dll does not load, the loader's name
# the module it could not find.
host_out="$logs/host.out" host_err="$logs/host.err"
: >"$host_out"
# OMBRA_DEMO_HOLD_HOST_EXIT=N (the tests of a host killed as it leaves): the host's Unix exit is
# held for N s (times OMBRA_TIME_SCALE), as a loaded machine can hold it, so that Wine's server
# kills it.
held=()
if [ -n "${OMBRA_DEMO_HOLD_HOST_EXIT:-}" ]; then
  held=(strace -f --seccomp-bpf -o "$logs/host.strace" -e trace=exit_group
        -e "inject=exit_group:delay_enter=$((OMBRA_DEMO_HOLD_HOST_EXIT * time_scale * 1000000))")
fi
set +e
(cd "$program" && exec timeout "$host_limit" "${held[@]}" "${wine[@]}" ./Ombrahub.exe "${parts[@]}" </dev/null >>"$host_out" 2>"$host_err") &
host=$!
tail -n +1 --pid="$host" -f "$host_out"
wait "$host"
code=$?
set -e
# Wine's server ends a process with SIGKILL when it is still there about half a second after its
# last thread ended (tools/wine-run.in): a host killed so after Main.dll said how the demo
# finished ends with the code that Main.dll gave.
finished=$({ grep '^Main.dll: ' "$host_out" || true; } | tail -n 1 |
  sed -n 's/^Main\.dll: demo finished; exit code \([0-9][0-9]*\) .*/\1/p')
if [ "$code" = 137 ] && [ -n "$finished" ]; then
  echo "demo: Ombrahub.exe was killed (SIGKILL) as it left, after Main.dll finished with exit code $finished; it ends with that code"
  code=$finished
fi
# Wine's note that Z:\ has no volume label (asked while the installer is checked) is noise.
grep -v 'FS volume label and serial' "$host_err" >&2 || true

if has_part room; then
  # When the room part ran, the peer ends by itself once the client has closed its
  # connection, and prints what it received then; the script's step time-out bounds the wait.
  if grep -q '^Main.dll: === rooms' "$host_out"; then
    for i in $(seq $((host_limit * 10))); do kill -0 "${pids[0]}" 2>/dev/null || break; sleep 0.1; done
  fi
  sed 's/^/logic server peer: /' "$logs/logic-peer.out"
fi
if has_part update; then
  grep -v '^serving' "$logs/http.out" | sed 's/^/update server: /'
fi
# Why Main.dll said nothing: the file is missing, or the loader's lines name each module it
# did not find and the module that imports it, the innermost first.
load_failure() {
  if [ ! -f "$program/Main.dll" ]; then
    echo "it is not in the program folder $program"
    return
  fi
  local missing
  missing=$(sed -n 's/.*err:module:import_dll Library \([^ ]*\) (which is needed by L".*\\\([^\\]*\)") not found.*/\1 (imported by \2)/p' "$host_err" |
    paste -sd ';' | sed 's/;/; /g')
  if [ -z "$missing" ]; then
    echo "it did not load, and the loader named no missing module (Ombrahub.exe exit code $code; see $host_err)"
  elif [[ $missing == xvidcore.dll* ]]; then
    echo "it did not load: the loader did not find $missing; xvidcore.dll is the codec bridge, found through WINEDLLPATH ($WINEDLLPATH)"
  else
    echo "it did not load: the loader did not find $missing"
  fi
}

# Success is what the host said, not the exit code alone: the launcher ends with 0 when
# Main.dll cannot be loaded at all (a module it imports missing), and then nothing ran.
verdict() {
  if ! grep -q '^Main.dll: ' "$host_out"; then
    echo "demo: FAILED: Main.dll said nothing; $(load_failure)" >&2
    return 1
  fi
  local part missing=0
  for part in "${parts[@]}"; do
    if ! grep -qx "Main.dll: part $part passed" "$host_out"; then
      echo "demo: FAILED: part \"$part\" did not say that it passed" >&2
      missing=1
    fi
  done
  if [ "$(grep '^Main.dll: ' "$host_out" | tail -n 1)" != "Main.dll: demo finished; exit code 0 (every part passed)" ]; then
    echo "demo: FAILED: the host's last line is not its success line; Ombrahub.exe exit code $code" >&2
    return 1
  fi
  [ "$missing" = 0 ] && [ "$code" = 0 ]
}
if verdict; then
  echo "demo: every part passed: ${parts[*]}"
else
  [ "$code" != 0 ] || code=1
fi
exit "$code"
