#!/usr/bin/env bash
# "/DIR=FOLDER" on silent installs ("NOSHOW"), as an administrator deploys
# into a folder of his own. Folders the wizard would refuse, or that the
# command line cannot name, end the run with 1639 and a trace line, before
# anything is made or removed; the others get the wizard's "\ZEM" rule, the
# product lands there, and an earlier installation elsewhere is removed
# first, as any overwrite removes it.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

C="$E2E_PREFIX/drive_c"
silent_install() {  # EXPECTED_EXIT /DIR=...
  remove_logs
  drive "timeout 120000" "start $SETUP_EXE NOSHOW $2" "exit $1" </dev/null ||
    fail "NOSHOW $2 did not end with $1"
}

# An earlier installation in the default folder (its client, which the
# install started, is closed by the next silent install).
silent_install 0 ""
expect_product_in "$PROGRAM_FILES/ZEM"

# Refused: each ends with 1639 and says why; the earlier installation and
# the rest of drive C: stay as they were.
printf 'a file' >"$C/blocker"
# A folder a user made beforehand with a DLL planted in it, and a link (a
# host symbolic link, which Wine shows as a junction) to a user's folder.
mkdir -p "$C/Planted/ZEM" "$C/LinkTarget"
printf 'planted' >"$C/Planted/ZEM/version.dll"
ln -s "$C/LinkTarget" "$C/Linked"
# What is on drive C: outside the profiles and the Windows folder (the
# run's work folder is in the temporary folder), logs aside.
drive_c_listing() { (cd "$C" && find . \( -path ./users -o -path ./windows \) -prune -o ! -name '*.log' -print | sort); }
before=$(drive_c_listing)
while IFS='@' read -r switch why; do
  silent_install 1639 "$switch"
  expect_log "$why"
  after=$(drive_c_listing)
  [ "$before" = "$after" ] || fail "$switch changed drive C: $(diff <(echo "$before") <(echo "$after") || true)"
  expect_value "$UNINSTALL_KEY" UninstallString '"C:\Program Files\ZEM\uninst.exe"'
done <<'CASES'
/DIR=@/DIR names no folder to install into: ""
/DIR@/DIR names no folder to install into: ""
/DIR=Apps@/DIR names no folder to install into: "Apps"
/DIR=C:@/DIR names no folder to install into: "C:"
/DIR=C:\a|b@/DIR names no folder to install into: "C:\a|b"
/DIR=C:\Windows@C:\Windows\ZEM is a protected folder
/DIR=C:\blocker@/DIR folder C:\blocker\ZEM cannot be created
/DIR=Q:\Apps@/DIR folder Q:\Apps\ZEM cannot be created
/DIR=C:\Planted@C:\Planted\ZEM: exists, holds files others may have put there: refused
/DIR=C:\Linked@C:\Linked\ZEM: is a link or lies behind one: refused
/DIR=C:\Linked\ZEM@C:\Linked\ZEM: is a link or lies behind one: refused
CASES
! grep -q 'RunInstaller: done' "$SETUP_LOG" || fail "a refused folder got as far as a run"
[ "$(ls -A "$C/LinkTarget")" = "" ] || fail "something was made behind the link"
[ "$(ls -A "$C/Planted/ZEM")" = "version.dll" ] || fail "the planted folder changed"

# Accepted: "\ZEM" appended to a folder of another name; the earlier
# installation in Program Files is removed and the new one registered.
silent_install 0 '/DIR=C:\Apps'
expect_log 'install folder from /DIR: C:\Apps\ZEM'
expect_product_in "$C/Apps/ZEM"
expect_no_file "$PROGRAM_FILES/ZEM"
expect_value "$UNINSTALL_KEY" UninstallString '"C:\Apps\ZEM\uninst.exe"'
expect_value "$UNINSTALL_KEY" InstallLocation 'C:\Apps\ZEM'
expect_value "$RUN_KEY" ZEM '"C:\Apps\ZEM\ZEM.exe"'

# A folder already named "zem" (any case) is taken as it is, without its
# trailing separator; the installation in C:\Apps\ZEM goes.
silent_install 0 '/DIR=C:\Deploy\zem\'
expect_product_in "$C/Deploy/zem"
expect_no_file "$C/Apps/ZEM"
expect_value "$UNINSTALL_KEY" UninstallString '"C:\Deploy\zem\uninst.exe"'

# The whole argument quoted, as a deployment tool or a script hands a
# folder with a blank to CreateProcess: taken, traced, installed there.
silent_install 0 '"/DIR=C:\Deploy Here"'
expect_log 'switch /DIR: ""/DIR=C:\Deploy Here"" gives C:\Deploy Here\ZEM'
expect_product_in "$C/Deploy Here/ZEM"
expect_no_file "$C/Deploy/zem/ZEM.exe"
expect_value "$UNINSTALL_KEY" UninstallString '"C:\Deploy Here\ZEM\uninst.exe"'
