#!/usr/bin/env bash
# A normal run while the client (the demo ZEM.exe) runs: the installer asks
# first.
#   1. Declining quits with 1602 and leaves the client running.
#   2. Accepting closes the client; the install then goes on to the end.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

e2e_run "$(e2e_winpath "$ZEM_BUILD_DIR/demo/product/ZEM.exe")" &
drive "wait-process ZEM.exe" "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe" ||
  fail "the demo client did not start"

# 1. Decline.
drive "timeout 60000" "start $SETUP_EXE" \
  "window class=ZemSkinWindow control=5013" "text 5007 Nubiset" "click 5014" "exit 1602" ||
  fail "declining did not quit with 1602"
expect_client_running
expect_no_file "$PROGRAM_FILES/ZEM"

# 2. Accept: the client is closed, then a one-click install.
drive "timeout 60000" "start $SETUP_EXE" \
  "window class=ZemSkinWindow control=5013" "click 5013" "wait-gone ZEM.exe" \
  "window class=ZemSkinWindow control=5007" "tick 5010" "click 5007" \
  "window class=ZemSkinWindow control=15019 timeout=90000" \
  "untick 15018" "close" "exit 0" || fail "accepting did not close the client and install"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_client_not_running
