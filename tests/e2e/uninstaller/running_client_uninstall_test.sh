#!/usr/bin/env bash
# Uninstalling while the client runs: the page asks first.
#   1. Declining keeps everything (and the client runs on).
#   2. Accepting closes the client and removes the product.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"
drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the install failed"
expect_client_running

# 1. Decline.
drive "timeout 60000" "start \"$UNINST\" $UNINSTALL_LOG_SWITCH" \
  "window class=ZemSkinWindow control=5017 process=Au_.exe" "click 5017" \
  "window class=ZemSkinWindow control=5014 process=Au_.exe" "click 5014" \
  "exit 1602" "wait-gone Au_.exe timeout=60000" || fail "declining did not end the uninstaller"
expect_client_running
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'

# 2. Accept.
drive "timeout 60000" "start \"$UNINST\" $UNINSTALL_LOG_SWITCH" \
  "window class=ZemSkinWindow control=5017 process=Au_.exe" "click 5017" \
  "window class=ZemSkinWindow control=5013 process=Au_.exe" "click 5013" \
  "window class=ZemSkinWindow control=5027 process=Au_.exe timeout=90000" "click 5027" \
  "exit 0" "wait-gone Au_.exe timeout=60000" || fail "accepting did not remove the product"
expect_client_not_running
expect_product_removed
expect_uninstaller_gone
