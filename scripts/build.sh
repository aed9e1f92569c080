#!/usr/bin/env bash
# Installs what is missing, then configures and builds the named builds:
#   scripts/build.sh [native] [win64] [win32]      (none named: all three)
# Build folders: build/native, build/win64, build/win32; the cross-built
# dependencies are cached in build/deps. A second run only rebuilds what
# changed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(native win64 win32)

bash "$root/scripts/install-packages.sh"

# The Windows builds pack their installers' packages with the native zempack.
host_zempack=$root/build/native/tools/zempack/zempack
ensure_host_zempack() {
  if [ ! -f "$root/build/native/build.ninja" ]; then
    echo "== configuring native"
    cmake -S "$root" -B "$root/build/native" -G Ninja >/dev/null
  fi
  cmake --build "$root/build/native" --target zempack -- -j"$(nproc)" | { grep -v '^\[' || true; }
  test "${PIPESTATUS[0]}" -eq 0
}

for b in "${builds[@]}"; do
  case "$b" in
    native) triple="" ;;
    win64) triple=x86_64-w64-mingw32 ;;
    win32) triple=i686-w64-mingw32 ;;
    *) echo "build.sh: unknown build '$b' (native, win64, win32)" >&2; exit 2 ;;
  esac
  dir=$root/build/$b
  args=(-S "$root" -B "$dir" -G Ninja)
  if [ -n "$triple" ]; then
    bash "$root/scripts/build-deps.sh" "$triple" "$root/build"
    args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$triple.cmake"
           -DZEM_DEPS_PREFIX="$root/build/deps/$triple"
           -DZEM_HOST_ZEMPACK="$host_zempack")
    ensure_host_zempack
  fi
  if [ ! -f "$dir/build.ninja" ] ||
     { [ -n "$triple" ] && ! grep -q "^ZEM_HOST_ZEMPACK:FILEPATH=$host_zempack\$" "$dir/CMakeCache.txt"; }; then
    echo "== configuring $b"
    cmake "${args[@]}" >/dev/null
  fi
  echo "== building $b"
  cmake --build "$dir" -- -j"$(nproc)" | { grep -v '^\[' || true; }
  test "${PIPESTATUS[0]}" -eq 0
done
