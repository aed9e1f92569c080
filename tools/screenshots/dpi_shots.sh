#!/usr/bin/env bash
# The welcome page at 96, 144 and 192 DPI under Xvfb with Wine's X11 driver
# (needs the win64 build, Xvfb and ImageMagick):
#   tools/screenshots/dpi_shots.sh OUT_DIR [DPI...]
# Each DPI gets a fresh prefix with the system DPI set ("LogPixels"), the
# installer is started, and the picture is cut to the window's own
# rectangle, read from its accessible object (zemdrive acc-list): at 192 DPI
# the window is twice its size at 96 DPI. Writes welcome-<DPI>dpi.png.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
shift
dpis=("$@")
[ ${#dpis[@]} -gt 0 ] || dpis=(96 144 192)
export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=$root/build/win64 ZEM_WINE_GRAPHICS=x11 ZEM_TARGET_BITS=64
export E2E_DRIVER=$ZEM_BUILD_DIR/tests/e2e/driver/zemdrive.exe
source "$root/tests/e2e/e2e_prefix.sh"

for dpi in "${dpis[@]}"; do
  e2e_cleanup >/dev/null 2>&1 || true
  e2e_prefix_new
  source "$root/tests/e2e/installer/install_checks.sh"
  e2e_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  e2e_run reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  e2e_run wineboot -r >/dev/null 2>&1 || true
  e2e_run "$(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe")" >/dev/null 2>&1 &
  listing=$(drive "window class=ZemSkinWindow control=5007 process=ZEMSetup.exe timeout=60000" "sleep 1500" \
    "acc-list")
  # "  dialog "..." state=... at X,Y WxH"
  read -r x y w h < <(sed -n 's/^ *dialog .* at \([0-9-]*\),\([0-9-]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' \
    <<<"$(tr -d '\r' <<<"$listing")" | head -1)
  [ -n "${w:-}" ] || { echo "no window rectangle at $dpi DPI"; echo "$listing"; exit 1; }
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/welcome-${dpi}dpi.png"
  echo "welcome-${dpi}dpi.png: ${w}x${h}"
  drive "window class=ZemSkinWindow control=5007 process=ZEMSetup.exe" "close" \
    "window class=ZemSkinWindow control=4010 process=ZEMSetup.exe" "click 4010" >/dev/null || true
  wait
done
e2e_cleanup >/dev/null 2>&1 || true
