#!/bin/sh
# Signs the test installer with a publisher made for this build, and once more with a
# foreign one. Keys are made here, in the build tree, and never leave it.
# Usage: sign_installer.sh <installer.exe> <output folder>
set -e
exe=$1
out=$2
work=$out/update-signing
mkdir -p "$work"
for who in publisher foreign; do
  if [ ! -f "$work/$who.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Ombra Test $who" \
      -keyout "$work/$who.key" -out "$work/$who.pem" 2>/dev/null
  fi
done
rm -f "$out/signed-installer.exe" "$out/foreign-installer.exe"
osslsigncode sign -certs "$work/publisher.pem" -key "$work/publisher.key" -in "$exe" -out "$out/signed-installer.exe" >/dev/null
osslsigncode sign -certs "$work/foreign.pem" -key "$work/foreign.key" -in "$exe" -out "$out/foreign-installer.exe" >/dev/null
cp "$exe" "$out/unsigned-installer.exe"
openssl x509 -in "$work/publisher.pem" -noout -fingerprint -sha1 | sed 's/.*=//' > "$out/publisher.thumbprint"
