#!/usr/bin/env bash
# Back from the wizard's folder view on the real ZEMSetup.exe: a new
# welcome page appears, the wizard is hidden, and the new welcome page
# opens the wizard again.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

setup=$(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe")
cat >"$E2E_SCRATCH/steps.txt" <<STEPS
start $setup
window title=安装Nubiset control=5008 timeout=60000
click 5008
# The first welcome page closes as the wizard takes over.
window-gone
window title=安装Nubiset control=5017
click 5027
# Back hides the wizard; then the welcome page found is the new one.
window-gone
window title=安装Nubiset control=5008
text 5007 一键安装
window title=安装Nubiset control=5017 visible=no timeout=5000
window title=安装Nubiset control=5008
click 5008
window title=安装Nubiset control=5017
close
window class=ZemSkinWindow control=4010
click 4010
exit 1602
STEPS
e2e_drive "@$(e2e_winpath "$E2E_SCRATCH/steps.txt")" >"$E2E_SCRATCH/out" ||
  { cat "$E2E_SCRATCH/out"; e2e_fail "back did not lead to a new welcome page"; }
