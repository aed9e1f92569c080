#!/usr/bin/env bash
# A silent install over an earlier installation whose folder others can
# change (C:\Apps\ZEM: outside Program Files, not secured by the
# installer), with an uninst.exe there that records its command line (as a
# program an ordinary user put there would run):
#   - into that folder (no /DIR: the registered installation's folder): the
#     run ends with 1639 before anything changes: nothing runs or is
#     removed there, since the folder would still be one others can change;
#   - into Program Files (/DIR): the installer never runs that uninst.exe,
#     removes the earlier installation with its own uninstall worker
#     (without regsvr32) and installs; exit code 0.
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
before=$(cd "$apps" && find . -printf '%p %s %T@\n' | sort)

drive "timeout 180000" "start $SETUP_EXE NOSHOW" "exit 1639" || fail "the install into that folder was not refused"
expect_log 'install folder C:\Apps\ZEM exists, holds files others may have put there: refused; nothing changed'
[ "$(cd "$apps" && find . -printf '%p %s %T@\n' | sort)" = "$before" ] || fail "the earlier installation was changed"
expect_no_file "$apps/uninst-args.txt"
expect_value "$UNINSTALL_KEY" UninstallString '"C:\Apps\ZEM\uninst.exe"'
echo "into the folder others can change: 1639, nothing changed"

remove_logs
drive "timeout 180000" "start $SETUP_EXE NOSHOW \"/DIR=C:\\Program Files\"" "exit 0" ||
  fail "the silent install into Program Files failed"
expect_no_file "$apps/uninst-args.txt"
expect_no_file "$apps/old-version.txt"
expect_log 'in a folder others can change: not run elevated'
expect_log 'removed by the installer'"'"'s own uninstall worker (registered folder)'
expect_log 'C:\Apps\ZEM: others may change this folder: its DLLs are not unregistered'
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_client_running
echo "into Program Files: the earlier installation removed by the installer's worker, its uninst.exe never run"
