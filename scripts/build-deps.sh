#!/usr/bin/env bash
# Cross-builds the Windows dependencies (liblzma, pugixml, GoogleTest) for one
# MinGW-w64 target into a cache inside the build tree:
#   scripts/build-deps.sh x86_64-w64-mingw32|i686-w64-mingw32 [BUILD_ROOT]
# liblzma and pugixml come from Debian's source packages (apt-get source),
# GoogleTest from the sources that Debian's googletest package ships.
# Stamp files make a second run return at once: one for liblzma and
# GoogleTest, one for pugixml (built again on its own when its flags change).
set -euo pipefail

triple=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${2:-$root/build}
prefix=$build_root/deps/$triple
stamp=$prefix/.complete-v1
pugi_stamp=$prefix/.pugixml-v3
[ -e "$stamp" ] && [ -e "$pugi_stamp" ] && exit 0

src=$build_root/deps/src
work=$build_root/deps/work-$triple
mkdir -p "$src" "$prefix"
rm -rf "$work"
mkdir -p "$work"
jobs=$(nproc)

fetch() { # package name -> prints extracted source folder
  local pkg=$1
  local dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$pkg-*" | sort | tail -n 1)
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null 2>&1) || {
      echo "build-deps: 'apt-get source $pkg' failed (are deb-src entries configured? run scripts/install-packages.sh)" >&2
      exit 1
    }
    dir=$(find "$src" -maxdepth 1 -type d -name "$pkg-*" | sort | tail -n 1)
  fi
  echo "$dir"
}

toolchain=$root/cmake/toolchain-$triple.cmake

# quiet LOG COMMAND...: runs a step with its output in LOG, shown only when
# the step fails.
quiet() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "build-deps: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# liblzma: the library only, static. On x86-64, MinGW defines _M_X64, which
# makes liblzma call _BitScanForward64 without including its declaration;
# pre-including intrin.h supplies the inline one (not wanted for the i686
# assembler files).
xz_cflags="-O2"
[ "$triple" = x86_64-w64-mingw32 ] && xz_cflags="-O2 -include intrin.h"
if [ ! -e "$stamp" ]; then
xz_src=$(fetch xz-utils)
mkdir -p "$work/xz"
(cd "$work/xz" &&
  quiet "$work/xz-configure.log" "$xz_src/configure" --host="$triple" --prefix="$prefix" \
    --enable-static --disable-shared --disable-threads --disable-nls \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo \
    --disable-lzma-links --disable-scripts --disable-doc \
    CC="$triple-gcc-posix" CFLAGS="$xz_cflags" &&
  quiet "$work/xz-make.log" make -j"$jobs" -C src/liblzma &&
  quiet "$work/xz-install.log" make -C src/liblzma install)
fi

# pugixml: static, char (UTF-8) interface as on Linux, without its std::string
# and stream interface (PUGIXML_NO_STL; cmake/Dependencies.cmake gives its
# users the same definition): the stream loading and saving, unused here,
# would bring the whole of the C++ library's locale and stream code into
# every program (some 600 KB each). Each function in a section of its own, so
# that a program's link drops what it does not call.
if [ ! -e "$pugi_stamp" ]; then
pugi_src=$(fetch pugixml)
quiet "$work/pugixml-configure.log" cmake -S "$pugi_src" -B "$work/pugixml" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections -DPUGIXML_NO_STL" \
  -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
quiet "$work/pugixml-build.log" cmake --build "$work/pugixml"
quiet "$work/pugixml-install.log" cmake --install "$work/pugixml"
touch "$pugi_stamp"
fi

# GoogleTest from Debian's googletest package.
if [ ! -e "$stamp" ]; then
quiet "$work/googletest-configure.log" cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
quiet "$work/googletest-build.log" cmake --build "$work/googletest"
quiet "$work/googletest-install.log" cmake --install "$work/googletest"
fi

# An unresolved intrinsic would only show when a program links; catch it here.
if "$triple-nm" "$prefix/lib/liblzma.a" 2>/dev/null | grep -q ' U _*_BitScan'; then
  echo "build-deps: liblzma for $triple references an undefined intrinsic" >&2
  exit 1
fi
rm -rf "$work"
touch "$stamp"
