#!/usr/bin/env bash
# An update never leaves the user without a working client. Version 1 is
# installed silently; version 2 (tests/e2e/installer/update_products.sh:
# changed, added and deleted files, a changed COM server, a new version in
# the records) goes over it, in full or as an update (mode "1"):
#   1. to the end: version 2 is whole, the old files are gone;
#   2. cancelled at the progress page (the one-click page's Cancel; the
#      update, which shows no page, closed from outside): version 1 is whole;
#   3. on a drive that fills up (Program Files on E:, a small tmpfs):
#      1603, version 1 whole;
#   4. with a file of version 1 held open by a program: the staged update
#      writes none of the old files, so it finishes; the old file that
#      could not be deleted stays with its committed journal, and the next
#      run finishes the update (where the folder cannot be renamed while a
#      file in it is open, the swap fails and it rolls back with 1603): one
#      whole version either way.
#   5. in a folder others can change, with a planted COM DLL: nothing is
#      loaded from there (refused with 1639, or removed without regsvr32).
# Each case in a fresh prefix; in each, the surviving version's client
# starts. A machine that cannot mount a small file system skips case 3.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"

# The products are made once and outlive each case's prefix.
products=$(mktemp -d "$ZEM_BUILD_DIR/update-products.XXXXXX")
small=$E2E_SCRATCH/small-drive
unmount_small() { if [ -d "${small:-}" ]; then umount "$small" 2>/dev/null || umount -l "$small" 2>/dev/null || true; fi; }
at_exit() {
  local status=$?
  unmount_small
  rm -rf "$products"
  e2e_cleanup
  return $status
}
fresh() {
  e2e_prefix_new
  trap at_exit EXIT
  source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
  source "$ZEM_SOURCE_DIR/tests/e2e/installer/update_products.sh"
}
restore_products() {
  UPDATE_V2=$products/v2
  UPDATE_INC_TREE=$products/v2-update-tree
  UPDATE_V2_EXE="$(e2e_winpath "$products/v2.exe") /LOG=C:\\setup.log"
  UPDATE_INC_EXE="$(e2e_winpath "$products/v2-update.exe") /LOG=C:\\setup.log"
}
fresh
make_update_products big
cp -a "$E2E_SCRATCH"/v2* "$products/"
restore_products
next() {
  e2e_cleanup
  fresh
  restore_products
}

# 1. To the end.
install_version_1
drive "timeout 180000" "start $UPDATE_V2_EXE NOSHOW" "exit 0" || fail "version 2 did not install"
expect_log 'update in place of C:\Program Files\ZEM begun'
expect_log 'finish the update: remove the old version'
! all_logs | grep -qF 'NODeleteTemp' || fail "the earlier uninstaller ran"
expect_whole_version "$UPDATE_V2" 2.0.0.7
echo "1. full install over version 1: version 2 whole"
next
install_version_1
drive "timeout 180000" "start $UPDATE_INC_EXE" "exit 0" || fail "the update did not end with 0"
expect_whole_version "$UPDATE_INC_TREE" 1.0.0.1
echo "1. update of version 1: the updated tree whole"

# 2. Cancelled.
next
install_version_1
drive "timeout 120000" "start $UPDATE_V2_EXE" \
  "window class=ZemSkinWindow control=5013" "click 5013" \
  "window class=ZemSkinWindow control=15012" "file-has C:\\setup.log \"update journal: staging\"" "press 15012" \
  "window class=ZemSkinWindow control=4010" "click 4010" "exit 1602" ||
  fail "cancelling version 2 did not go as a user would see it"
expect_log 'roll the update back'
expect_whole_version "$UPDATE_V1" 1.0.0.1
echo "2. full install cancelled at the progress page: 1602, version 1 whole"
next
install_version_1
drive "timeout 120000" "start $UPDATE_INC_EXE" "file-has C:\\setup.log \"update journal: staging\"" \
  "window visible=any process=started class=#32770" "close" "exit 1602" ||
  fail "closing the update did not end it with 1602"
expect_log 'roll the update back'
expect_whole_version "$UPDATE_V1" 1.0.0.1
echo "2. update closed from outside: 1602, version 1 whole"

# 3. A drive that fills up: a machine whose Program Files is on E:, a
# small tmpfs (an update is done in place only where nobody but an
# administrator can change the folder: Program Files, under Wine).
next
small=$products/small-drive
mkdir -p "$small"
if mount -t tmpfs -o size=80m zem-update-drive "$small" 2>/dev/null; then
  unmount_small
  for form in full update; do
    next
    mount -t tmpfs -o size=80m zem-update-drive "$small"
    ln -sfn "$small" "$E2E_PREFIX/dosdevices/e:"
    mkdir -p "$small/Program Files"
    for view in 64 32; do
      e2e_run reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v ProgramFilesDir /t REG_SZ \
        /d 'E:\Program Files' /f /reg:$view >/dev/null || fail "cannot move Program Files to E:"
    done
    e2e_run reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v ProgramW6432Dir /t REG_SZ \
      /d 'E:\Program Files' /f /reg:64 >/dev/null || fail "cannot move Program Files to E:"
    install_version_1
    [ -f "$small/Program Files/ZEM/ZEM.exe" ] || fail "version 1 is not in E:\Program Files\ZEM"
    # All but 1 MiB of the drive is the user's.
    free_kb=$(df -k --output=avail "$small" | tail -n 1)
    dd if=/dev/zero of="$small/filler.bin" bs=1k count=$((free_kb - 1024)) status=none 2>/dev/null || true
    exe=$UPDATE_V2_EXE
    [ "$form" = update ] && exe=$UPDATE_INC_EXE
    drive "timeout 180000" "start $exe NOSHOW" "exit 1603" || fail "$form onto a full drive did not end with 1603"
    expect_log 'roll the update back'
    rm -f "$small/filler.bin"
    expect_whole_version "$UPDATE_V1" 1.0.0.1 "$small/Program Files/ZEM" 'E:\Program Files\ZEM'
    echo "3. $form onto a drive that fills up: 1603, version 1 whole"
    e2e_cleanup
    unmount_small
  done
