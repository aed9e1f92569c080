#!/usr/bin/env bash
# uninst.exe copied into a folder that is not an install folder of ours and
# run from there: the folder and every file in it survive, also when it
# holds the client and build.ini, and so does the real installation. The
# removal was refused, and whoever ran uninst.exe learns it: 1603.
#   1. the user's Downloads (a shell folder: never removed);
#   2. a folder of the user's with ZEM.exe and build.ini (not registered,
#      no install marker);
#   3. the root of a drive (E:) holding ZEM.exe and build.ini.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"
install_product

# run_copy_in FOLDER WINFOLDER: a copy of uninst.exe with the client, build.ini
# and the user's files in FOLDER, run unattended from there; all of it stays,
# and the original uninst.exe ends with its copy's 1603.
run_copy_in() {
  local folder=$1 winfolder=$2 name
  mkdir -p "$folder"
  cp "$PROGRAM_FILES/ZEM/uninst.exe" "$folder/uninst.exe"
  cp "$PROGRAM_FILES/ZEM/ZEM.exe" "$folder/ZEM.exe"
  printf '[build]\r\n' >"$folder/build.ini"
  printf 'dear' >"$folder/letter.txt"
  printf 'jpeg' >"$folder/holiday.jpg"
  rm -f "$E2E_PREFIX/drive_c/uninstall.log"  # a log is only ever made new
  drive "timeout 60000" "start \"$winfolder\\uninst.exe\" NODeleteTemp $UNINSTALL_LOG_SWITCH" "exit 1603" \
    "wait-gone Au_.exe timeout=90000" || fail "the uninstaller did not end ($winfolder)"
  for name in uninst.exe ZEM.exe build.ini letter.txt holiday.jpg; do expect_file "$folder/$name"; done
  expect_uninstaller_gone
}

downloads="$USER_FOLDER/Downloads"
run_copy_in "$downloads" "C:\\users\\$(basename "$USER_FOLDER")\\Downloads"
expect_log 'left alone: a folder that is never removed'

run_copy_in "$E2E_PREFIX/drive_c/Tools" 'C:\Tools'
expect_log 'left alone: neither the registered install folder nor marked as one'

mkdir -p "$E2E_SCRATCH/drive_e"
ln -s "$E2E_SCRATCH/drive_e" "$E2E_PREFIX/dosdevices/e:"
run_copy_in "$E2E_SCRATCH/drive_e" 'E:'

expect_product_in "$PROGRAM_FILES/ZEM"
expect_value "$UNINSTALL_KEY" UninstallString "\"$UNINST\""
