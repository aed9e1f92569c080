#!/usr/bin/env bash
# uninst.exe copied into a folder of the user's (Downloads, with their
# files) and run from there: that folder and every file in it survive, and
# so does the real installation.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"
install_product

downloads="$USER_FOLDER/Downloads"
mkdir -p "$downloads"
cp "$PROGRAM_FILES/ZEM/uninst.exe" "$downloads/uninst.exe"
printf 'dear' >"$downloads/letter.txt"
printf 'jpeg' >"$downloads/holiday.jpg"
drive "timeout 60000" "start \"$(e2e_winpath "$downloads/uninst.exe")\" NODeleteTemp $UNINSTALL_LOG_SWITCH" "exit 0" \
  "wait-gone Au_.exe timeout=90000" || fail "the uninstaller did not end"
for name in uninst.exe letter.txt holiday.jpg; do expect_file "$downloads/$name"; done
expect_product_in "$PROGRAM_FILES/ZEM"
expect_value "$UNINSTALL_KEY" UninstallString "\"$UNINST\""
expect_uninstaller_gone
