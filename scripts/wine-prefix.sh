#!/usr/bin/env bash
# Creates the Wine prefix named by WINEPREFIX (called by wine-run.sh under a
# lock). The graphics driver is "null" (headless) or "x11".
set -euo pipefail
graphics=${1:-null}
[ -f "$WINEPREFIX/.zem-ready" ] && exit 0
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
touch "$WINEPREFIX/.zem-ready"
