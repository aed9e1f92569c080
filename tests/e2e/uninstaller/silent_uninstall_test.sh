#!/usr/bin/env bash
# A silent uninstall with the recorded QuietUninstallString while the client
# runs: nothing shows, the client is closed, the product is removed, the
# profile folder stays, exit code 0. Before it, the same with a byte of
# uninst.exe's setup module flipped: its own check refuses it, 1603, and
# nothing is removed.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the install failed"
mkdir -p "$PROFILE_FOLDER" && printf 'settings' >"$PROFILE_FOLDER/profile.txt"
expect_client_running
quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
[ "$quiet" = "\"$UNINST\" NOSHOW" ] || fail "QuietUninstallString is '$quiet'"
uninst_file="$PROGRAM_FILES/ZEM/uninst.exe"
cp "$uninst_file" "$E2E_SCRATCH/uninst.intact"
flip_middle_byte "$uninst_file" "$ZEM_BUILD_DIR/app/packages/setup_module.dat" "$uninst_file" ||
  fail "cannot damage uninst.exe"
drive "timeout 60000" "start $quiet $UNINSTALL_LOG_SWITCH" "exit 1603" "wait-gone Au_.exe timeout=90000" ||
  fail "a damaged uninstaller did not end with 1603"
expect_log 'package check: setup module: the data does not match its SHA-256: ending with 1603, nothing removed'
expect_product_in "$PROGRAM_FILES/ZEM"
expect_client_running
cp "$E2E_SCRATCH/uninst.intact" "$uninst_file"
remove_logs

drive "timeout 60000" "start $quiet $UNINSTALL_LOG_SWITCH" "exit 0" "wait-gone Au_.exe timeout=90000" ||
  fail "the silent uninstall did not end"
! all_logs | grep -q 'RunUninstaller.*exit code [1-9]' || fail "the uninstaller's copy failed"
expect_log 'RunUninstaller: done; exit code 0'
expect_product_removed
expect_client_not_running
expect_file "$PROFILE_FOLDER/profile.txt"
expect_uninstaller_gone
