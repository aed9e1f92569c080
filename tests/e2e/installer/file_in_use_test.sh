#!/usr/bin/env bash
# A product file held open without sharing during a normal install: the
# retry prompt names the file.
#   1. The file is released and the user retries: the install finishes.
#   2. (fresh prefix) The user declines: the product has a file missing,
#      so the run ends unfinished (1602), never with 0: no finish view, no
#      uninstall entry, no links, no client, and the files it extracted are
#      taken back; the held file keeps its contents.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"

held='C:\Program Files\ZEM\ZEM-Guard.exe'
run_with_held_file() {
  mkdir -p "$PROGRAM_FILES/ZEM"
  drive "timeout 60000" "hold \"$held\"" "start $SETUP_EXE" \
    "window class=ZemSkinWindow control=5007" "tick 5010" "click 5007" \
    "window class=ZemSkinWindow control=5013 timeout=60000" "text 5007 ZEM-Guard.exe" \
    "$@" || fail "the retry prompt did not go as expected"
}

# 1. Release, then retry.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
run_with_held_file "release" "click 5013" \
  "window class=ZemSkinWindow control=15019 timeout=90000" \
  "click 15019" "exit 0"
cmp -s "$ZEM_BUILD_DIR/demo/product/ZEM-Guard.exe" "$PROGRAM_FILES/ZEM/ZEM-Guard.exe" ||
  fail "the retried file was not written"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
e2e_cleanup

# 2. Decline: the run ends unfinished, and the product is not registered.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
run_with_held_file "click 5014" "release" "exit 1602"
[ ! -s "$PROGRAM_FILES/ZEM/ZEM-Guard.exe" ] || fail "the declined file was written"
expect_no_file "$PROGRAM_FILES/ZEM/ZEM.exe"  # what the extraction wrote is taken back
expect_no_key "$UNINSTALL_KEY"
expect_no_file "$(user_folder)/Desktop/Nubiset.LNK"
expect_client_not_running
expect_log 'copy failed: the run ends'
