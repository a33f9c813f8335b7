#!/usr/bin/env bash
# Installs everything the build needs on a Debian machine (as root) and prepares
# the dependencies that Debian ships only as sources. Safe to run again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/.deps"
stamp="$deps/.setup-v6"
[ -f "$stamp" ] && exit 0

packages=(
  cmake ninja-build dpkg-dev patch
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64 wine64-tools libwine-dev fonts-wqy-zenhei
  googletest libboost-dev libxvidcore-dev osslsigncode openssl python3
  clang clang-format lld libclang-rt-dev strace
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$deps"

# TinyXML: Debian's source package (with its security patches), compiled by CMake.
if [ ! -f "$deps/tinyxml/tinyxml.cpp" ]; then
  # deb-src entries are copied from the machine's own apt source, so no address is written here.
  src_list=/etc/apt/sources.list.d/ombra-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src_list"
    elif [ -f /etc/apt/sources.list ]; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/ombra-deb-src.list
    fi
    apt-get update
  fi
  work=$(mktemp -d)
  (cd "$work" && apt-get source tinyxml)
  rm -rf "$deps/tinyxml"
  mv "$(find "$work" -maxdepth 1 -type d -name 'tinyxml-*' | head -n 1)" "$deps/tinyxml"
  rm -rf "$work"
fi
# Our own patches, in this order, each once: a source that already has its limit is left as
# it is. The nesting limit, then the cap on attributes per element.
tinyxml_patch() {
  if ! grep -q "define $1" "$deps/tinyxml/tinyxml.h"; then
    patch -d "$deps/tinyxml" -p1 --forward < "$here/cmake/tinyxml/$2"
  fi
}
tinyxml_patch TIXML_MAX_ELEMENT_DEPTH element-depth.patch
tinyxml_patch TIXML_MAX_ELEMENT_ATTRIBUTES element-attributes.patch

# Boost: only the boost folder is exposed, never /usr/include itself.
mkdir -p "$deps/boost-include"
ln -sfn /usr/include/boost "$deps/boost-include/boost"

touch "$stamp"
