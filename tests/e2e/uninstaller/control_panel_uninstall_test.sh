#!/usr/bin/env bash
# Uninstall as from the Control Panel: the recorded UninstallString runs,
# the confirm view shows, OK, the done view, Finish.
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
  drive "timeout 60000" "start $uninstall_string $UNINSTALL_LOG_SWITCH" "exit 0" \
    "window class=ZemSkinWindow control=5017 process=Au_.exe" "$@" "click 5017" \
    "window class=ZemSkinWindow control=5027 process=Au_.exe timeout=90000" "click 5027" \
    "wait-gone Au_.exe timeout=60000" || fail "the uninstall did not go as a user would see it"
}

# 1. Keep the user information.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"
install_product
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
