#!/usr/bin/env bash
# The proposed install folder comes from the system, not a fixed
# "C:\Program Files": on a Windows whose Program Files is "C:\Programme"
# (the prefix's ProgramFilesDir changed, in the 64-bit view: the native
# one, which the 32-bit installer proposes too) a silent install lands in
# C:\Programme\ZEM and is registered there.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

mkdir -p "$E2E_PREFIX/drive_c/Programme"
e2e_run reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v ProgramFilesDir /d 'C:\Programme' /f /reg:64 \
  >/dev/null 2>&1 || fail "cannot change ProgramFilesDir"

drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the silent install did not end with 0"
expect_product_in "$E2E_PREFIX/drive_c/Programme/ZEM"
expect_no_file "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Programme\ZEM'
