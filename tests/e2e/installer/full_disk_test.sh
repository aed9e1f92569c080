#!/usr/bin/env bash
# Installing onto a drive that is too small: drive E: of the prefix is a
# 1 MiB file system (tmpfs), holding a file of the user's (E:\notes.txt);
# the install folder E:\ZEM is new (one that already held the user's files
# would be refused before anything is written).
#   1. A handset install (UsbPhone -p "E:\ZEM") fills the drive halfway
#      through the product: nobody is there to answer a retry prompt, so it
#      ends with 1603; nothing is registered, no link or start-up value is
#      written, everything the run wrote is removed, and the user's file
#      stays.
#   2. The wizard, told to install into E:\ZEM, fills it too: the retry
#      prompt names the file that could not be written; the user gives up,
#      and the run ends with 1602, with nothing registered, everything the
#      run wrote removed and the user's file kept.
# A machine that cannot mount a small file system (not root, no tmpfs)
# skips the test, and says so.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

small=$E2E_SCRATCH/small-drive
mkdir -p "$small"
if ! mount -t tmpfs -o size=1m zem-small-drive "$small" 2>/dev/null; then
  echo "SKIPPED: cannot mount a small file system here (mount -t tmpfs needs root)"
  exit 77
fi
unmount_small() { umount "$small" 2>/dev/null || umount -l "$small" 2>/dev/null || true; }
trap 'unmount_small; e2e_cleanup' EXIT
ln -sfn "$small" "$E2E_PREFIX/dosdevices/e:"
printf 'the user keeps this' >"$small/notes.txt"

expect_drive_as_before() {
  [ "$(cd "$small" && find . -mindepth 1 | sort | tr '\n' ' ')" = "./notes.txt " ] ||
    fail "$1: the drive holds more than before: $(cd "$small" && find . -mindepth 1 | head -n 5 | tr '\n' ' ')"
  [ "$(cat "$small/notes.txt")" = "the user keeps this" ] || fail "$1: the user's file changed"
}
expect_nothing_registered() {
  expect_no_key "$UNINSTALL_KEY"
  expect_no_value "$RUN_KEY" ZEM
  expect_no_file "$USER_FOLDER/Desktop/Nubiset.LNK"
  expect_no_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset"
  expect_temp_clean
}

# 1. The handset install.
drive "timeout 120000" "start $SETUP_EXE UsbPhone -p \"E:\\ZEM\"" "exit 1603" ||
  fail "the handset install onto a full drive did not end with 1603"
expect_drive_as_before "handset"
expect_nothing_registered
! drive "wait-process ZEM.exe timeout=500" >/dev/null 2>&1 || fail "the client was started"
echo "handset onto a full drive: 1603, the drive as before"

# 2. The wizard.
drive "timeout 60000" "start $SETUP_EXE" \
  "window title=安装Nubiset control=5008 timeout=60000" "click 5008" \
  "window title=安装Nubiset control=5017" "set-text 5017 E:\\ZEM" "click 5026" \
  "window title=Nubiset提示 class=ZemSkinWindow control=5013 timeout=60000" "click 5014" \
  "exit 1602 timeout=60000" ||
  fail "the wizard onto a full drive did not go as a user would see it"
expect_drive_as_before "wizard"
expect_nothing_registered
echo "wizard onto a full drive: the retry prompt, given up: 1602, the drive as before"
