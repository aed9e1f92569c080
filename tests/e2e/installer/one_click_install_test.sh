#!/usr/bin/env bash
# A normal one-click install, as a user runs it: the welcome page shows, the
# agreement is ticked, one-click installs, the finish view comes.
#   1. start-at-boot ticked and Try-it-now: the client starts, the Run value
#      is written, exit code 0.
#   2. again in a fresh prefix, but the finish view is closed with the
#      title-bar close: shortcuts are made again, build.ini is deleted, the
#      client is not started.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"

install_to_finish_view() {
  drive "timeout 60000" "start $SETUP_EXE" \
    "window class=ZemSkinWindow control=5007" \
    "tick 5010" "click 5007" \
    "window class=ZemSkinWindow control=15019 timeout=90000" \
    "$@" || fail "the one-click install did not go as a user would see it"
}

# 1. Try-it-now.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
install_to_finish_view "tick 15018" "click 15019" "exit 0"
expect_log 'welcome page shown'
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_value "$RUN_KEY" ZEM '"C:\Program Files\ZEM\ZEM.exe"'
expect_client_running
expect_temp_clean
e2e_cleanup

# 2. The title-bar close at the finish view.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
install_to_finish_view "untick 15018" "close" "exit 0"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_no_file "$PROGRAM_FILES/ZEM/build.ini"
expect_no_value "$RUN_KEY" ZEM
expect_client_not_running
expect_log 'OnBtnFinish'
expect_temp_clean
