# Shared by the README's commands: builds and the private Wine prefix of the test build.
# Sourced, not run.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# OMBRA_JOBS limits the cores that builds and tests use (default: all).
jobs=${OMBRA_JOBS:-$(nproc)}

# OMBRA_TIME_SCALE multiplies every hang guard of the tests, their peers and the demo, and
# CTest's limit of every test (tests/support/HangGuard.h, cmake/HangLimits.cmake): a whole
# number from 1 to 100, default 1. check_time_scale refuses any other value before any set-up.
check_time_scale() {
  if [ -n "${OMBRA_TIME_SCALE+set}" ] && ! [[ $OMBRA_TIME_SCALE =~ ^([1-9][0-9]?|100)$ ]]; then
    echo "OMBRA_TIME_SCALE=$OMBRA_TIME_SCALE: not a whole number from 1 to 100" >&2
    exit 2
  fi
}
time_scale=${OMBRA_TIME_SCALE:-1}

# configure_once <arch> <dir>: configures a tree that has none yet. Afterwards the build itself
# reruns CMake when a CMakeLists.txt changed; configuring again on every run would make CTest
# list the cases of every test program again under Wine.
configure_once() {
  local arch=$1 dir=$2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
  fi
}

# build_tree <i686|x86_64> [builds folder]: builds one target in <builds folder>/<arch>
# (default: build/ of the checkout).
build_tree() {
  local arch=$1 dir="${2:-$root/build}/$1"
  configure_once "$arch" "$dir"
  cmake --build "$dir" -j "$jobs"
}

# build_targets <arch> <builds folder> <target...>: builds only these targets (and what they
# need) in <builds folder>/<arch>.
build_targets() {
  local arch=$1 dir="$2/$1"
  shift 2
  configure_once "$arch" "$dir"
  cmake --build "$dir" -j "$jobs" --target "$@"
}

# bench_ready <x86_64 build dir> <target...>: what a bench/*/run.sh does before timing:
# builds the programs (configuring a tree that has none yet), starts the prefix's wineserver
# and stops it when the script exits.
bench_ready() {
  local dir=$1
  shift
  configure_once x86_64 "$dir"
  cmake --build "$dir" --target "$@" -j "$jobs"
  # (wineserver -p fails when one already runs for this prefix; that one is used then)
  prepare_prefix "$dir" >/dev/null 2>&1 || true
  trap stop_wineserver EXIT
}

# one_of <word> <choice...>: true when the word is one of the choices, letter for letter.
one_of() {
  local word=$1 choice
  shift
  for choice in "$@"; do [ "$choice" = "$word" ] && return 0; done
  return 1
}

# wine: the command that starts a program under the prefix's Wine, with the kernel's address
# randomisation off for it and the processes it starts. Wine needs its shared user data at the
# fixed address 0x7ffe0000; the kernel puts the Unix heap of Wine's loader (at 0x7d000000) anywhere
# in the 1 GB above it, and about one start in 8,000 the heap lies on that page: Wine then ends
# the start with exit code 1 before the program's code runs ("failed to map the shared user
# data"). Wine's preloader keeps that range free, but Debian's Wine comes without one.
wine=(setarch "$(uname -m)" -R /usr/lib/wine/wine64)

# wine_env <build dir>: the environment of tools/wine-run for scripts that call wine directly,
# the platform's own error lines on. The paths are made absolute: the programs run in folders of
# their own.
wine_env() {
  local dir
  dir=$(cd "$1" && pwd)
  export WINEPREFIX="$dir/wineprefix" WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
  export WINEDLLPATH="$dir/winebridge"
}

# prepare_prefix <build dir>: makes the private prefix once (null graphics driver, font
# substitutes that GDI+ can find), then keeps one wineserver running for speed.
# The caller must arrange stop_wineserver on exit.
# The marker names the prefix's version: a prefix without the current one is made again
# (one of version 1 predates the XviD bridge, so it lacks the xvidcore.dll placeholder that
# wineboot puts in system32 for each builtin DLL on WINEDLLPATH). Bump it when the prefix
# must hold something new.
prefix_marker=.ombra-ready-2
prepare_prefix() {
  local dir=$1
  wine_env "$dir"
  if [ ! -f "$WINEPREFIX/$prefix_marker" ]; then
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    "${wine[@]}" wineboot -i >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w
    local reg="$dir/ombra-prefix.reg"
    {
      printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="null"\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      for family in '宋体' SimSun Tahoma Arial 'Microsoft Sans Serif' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Segoe UI'; do
        printf '"%s"="WenQuanYi Zen Hei"\r\n' "$family"
      done
    } > "$reg"
    "${wine[@]}" regedit /S "$reg" >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/$prefix_marker"
  fi
  # Fails when a server of this prefix runs already, which is as good.
  /usr/lib/wine/wineserver -p 2>/dev/null || true
  # Start Wine's own services now, detached from any pipe: started by the first test they
  # would inherit its output pipe and keep CTest waiting for end-of-file.
  "${wine[@]}" wineboot >/dev/null 2>&1 </dev/null || true
}

# wait_for_line <file> <pattern> <pid> <seconds>: until a line of the file matches the pattern
# (grep's), while the process runs and at most the seconds given; false when none came.
wait_for_line() {
  local i
  for i in $(seq $(($4 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# keep_desktop <build dir>: makes the prefix's desktop and keeps it until the prefix ends
# (tools/desktop/README.md), so that no test or demo part depends on a desktop that Wine starts on
# demand. Needs the prefix's wineserver (prepare_prefix) and bin/KeepDesktop.exe. A start that
# could make no window is made once more, up to three; each waits up to 60 s (times
# OMBRA_TIME_SCALE) for the desktop, a guard against a hang. Fails with the program's and the
# platform's own lines.
keep_desktop() {
  local dir log attempt
  dir=$(cd "$1" && pwd)
  log="$dir/desktop.log"
  for attempt in 1 2 3; do
    (wine_env "$dir" && exec "${wine[@]}" "$dir/bin/KeepDesktop.exe" </dev/null >"$log" 2>&1) &
    wait_for_line "$log" '^desktop ready' $! $((60 * time_scale)) && return 0
    echo "the Wine prefix's desktop was not made (try $attempt of 3):" >&2
    cat "$log" >&2
  done
  return 1
}

stop_wineserver() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
}
