#!/usr/bin/env bash
# An install for a USB handset into a folder with a space in its name: the
# product lands there with the install marker naming the folder, no
# registry records and no links are written, build.ini is deleted, the
# client is started, and the exit code is 0. A drive root, the Windows
# folder or a shell folder as the handset folder is refused with 1639
# before anything starts.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

for refused in 'C:\' 'C:\windows' "C:\\users\\$(basename "$USER_FOLDER")\\Desktop"; do
  drive "timeout 60000" "start $SETUP_EXE UsbPhone -p \"$refused\"" "exit 1639" ||
    fail "UsbPhone -p $refused did not end with 1639"
done
expect_log 'UsbPhone into a folder that is never installed into'
expect_no_file "$E2E_PREFIX/drive_c/ZEM.exe"
expect_no_file "$E2E_PREFIX/drive_c/uninst.exe"
expect_no_file "$TEMP_FOLDER/setupmodule"

remove_logs  # the install below writes a log of its own (a log is only ever made new)
drive "timeout 120000" "start $SETUP_EXE UsbPhone -p \"C:\\My Phone\\ZEM\"" "exit 0" ||
  fail "the handset install did not end with 0"
expect_log 'named call "UsbPhone" delivered'
expect_product_in "$E2E_PREFIX/drive_c/My Phone/ZEM"
expect_no_file "$E2E_PREFIX/drive_c/My Phone/ZEM/build.ini"
grep -qx 'C:\\My Phone\\ZEM' "$E2E_PREFIX/drive_c/My Phone/ZEM/uninst.dat" || fail "the install marker does not name the folder"
expect_no_file "$PROGRAM_FILES/ZEM"
expect_no_key "$UNINSTALL_KEY"
expect_no_value "$RUN_KEY" ZEM
expect_no_file "$USER_FOLDER/Desktop/Nubiset.LNK"
expect_no_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset"
expect_client_running
expect_temp_clean
