#!/usr/bin/env bash
# Creates the Wine prefix named by WINEPREFIX (called by wine-run.sh under a
# lock). The graphics driver is "null" (headless) or "x11".
set -euo pipefail
graphics=${1:-null}
# The version in .zem-ready changes when the way prefixes are made changes
# (3: made with the 32-bit loader present, so that syswow64 holds Wine's
# 32-bit system programs and libraries).
version=3
[ "$(cat "$WINEPREFIX/.zem-ready" 2>/dev/null)" = "$version" ] && exit 0
if [ ! -x /usr/lib/wine/wine64 ]; then
  echo "wine-prefix: /usr/lib/wine/wine64 is missing; run scripts/install-packages.sh" >&2
  exit 1
fi
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f >/dev/null 2>&1
# No crash dialogs: a crashing test must fail, not wait for a click.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
/usr/lib/wine/wineserver -w
# Wine links the user's Desktop, Documents, Downloads, Music, Pictures and
# Videos to the Linux home folder. Programs tested here create links and
# files there, so each prefix gets folders of its own instead.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then
    rm -f "$link"
    mkdir -p "$link"
  fi
done
echo "$version" >"$WINEPREFIX/.zem-ready"
