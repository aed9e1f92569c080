#!/usr/bin/env bash
# The uninstall entry of a silent install holds what Programs and Features
# and inventory tools read, beside the product's own records:
# InstallLocation, EstimatedSize (KB of the product's catalog: the sizes of
# the product's files), InstallDate (today), NoModify and NoRepair (1),
# VersionMajor and VersionMinor (build.ini's DisplayVersion); and the
# recorded silent removal deletes the key whole.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

product="$ZEM_BUILD_DIR/app/product"
bytes=$(find "$product" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
kib=$(( (bytes + 1023) / 1024 ))
version=$(sed -n 's/^DisplayVersion=//p' "$product/build.ini" | tr -d '\r')
major=${version%%.*}
rest=${version#*.}
minor=${rest%%.*}
day_before=$(date +%Y%m%d)

drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the silent install did not end with 0"
day_after=$(date +%Y%m%d)

expect_value "$UNINSTALL_KEY" InstallLocation 'C:\Program Files\ZEM'
expect_dword "$UNINSTALL_KEY" EstimatedSize "$kib"
date_value=$(e2e_reg_query "$UNINSTALL_KEY" /v InstallDate | sed -n 's/^ *InstallDate *REG_SZ *//p')
[ "$date_value" = "$day_before" ] || [ "$date_value" = "$day_after" ] ||
  fail "InstallDate is '$date_value', expected $day_before"
expect_dword "$UNINSTALL_KEY" NoModify 1
expect_dword "$UNINSTALL_KEY" NoRepair 1
expect_dword "$UNINSTALL_KEY" VersionMajor "$major"
expect_dword "$UNINSTALL_KEY" VersionMinor "$minor"
expect_value "$UNINSTALL_KEY" LinkScope CurrentUser
# The product's own records keep their names and values.
expect_value "$UNINSTALL_KEY" DisplayName Nubiset
expect_value "$UNINSTALL_KEY" Publisher Halvern
expect_value "$UNINSTALL_KEY" 'Installer Language' 2052
expect_value "$UNINSTALL_KEY" DisplayVersion "$version"
expect_value "$UNINSTALL_KEY" DisplayIcon 'C:\Program Files\ZEM\source\icons\Corvane.ico'
expect_value "$UNINSTALL_KEY" UninstallString '"C:\Program Files\ZEM\uninst.exe"'
expect_value "$UNINSTALL_KEY" QuietUninstallString '"C:\Program Files\ZEM\uninst.exe" NOSHOW'

drive "timeout 60000" "start \"C:\\Program Files\\ZEM\\uninst.exe\" NOSHOW $UNINSTALL_LOG_SWITCH" "exit 0" \
  "wait-gone Au_.exe timeout=90000" || fail "the silent removal did not end"
expect_no_key "$UNINSTALL_KEY"
expect_no_file "$PROGRAM_FILES/ZEM"
