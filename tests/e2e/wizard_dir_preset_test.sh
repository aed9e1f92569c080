#!/usr/bin/env bash
# "/DIR=FOLDER" on a normal run of the real ZEMSetup.exe: the wizard's
# folder box shows the folder (with the wizard's "\ZEM" rule applied), and
# back on the welcome page the one-click install goes into it.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

drive "timeout 60000" "start $SETUP_EXE /DIR=C:\\Preset" \
  "window title=安装Nubiset control=5008" \
  "tick 5010" "click 5008" \
  "window-gone" \
  "window title=安装Nubiset control=5017" \
  "text 5017 C:\\Preset\\ZEM" \
  "click 5027" \
  "window-gone" \
  "window class=ZemSkinWindow control=5007" \
  "tick 5010" "click 5007" \
  "window class=ZemSkinWindow control=15019 timeout=90000" \
  "untick 15018" "close" "exit 0" || fail "the preset folder was not shown or not installed into"
expect_log 'install folder from /DIR: C:\Preset\ZEM'
expect_log 'welcome page shown'
expect_product_in "$E2E_PREFIX/drive_c/Preset/ZEM"
expect_no_file "$PROGRAM_FILES/ZEM"
expect_value "$UNINSTALL_KEY" UninstallString '"C:\Preset\ZEM\uninst.exe"'
