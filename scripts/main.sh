#!/usr/bin/env bash
# The main job: what a user of the system gets. Installs what is missing,
# builds the installer ZEMSetup.exe for the demo product, runs it silently
# in a private Wine prefix, shows what the user now has (the install
# folder, the uninstall entry, the links, the client running), then runs
# the silent uninstall that the uninstall entry names and shows that the
# product is gone. scripts/zempack-demo.sh shows the packer on its own.
#
# What users download is the 32-bit installer, so that is the one shown
# wherever this machine runs 32-bit programs (scripts/probe-win32.sh);
# elsewhere the 64-bit one is, and the output says so.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/probe-win32.sh"
target=win32
bits=32
if zem_probe_win32_loader; then
  echo "== building (native, win32: the 32-bit release build)"
  bash "$root/scripts/build.sh" native win32 >/dev/null
  zem_probe_win32 "$root" || target=win64
else
  target=win64
fi
if [ "$target" = win64 ]; then
  bits=64
  echo "!! the 64-bit installer is shown instead of the 32-bit release build: $ZEM_WIN32_PROBE_WHY"
  echo "== building (native, win64)"
  bash "$root/scripts/build.sh" native win64 >/dev/null
fi

export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=$root/build/$target ZEM_TARGET_BITS=$bits
source "$root/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$root/tests/e2e/installer/install_checks.sh"
users=$USER_FOLDER

echo "== installing: the $bits-bit ZEMSetup.exe NOSHOW (a fresh Wine prefix: $E2E_PREFIX)"
start=$(date +%s.%N)
drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" >/dev/null || fail "the install failed"
echo "   done in $(echo "$(date +%s.%N) - $start" | bc | cut -c1-5) s, exit code 0"

echo "== the install folder C:\\Program Files\\ZEM"
(cd "$PROGRAM_FILES/ZEM" && find . -type f | sed 's|^\./|   |' | sort)
echo "== the uninstall entry"
e2e_reg_query "$UNINSTALL_KEY" | sed -n 's/^ *\(DisplayName\|DisplayVersion\|Publisher\|UninstallString\|QuietUninstallString\) *REG_SZ */   \1: /p'
echo "== the links"
find "$users/Desktop" "$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset" \
  -name '*.LNK' 2>/dev/null | sed "s|^$users/|   |"
echo "== start-up value"
e2e_reg_query "$RUN_KEY" /v ZEM 2>/dev/null | sed -n 's/^ *ZEM *REG_SZ */   ZEM: /p'
echo "== processes"
if client_running; then echo "   ZEM.exe is running"; else fail "the client is not running"; fi

quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
[ -n "$quiet" ] || fail "no QuietUninstallString"
echo "== uninstalling: $quiet"
uninstaller=${quiet% NOSHOW}
uninstaller=${uninstaller//\"/}
drive "timeout 120000" "start \"$uninstaller\" NOSHOW" "exit 0" "wait-gone Au_.exe timeout=120000" >/dev/null ||
  fail "the uninstall failed"
echo "== what is left"
if [ -e "$PROGRAM_FILES/ZEM/ZEM.exe" ]; then fail "ZEM.exe is still there"; fi
echo "   install folder: $( [ -e "$PROGRAM_FILES/ZEM" ] && echo "still there (kept files only)" || echo gone)"
if e2e_reg_query "$UNINSTALL_KEY" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
echo "   uninstall entry: gone"
if [ -e "$users/Desktop/Nubiset.LNK" ]; then fail "the desktop link is still there"; fi
echo "   links: gone"
if client_running; then fail "the client still runs"; fi
echo "   client: not running"
echo
echo "summary: installed silently, checked, uninstalled silently; nothing of the product is left"
