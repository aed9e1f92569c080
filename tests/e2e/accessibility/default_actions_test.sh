#!/usr/bin/env bash
# A whole one-click install and a removal with default actions alone, as a
# screen reader's user does them (the driver's acc-do: find the object by
# name and role in the accessible tree, accDoDefaultAction): untick and
# tick the agreement box, one-click install, untick start-at-boot on the
# finish view, close; then the uninstaller's OK and Finish. The one-click
# page's views show a named, roled tree as well.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

drive "timeout 60000" "start $SETUP_EXE" \
  "window class=ZemSkinWindow control=5007" \
  "acc-do role=checkbox name=我已阅读并同意" \
  "acc-wait role=checkbox name=我已阅读并同意 state=-checked" \
  "acc-wait role=button name=一键安装 state=unavailable" \
  "acc-do role=checkbox name=我已阅读并同意" \
  "acc-wait role=checkbox name=我已阅读并同意 state=checked" \
  "acc-do role=button name=一键安装" \
  "window class=ZemSkinWindow control=15010" \
  "acc-named" \
  "acc-wait role=button name=取消" \
  "window class=ZemSkinWindow control=15019 timeout=120000" \
  "acc-named" \
  "acc-do role=checkbox name=开机自动启动Nubiset" \
  "acc-wait role=checkbox name=开机自动启动Nubiset state=-checked" \
  "acc-do role=button name=关闭" \
  "exit 0" >"$E2E_SCRATCH/install.out" ||
  { cat "$E2E_SCRATCH/install.out"; fail "the install by default actions did not run through"; }
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_no_value "$RUN_KEY" ZEM
expect_client_not_running

drive "timeout 60000" "start \"$UNINST\" $UNINSTALL_LOG_SWITCH" \
  "window class=ZemSkinWindow control=5017 process=Au_.exe" \
  "acc-do role=button name=确定" \
  "window class=ZemSkinWindow control=5027 process=Au_.exe timeout=90000" \
  "acc-do role=button name=完成" \
  "exit 0" "wait-gone Au_.exe timeout=60000" >"$E2E_SCRATCH/remove.out" ||
  { cat "$E2E_SCRATCH/remove.out"; fail "the removal by default actions did not run through"; }
expect_product_removed
