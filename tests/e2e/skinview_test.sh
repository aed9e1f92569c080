#!/usr/bin/env bash
# skinview.exe shows the welcome layout through skin_core.dll in a fresh
# prefix; the driver finds the window by its Chinese title and the one-click
# button by its text (a UTF-8 script file: the command line would pass
# through the locale), unticks and ticks the agreement box and clicks the
# one-click button with the mouse (the stand-in page prints each click),
# then Escape closes the window and skinview ends with 0.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

skinview=$(e2e_winpath "$ZEM_BUILD_DIR/tools/skinview/skinview.exe")
skin=$(e2e_winpath "$ZEM_BUILD_DIR/staged/setup_module/skin/default")
cat >"$E2E_SCRATCH/steps.txt" <<STEPS
start $skinview $skin CEDSetupIndex
window title=安装Nubiset class=ZemSkinWindow
controls
text 5007 一键安装
checked 5010 yes
untick 5010
tick 5010
click 5007
key Escape
exit 0
STEPS
e2e_drive "@$(e2e_winpath "$E2E_SCRATCH/steps.txt")" | tee "$E2E_SCRATCH/out"
for click in "click 5010" "click 5007"; do
  grep -q "^$click" "$E2E_SCRATCH/out" || e2e_fail "skinview did not report '$click'"
done