else
  echo "3. SKIPPED: cannot mount a small file system here (mount -t tmpfs needs root)"
fi

# 4. A file of version 1 held open.
for form in full update; do
  next
  install_version_1
  exe=$UPDATE_V2_EXE tree=$UPDATE_V2 version=2.0.0.7
  [ "$form" = update ] && exe=$UPDATE_INC_EXE tree=$UPDATE_INC_TREE version=1.0.0.1
  drive "timeout 180000" "hold \"C:\\Program Files\\ZEM\\Rovik.exe\"" "start $exe NOSHOW" "exit any" "release" ||
    fail "$form with a file held open did not end"
  if all_logs | grep -qF 'done; exit code 0'; then
    # The old file still open could not go with the old version: the
    # journal, committed, stays for the next run, which finishes it.
    expect_log 'left: C:\Program Files\ZEM.zem-update\old\Rovik.exe'
    grep -qx 'phase=committed' "$PROGRAM_FILES/ZEM.zem-update/journal" || fail "no committed journal is left"
    remove_logs
    close_started_client
    drive "timeout 180000" "start $exe NOSHOW" "exit 0" || fail "$form again did not end with 0"
    expect_log 'an update cut short was finished'
    expect_whole_version "$tree" "$version"
    echo "4. $form with a file of version 1 held open: finished (the old file went with the next run)"
  else
    expect_log 'done; exit code 1603'
    expect_log 'roll the update back'
    expect_whole_version "$UPDATE_V1" 1.0.0.1
    echo "4. $form with a file of version 1 held open: 1603, version 1 whole"
  fi
done

# 5. An installation in a folder others can change (under Wine no folder
# outside Program Files reads as admin-only, as one a user made or an older
# installer left open would on Windows), with its COM DLL replaced by a
# library that marks its loading. An elevated run loads nothing from there:
# an update of it, or an install over it, is refused with 1639 before
# anything changes, marker or not; installed elsewhere, it is removed
# without regsvr32; and its own uninstaller leaves the DLLs unregistered.
loaded() { find "$E2E_PREFIX/drive_c" -name planted-bcrypt-loaded.txt 2>/dev/null | head -n 1; }
plant() {
  apps=$E2E_PREFIX/drive_c/Apps/ZEM
  install_version_1 '/DIR=C:\Apps\ZEM'
  wait_for_regsvr32
  cp "$ZEM_BUILD_DIR/tests/e2e/installer/planted/bcrypt.dll" "$apps/GlyphMotion.dll"
  [ "${1:-}" = unmarked ] && rm -f "$apps/uninst.dat"
  snapshot=$(cd "$apps" && find . -type f | sort | xargs md5sum)
}
unchanged() { [ "$(cd "$apps" && find . -type f | sort | xargs md5sum)" = "$snapshot" ] || fail "$1: the folder was changed"; }
for marker in marked unmarked; do
  for exe in "$UPDATE_V2_EXE NOSHOW" "$UPDATE_INC_EXE"; do
    next
    plant "$marker"
    drive "timeout 180000" "start $exe" "exit 1639" || fail "$marker, $exe: not refused with 1639"
    expect_log 'install folder C:\Apps\ZEM exists, holds files others may have put there'
    wait_for_regsvr32
    [ -z "$(loaded)" ] || fail "$marker, $exe: the planted DLL was loaded: $(loaded)"
    unchanged "$marker, $exe"
    expect_no_file "$apps.zem-update"
  done
  echo "5. an install in a folder others can change ($marker): update and install over it refused, nothing loaded"
done
next
plant
drive "timeout 180000" "start $UPDATE_V2_EXE NOSHOW \"/DIR=C:\\Program Files\"" "exit 0" ||
  fail "version 2 into Program Files did not end with 0"
wait_for_regsvr32
[ -z "$(loaded)" ] || fail "removing the earlier installation loaded the planted DLL: $(loaded)"
expect_log 'C:\Apps\ZEM: others may change this folder: its DLLs are not unregistered'
expect_whole_version "$UPDATE_V2" 2.0.0.7
echo "5. installed elsewhere: the earlier installation removed without loading its DLLs, version 2 whole"
next
plant
drive "timeout 120000" "start C:\\Apps\\ZEM\\uninst.exe NOSHOW $UNINSTALL_LOG_SWITCH" "exit 0" \
  "wait-gone Au_.exe timeout=90000" || fail "the uninstaller did not end with 0"
expect_log 'C:\Apps\ZEM: others may change this folder: its DLLs are not unregistered'
[ ! -e "$apps/ZEM.exe" ] || fail "the uninstaller did not remove the installation"
wait_for_regsvr32
[ -z "$(loaded)" ] || fail "the uninstaller loaded the planted DLL: $(loaded)"
echo "5. its own uninstaller: removed, the planted DLL not loaded"
