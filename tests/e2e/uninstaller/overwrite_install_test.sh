#!/usr/bin/env bash
# An install over an installed copy.
#   1. Normal run: the welcome page finds the installation and asks;
#      continue replaces it in place (the new version staged beside it,
#      then swapped in; its uninstaller never runs), and the one-click page
#      installs; exit code 0, installed again, the old files gone.
#   1b. The same over an installation without the install marker (one an
#      older installer made): its uninst.exe NODeleteTemp runs first, and
#      the run waits for it and its copy.
#   2. (fresh prefix) Declining quits with 1602 and leaves the installed
#      copy untouched.
#   3. (fresh prefix) Silent: "NOSHOW" over an installed copy replaces it;
#      exit code 0; without the marker it is removed by its uninstaller.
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
for marker in kept removed; do
  fresh_install
  [ "$marker" = removed ] && rm "$PROGRAM_FILES/ZEM/uninst.dat"
  drive "timeout 60000" "start $SETUP_EXE" \
    "window class=ZemSkinWindow control=5013" "click 5013" \
    "window class=ZemSkinWindow control=15019 timeout=120000" "untick 15018" "close" "exit 0" ||
    fail "the overwrite did not go as a user would see it"
  if [ "$marker" = kept ]; then
    expect_log 'update in place of C:\Program Files\ZEM begun'
    ! all_logs | grep -qF 'NODeleteTemp' || fail "the earlier uninstaller ran"
  else
    expect_log 'no install marker'
    expect_log 'NODeleteTemp'
    expect_log 'RunUninstaller: done; exit code 0'
  fi
  expect_no_file "$PROGRAM_FILES/ZEM/old-version.txt"
  expect_no_file "$PROGRAM_FILES/ZEM.zem-update"
  expect_product_in "$PROGRAM_FILES/ZEM"
  expect_registered_install 'C:\Program Files\ZEM'
  expect_uninstaller_gone
  e2e_cleanup
done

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
for marker in kept removed; do
  fresh_install
  [ "$marker" = removed ] && rm "$PROGRAM_FILES/ZEM/uninst.dat"
  drive "timeout 180000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the silent overwrite failed"
  if [ "$marker" = kept ]; then
    ! all_logs | grep -qF 'RunUninstaller: done' || fail "the earlier uninstaller ran"
  else
    expect_log 'RunUninstaller: done; exit code 0'
  fi
  expect_no_file "$PROGRAM_FILES/ZEM/old-version.txt"
  expect_product_in "$PROGRAM_FILES/ZEM"
  expect_registered_install 'C:\Program Files\ZEM'
  expect_uninstaller_gone
  e2e_cleanup
done
