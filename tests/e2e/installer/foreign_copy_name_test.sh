#!/usr/bin/env bash
# A silent install over an installed copy while another program that
# happens to be named like the uninstaller's working copy ("Au_.exe": here
# the demo guard, which waits until it is ended) runs all along: the
# installer waits only for the uninstaller it started and its copy, so the
# install ends with 0 and the other program still runs. The installed copy
# has no install marker (an older installer's), so its uninstaller runs
# (one of ours would be updated in place instead).
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

install_product
rm "$PROGRAM_FILES/ZEM/uninst.dat"
remove_logs
mkdir -p "$E2E_PREFIX/drive_c/other"
cp "$ZEM_BUILD_DIR/demo/product/ZEM-Guard.exe" "$E2E_PREFIX/drive_c/other/Au_.exe"
e2e_run 'C:\other\Au_.exe' &
drive "wait-process Au_.exe" || fail "the other Au_.exe did not start"

drive "timeout 180000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the silent install did not end with 0"
expect_log 'RunUninstaller: done; exit code 0'
expect_product_in "$PROGRAM_FILES/ZEM"
drive "wait-process Au_.exe timeout=1000" || fail "the other Au_.exe was ended"
