#!/usr/bin/env bash
# Closing the wizard in its folder view on the real ZEMSetup.exe: the
# cancel prompt appears; confirming ends the installer with 1602 and
# nothing of the product was extracted.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

setup=$(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe")
cat >"$E2E_SCRATCH/steps.txt" <<STEPS
start $setup
window title=安装Nubiset control=5008 timeout=60000
click 5008
window title=安装Nubiset control=5017
close
window class=ZemSkinWindow control=4010
click 4010
exit 1602
STEPS
e2e_drive "@$(e2e_winpath "$E2E_SCRATCH/steps.txt")" >"$E2E_SCRATCH/out" ||
  { cat "$E2E_SCRATCH/out"; e2e_fail "the cancel prompt did not end the run"; }
extracted=$(find "$E2E_PREFIX/drive_c" -iname 'ZEM.exe' -o -iname 'uninst.exe' | head -5)
[ -z "$extracted" ] || e2e_fail "product files were extracted: $extracted"
[ ! -e "$E2E_PREFIX/drive_c/Program Files/ZEM" ] || e2e_fail "the default folder was made"
