#!/usr/bin/env bash
# An install for a USB handset into a folder with a space in its name: the
# product lands there, no registry records and no links are written,
# build.ini is deleted, the client is started, and the exit code is 0.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

drive "timeout 120000" "start $SETUP_EXE UsbPhone -p \"C:\\My Phone\\ZEM\"" "exit 0" ||
  fail "the handset install did not end with 0"
expect_log 'named call "UsbPhone" delivered'
expect_product_in "$E2E_PREFIX/drive_c/My Phone/ZEM"
expect_no_file "$E2E_PREFIX/drive_c/My Phone/ZEM/build.ini"
expect_no_file "$PROGRAM_FILES/ZEM"
expect_no_key "$UNINSTALL_KEY"
expect_no_value "$RUN_KEY" ZEM
expect_no_file "$USER_FOLDER/Desktop/Nubiset.LNK"
expect_no_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset"
expect_client_running
expect_temp_clean
