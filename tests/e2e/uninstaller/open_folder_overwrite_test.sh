#!/usr/bin/env bash
# A silent install over an earlier installation whose folder others can
# change (C:\Apps\ZEM: outside Program Files, not secured by the
# installer), with an uninst.exe there that records its command line (as a
# program an ordinary user put there would run): the installer never runs
# it, removes the earlier installation with its own uninstall worker and
# installs into that folder again; exit code 0.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

apps="$E2E_PREFIX/drive_c/Apps/ZEM"
mkdir -p "$apps"
cp -a "$ZEM_BUILD_DIR/demo/product/." "$apps/"  # the demo uninst.exe records its command line
printf 'old' >"$apps/old-version.txt"
# In the registry view of the build's installer (Wow6432Node for the 32-bit one).
e2e_run reg add "$UNINSTALL_KEY" /v UninstallString /d '"C:\Apps\ZEM\uninst.exe"' /f "$E2E_REG_VIEW" >/dev/null 2>&1 ||
  fail "cannot register the earlier installation"

drive "timeout 180000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the silent install failed"
expect_no_file "$apps/uninst-args.txt"
expect_no_file "$apps/old-version.txt"
expect_log 'in a folder others can change: not run elevated'
expect_log 'removed by the installer'"'"'s own uninstall worker (registered folder)'
expect_product_in "$apps"
expect_registered_install 'C:\Apps\ZEM'
expect_client_running
