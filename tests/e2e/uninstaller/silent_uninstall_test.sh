#!/usr/bin/env bash
# A silent uninstall with the recorded QuietUninstallString while the client
# runs: nothing shows, the client is closed, the product is removed, the
# profile folder stays, exit code 0.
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
drive "timeout 60000" "start $quiet $UNINSTALL_LOG_SWITCH" "exit 0" "wait-gone Au_.exe timeout=90000" ||
  fail "the silent uninstall did not end"
! all_logs | grep -q 'RunUninstaller.*exit code [1-9]' || fail "the uninstaller's copy failed"
expect_log 'RunUninstaller: done; exit code 0'
expect_product_removed
expect_client_not_running
expect_file "$PROFILE_FOLDER/profile.txt"
expect_uninstaller_gone
