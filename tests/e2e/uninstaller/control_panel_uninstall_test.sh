#!/usr/bin/env bash
# Uninstall as from the Control Panel: the recorded UninstallString runs,
# the confirm view shows, OK, the done view, Finish. The caller of
# uninst.exe sees the removal's own exit code: 1602 when the user cancels
# at the confirm view (nothing changes), 0 once it is done.
#   1. The product's files, records, links, start-up value and COM
#      registrations are gone; the profile folder and "Application Data"
#      stay; the uninstaller's
#      temporary copy has ended and is gone.
#   2. (fresh prefix) The same with "delete user information" ticked: the
#      profile folder goes too, "Application Data" stays.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"

uninstall_interactively() {
  local uninstall_string
  uninstall_string=$(e2e_reg_query "$UNINSTALL_KEY" /v UninstallString | sed -n 's/^ *UninstallString *REG_SZ *//p')
  [ "$uninstall_string" = "\"$UNINST\"" ] || fail "UninstallString is '$uninstall_string'"
  drive "timeout 60000" "start $uninstall_string $UNINSTALL_LOG_SWITCH" \
    "window class=ZemSkinWindow control=5017 process=Au_.exe" "$@" "click 5017" \
    "window class=ZemSkinWindow control=5027 process=Au_.exe timeout=90000" "click 5027" \
    "exit 0" "wait-gone Au_.exe timeout=60000" || fail "the uninstall did not go as a user would see it"
}

# 1. Keep the user information.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"
install_product
drive "timeout 60000" "start \"$UNINST\" $UNINSTALL_LOG_SWITCH" \
  "window class=ZemSkinWindow control=5018 process=Au_.exe" "click 5018" \
  "exit 1602" "wait-gone Au_.exe timeout=60000" || fail "cancelling did not end the uninstaller with 1602"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
uninstall_interactively "untick 5016"
expect_product_removed
expect_file "$PROFILE_FOLDER/profile.txt"
expect_file "$DATA_FOLDER/Application Data/cache.txt"
expect_uninstaller_gone
e2e_cleanup

# 2. Delete the user information.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"
install_product
uninstall_interactively "tick 5016"
expect_product_removed
expect_no_file "$PROFILE_FOLDER"
expect_file "$DATA_FOLDER/Application Data/cache.txt"
expect_uninstaller_gone
