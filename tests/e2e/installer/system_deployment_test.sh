#!/usr/bin/env bash
# A deployment as SYSTEM: the silent install puts the desktop link on the
# public desktop, the program group in the all-users Start menu and the
# start-up value under HKLM, records that in the uninstall entry, and makes
# nothing in the installing account's own folders. The recorded silent
# removal, run by another account (the prefix's user), removes them from
# there and leaves that account's own links and start-up value alone.
#
# Wine runs no process as SYSTEM (every process has the prefix user's
# token), so the install runs the test build ZEMSetup-as-system.exe, the
# installer told that it runs as SYSTEM; the removal is the real
# uninstaller, which knows only what the entry records.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

SYSTEM_SETUP="$(e2e_winpath "$ZEM_BUILD_DIR/tests/e2e/installer/ZEMSetup-as-system.exe") /LOG=C:\setup.log"
HKLM_RUN_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
PUBLIC_DESKTOP="$E2E_PREFIX/drive_c/users/Public/Desktop"
COMMON_GROUP="$E2E_PREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Nubiset"
USER_DESKTOP="$USER_FOLDER/Desktop"
USER_GROUP="$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset"

# The other account's own link and start-up value of the same names: not
# the installation's, so the removal must leave them.
mkdir -p "$USER_DESKTOP"
printf 'mine' >"$USER_DESKTOP/Nubiset.LNK"
e2e_run reg add "$RUN_KEY" /v ZEM /d 'C:\Mine\ZEM.exe' /f "/reg:$ZEM_TARGET_BITS" >/dev/null

drive "timeout 120000" "start $SYSTEM_SETUP NOSHOW" "exit 0" || fail "the install as SYSTEM did not end with 0"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_value "$UNINSTALL_KEY" LinkScope AllUsers
expect_file "$PUBLIC_DESKTOP/Nubiset.LNK"
expect_file "$COMMON_GROUP/Nubiset.LNK"
expect_file "$COMMON_GROUP/卸载.LNK"
expect_value "$HKLM_RUN_KEY" ZEM '"C:\Program Files\ZEM\ZEM.exe"'
# Nothing in the account's own places.
expect_no_file "$USER_GROUP"
[ "$(cat "$USER_DESKTOP/Nubiset.LNK")" = mine ] || fail "the account's own desktop link was replaced"
expect_value "$RUN_KEY" ZEM 'C:\Mine\ZEM.exe'
expect_log 'no quick-launch link for all users'

quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
drive "timeout 60000" "start $quiet $UNINSTALL_LOG_SWITCH" "exit 0" "wait-gone Au_.exe timeout=90000" ||
  fail "the silent removal did not end"
expect_log 'links of AllUsers'
expect_no_key "$UNINSTALL_KEY"
expect_no_file "$PROGRAM_FILES/ZEM"
expect_no_file "$PUBLIC_DESKTOP/Nubiset.LNK"
expect_no_file "$COMMON_GROUP"
expect_no_value "$HKLM_RUN_KEY" ZEM
# The account's own link and value are still there.
[ "$(cat "$USER_DESKTOP/Nubiset.LNK")" = mine ] || fail "the account's own desktop link was removed"
expect_value "$RUN_KEY" ZEM 'C:\Mine\ZEM.exe'
