#!/usr/bin/env bash
# Installs the Debian packages this project builds and tests with, and adds
# deb-src entries (derived from the machine's own apt sources) so that the
# MinGW dependencies can be cross-built from Debian's source packages.
# The 32-bit Windows build runs under Debian's 32-bit Wine loader
# (wine32:i386) in the same 64-bit prefix, as on 64-bit Windows, so the i386
# architecture is added to dpkg first.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev xz-utils time bc python3 util-linux
  python3-yaml python3-jsonschema  # make-installer.sh --manifest writes YAML; its test checks the schemas
  liblzma-dev libpugixml-dev libgtest-dev googletest
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine64 wine32:i386
  msitools wixl gnuplot-nox p7zip-full nsis  # the benchmarks' peers (an MSI, 7-Zip, an LZMA-solid installer)
  osslsigncode openssl
  xvfb xauth imagemagick fonts-wqy-microhei
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture (for wine32:i386)"
  $SUDO dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# deb-src entries: copy each deb822 source stanza with Types: deb-src, and each
# one-line "deb " entry as "deb-src ", into one file of our own.
srcfile=/etc/apt/sources.list.d/zem-deb-src.sources
srclist=/etc/apt/sources.list.d/zem-deb-src.list
if [ ! -e "$srcfile" ] && [ ! -e "$srclist" ]; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in *zem-deb-src*) continue ;; esac
    sed -E 's/^Types:.*$/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -s "$tmp" ]; then $SUDO cp "$tmp" "$srcfile"; fi
  tmp2=$(mktemp)
  if [ -e /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$tmp2"
  fi
  if [ -s "$tmp2" ]; then $SUDO cp "$tmp2" "$srclist"; fi
  rm -f "$tmp" "$tmp2"
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ "$need_update" = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
