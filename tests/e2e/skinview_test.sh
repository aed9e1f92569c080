#!/usr/bin/env bash
# skinview.exe shows the welcome layout through skin_core.dll in a fresh
# prefix; the driver unticks and ticks its agreement box and clicks the
# one-click button with the mouse (the stand-in page prints each click),
# then Escape closes the window and skinview ends with 0.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

skinview=$(e2e_winpath "$ZEM_BUILD_DIR/tools/skinview/skinview.exe")
skin=$(e2e_winpath "$ZEM_BUILD_DIR/staged/setup_module/skin/default")
e2e_drive "start $skinview $skin CEDSetupIndex" "window class=ZemSkinWindow" controls \
  "checked 5010 yes" "untick 5010" "tick 5010" "click 5007" "key Escape" "exit 0" \
  | tee "$E2E_SCRATCH/out"
for click in "click 5010" "click 5007"; do
  grep -q "^$click" "$E2E_SCRATCH/out" || e2e_fail "skinview did not report '$click'"
done
