#!/usr/bin/env bash
# The wizard install on the real ZEMSetup.exe in a fresh prefix: from the
# welcome page the wizard button (the folder box proposes the default
# folder on a machine without an earlier installation), a folder typed into
# the folder box,
# Install, the finish view and Try-it-now. The product lands in
# "<typed folder>\ZEM" with its uninstall record, the start-up value (the
# start-at-boot box is ticked) and its program group, the client runs and
# the installer ends with 0.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

setup=$(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe")
cat >"$E2E_SCRATCH/steps.txt" <<STEPS
start $setup
window title=安装Nubiset control=5008 timeout=60000
click 5008
window title=安装Nubiset control=5017
text 5017 "C:\\Program Files\\ZEM"
set-text 5017 "C:\\Typed Place"
text 5017 "Typed Place"
click 5026
wait-control 5034 visible
wait-control 5045 visible timeout=180000
click 5045
exit 0 timeout=60000
wait-process ZEM.exe
STEPS
e2e_drive "@$(e2e_winpath "$E2E_SCRATCH/steps.txt")" >"$E2E_SCRATCH/out" ||
  { cat "$E2E_SCRATCH/out"; e2e_fail "the wizard install did not run through"; }

folder="$E2E_PREFIX/drive_c/Typed Place/ZEM"
for file in ZEM.exe uninst.exe GlyphMotion.dll; do
  [ -f "$folder/$file" ] || e2e_fail "no $file in $folder"
done
[ ! -e "$E2E_PREFIX/drive_c/Program Files/ZEM" ] || e2e_fail "something was installed in the default folder"

uninstall=$(e2e_reg_query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZEM' /v UninstallString) ||
  e2e_fail "no uninstall record"
grep -qF 'C:\Typed Place\ZEM\uninst.exe' <<<"$uninstall" || e2e_fail "UninstallString: $uninstall"
run=$(e2e_reg_query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v ZEM) || e2e_fail "no start-up value"
grep -qF 'C:\Typed Place\ZEM\ZEM.exe' <<<"$run" || e2e_fail "start-up value: $run"
# The shortcut step ran: the program group's folder (its name is no UI
# text). The links inside are named by UI texts and are not checked here.
group=$(find "$E2E_PREFIX/drive_c/users" -type d -path '*Start Menu/Programs/Nubiset' | head -1)
[ -n "$group" ] || e2e_fail "no program group folder"
