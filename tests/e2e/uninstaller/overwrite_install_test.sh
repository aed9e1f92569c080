#!/usr/bin/env bash
# An install over an installed copy.
#   1. Normal run: the welcome page finds the installation and asks;
#      continue runs its uninst.exe NODeleteTemp, waits for it and its copy,
#      then the one-click page installs; exit code 0, installed again.
#   2. (fresh prefix) Declining quits with 1602 and leaves the installed
#      copy untouched.
#   3. (fresh prefix) Silent: "NOSHOW" over an installed copy removes it and
#      installs the new one; exit code 0.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"

fresh_install() {
  e2e_prefix_new
  source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
  source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"
  install_product
  printf 'marker' >"$PROGRAM_FILES/ZEM/old-version.txt"
  remove_logs
}

# 1. Continue.
fresh_install
drive "timeout 60000" "start $SETUP_EXE" \
  "window class=ZemSkinWindow control=5013" "click 5013" \
  "window class=ZemSkinWindow control=15019 timeout=120000" "untick 15018" "close" "exit 0" ||
  fail "the overwrite did not go as a user would see it"
expect_log 'NODeleteTemp'
expect_log 'RunUninstaller: done; exit code 0'
expect_no_file "$PROGRAM_FILES/ZEM/old-version.txt"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_uninstaller_gone
e2e_cleanup

# 2. Decline.
fresh_install
drive "timeout 60000" "start $SETUP_EXE" \
  "window class=ZemSkinWindow control=5014" "click 5014" "exit 1602" ||
  fail "declining did not quit with 1602"
expect_file "$PROGRAM_FILES/ZEM/old-version.txt"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
e2e_cleanup

# 3. Silent.
fresh_install
drive "timeout 180000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the silent overwrite failed"
expect_no_file "$PROGRAM_FILES/ZEM/old-version.txt"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_uninstaller_gone
