#!/usr/bin/env bash
# A silent full install ("NOSHOW"), as an administrator deploys it: no
# window shows, the product is installed with its records, links, start-up
# value and runtime, the client is started, build.ini is gone, nothing is
# left in the temporary folder, and the exit code is 0. The records land in
# the registry view of the installer's bitness.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

drive "timeout 120000" "start $SETUP_EXE NOSHOW" \
  "window class=ZemSkinWindow visible=no" "exit 0" || fail "the silent install did not end with 0"

expect_log 'named call "NOSHOW" delivered'
expect_log 'welcome page hidden'
! grep -q 'welcome page shown' "$SETUP_LOG" || fail "a page was shown"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_no_file "$PROGRAM_FILES/ZEM/build.ini"
expect_registered_install 'C:\Program Files\ZEM'
expect_value "$RUN_KEY" ZEM '"C:\Program Files\ZEM\ZEM.exe"'
expect_records_in_own_view
expect_client_running
# The installer runs elevated: the client comes from the desktop's shell,
# with the desktop user's rights.
expect_log 'ZEM.exe: started by the desktop'"'"'s shell'
expect_temp_clean
