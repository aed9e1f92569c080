#!/usr/bin/env bash
# A whole one-click install and a removal with key presses alone (real
# input to the foreground window; once the page is up (for the installer:
# its trace says the welcome page was shown), a lone Shift brings it to the
# foreground):
#   - Escape and Alt+F4 on the welcome page open the cancel prompt, as the
#     title-bar close does; Escape on the prompt leaves the page as it was;
#   - Tab reaches the agreement box (Shift+Tab goes back), Space unticks it (both install buttons
#     turn unavailable) and ticks it again;
#   - Enter on the box presses the page's default button, one-click;
#   - Escape on the finish view is its title-bar close: the installer ends
#     with 0 and the client is not started;
#   - in the uninstaller Enter presses OK; the focus follows to the done
#     view's Finish (it never stays on a hidden control), and Enter
#     presses it.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

drive "timeout 60000" "start $SETUP_EXE" \
  "window class=ZemSkinWindow control=5007" \
  "file-has C:\\setup.log \"welcome page shown\"" \
  "key 16" \
  "acc-wait role=button name=一键安装 state=focused" \
  "key escape" \
  "window class=ZemSkinWindow control=4010" \
  "acc-wait role=dialog name=Nubiset提示" \
  "key escape" \
  "window-gone" \
  "window class=ZemSkinWindow control=5007" \
  "key alt+f4" \
  "window class=ZemSkinWindow control=4010" \
  "key escape" \
  "window-gone" \
  "window class=ZemSkinWindow control=5007" \
  "acc-wait role=button name=一键安装 state=focused" \
  "key tab" \
  "acc-wait role=checkbox name=我已阅读并同意 state=focused" \
  "key shift+tab" \
  "acc-wait role=button name=一键安装 state=focused" \
  "key tab" \
  "acc-wait role=checkbox name=我已阅读并同意 state=focused" \
  "key space" \
  "acc-wait role=checkbox name=我已阅读并同意 state=-checked" \
  "acc-wait role=button name=一键安装 state=unavailable" \
  "key space" \
  "acc-wait role=checkbox name=我已阅读并同意 state=checked" \
  "acc-wait role=button name=一键安装 state=-unavailable" \
  "key enter" \
  "window class=ZemSkinWindow control=15019 timeout=120000" \
  "key escape" \
  "exit 0" >"$E2E_SCRATCH/install.out" ||
  { cat "$E2E_SCRATCH/install.out"; fail "the install by keys did not run through"; }
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_client_not_running

drive "timeout 60000" "start \"$UNINST\" $UNINSTALL_LOG_SWITCH" \
  "window class=ZemSkinWindow control=5017 process=Au_.exe" \
  "key 16" \
  "acc-wait role=button name=确定 state=focused" \
  "key enter" \
  "window class=ZemSkinWindow control=5027 process=Au_.exe timeout=90000" \
  "acc-wait role=button name=完成 state=focused" \
  "key enter" \
  "exit 0" "wait-gone Au_.exe timeout=60000" >"$E2E_SCRATCH/remove.out" ||
  { cat "$E2E_SCRATCH/remove.out"; fail "the removal by keys did not run through"; }
expect_product_removed
