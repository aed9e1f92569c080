#!/usr/bin/env bash
# Runs a Windows program under Wine (Debian's wine64) in the project's own
# prefix inside the build tree, creating the prefix on first use. CMake uses
# this as the cross-compiling emulator, so ctest in the win64 build runs the
# Windows tests like native ones.
#   ZEM_WINE_GRAPHICS=null (default) headless; =x11 for a real X display
#   (Xvfb) with the X11 driver, in a prefix of its own.
#   ZEM_WINEPREFIX overrides the prefix folder; so does a first argument
#   --prefix=DIR (the Windows builds' test runner names a prefix per build).
# "wine-run.sh --prepare" only makes the prefix (when missing) and returns.
# 64-bit and 32-bit programs alike: Debian's wine64 loader hands a 32-bit
# program to the 32-bit loader (wine32:i386) in the same 64-bit prefix.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
graphics=${ZEM_WINE_GRAPHICS:-null}
if [ "$graphics" = null ]; then
  default_prefix=$root/build/wine-prefix
  unset DISPLAY
else
  default_prefix=$root/build/wine-prefix-$graphics
fi
if [ "${1:-}" != "${1#--prefix=}" ]; then
  ZEM_WINEPREFIX=${1#--prefix=}
  shift
fi
export WINEPREFIX=${ZEM_WINEPREFIX:-$default_prefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
if [ "$(cat "$WINEPREFIX/.zem-ready" 2>/dev/null)" != 3 ]; then  # see wine-prefix.sh
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" bash "$root/scripts/wine-prefix.sh" "$graphics"
fi
[ "${1:-}" = --prepare ] && exit 0
exec /usr/lib/wine/wine64 "$@"
