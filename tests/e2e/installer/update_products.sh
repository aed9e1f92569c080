# A version 1 and a version 2 of the product for the update tests, and the
# check that one of them is installed whole. Source after install_checks.sh.
#
#   version 1: the demo product ($ZEM_BUILD_DIR/app/product), DisplayVersion 1.0.0.1
#   version 2: ZEM.exe and the COM server GlyphMotion.dll changed, a file
#              added (notes\v2.txt), one deleted (ZEM-Guard.exe),
#              DisplayVersion 2.0.0.7; UPDATE_V2_EXE installs it whole
#   version 2 as an update (mode "1"): the same changes as lists;
#              UPDATE_INC_EXE, and the tree it leaves in UPDATE_INC_TREE
# make_update_products [big]: "big" adds 3,000 small files to version 2
# (both forms), so that its extraction lasts long enough to be cut or
# cancelled, and to fill a small drive.
UPDATE_V1=$ZEM_BUILD_DIR/app/product
GLYPH_KEY='HKCU\Software\Classes\CLSID\{5D1E7C3A-8B42-4F6E-9A1D-2C7B3E9F0A51}'
TALVOX_KEY='HKCU\Software\Classes\CLSID\{A3F08E21-6C5D-4B97-8E2A-71D4C9B05E62}'

make_update_products() {
  local big=${1:-}
  UPDATE_V2=$E2E_SCRATCH/v2
  local inc=$E2E_SCRATCH/v2-update
  UPDATE_INC_TREE=$E2E_SCRATCH/v2-update-tree
  rm -rf "$UPDATE_V2" "$inc" "$UPDATE_INC_TREE"
  cp -a "$UPDATE_V1" "$UPDATE_V2"
  printf 'version 2' >>"$UPDATE_V2/ZEM.exe"
  printf 'version 2' >>"$UPDATE_V2/GlyphMotion.dll"
  rm "$UPDATE_V2/ZEM-Guard.exe"
  mkdir -p "$UPDATE_V2/notes"
  printf 'what is new in 2' >"$UPDATE_V2/notes/v2.txt"
  sed -i 's/^DisplayVersion=.*/DisplayVersion=2.0.0.7/; s/^Version=.*/Version=2.0.0.7/' "$UPDATE_V2/build.ini"
  local adds="<file>ZEM.exe</file><file>GlyphMotion.dll</file><file>notes\\v2.txt</file>"
  if [ "$big" = big ]; then
    local d f
    for d in $(seq 1 30); do
      mkdir -p "$UPDATE_V2/data/d$d"
      for f in $(seq 1 100); do printf 'file %d of folder %d, version 2\n' "$f" "$d" >"$UPDATE_V2/data/d$d/f$f.txt"; done
      adds+=$(for f in $(seq 1 100); do printf '<file>data\\d%d\\f%d.txt</file>' "$d" "$f"; done)
    done
  fi
  bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$UPDATE_V2" "$E2E_SCRATCH/v2.exe" --target "$E2E_TARGET" \
    >/dev/null || fail "make-installer (version 2) failed"
  # The update: the changed and added files, and the lists.
  mkdir -p "$inc/notes"
  cp "$UPDATE_V2/ZEM.exe" "$UPDATE_V2/GlyphMotion.dll" "$inc/"
  cp "$UPDATE_V2/notes/v2.txt" "$inc/notes/"
  [ "$big" = big ] && cp -a "$UPDATE_V2/data" "$inc/"
  cat >"$E2E_SCRATCH/v2-update.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<install_mode>
  <mode>1</mode>
  <add_file>$adds</add_file>
  <del_file><file>ZEM-Guard.exe</file></del_file>
  <regsvr_file><file>GlyphMotion.dll</file></regsvr_file>
  <unregsvr_file><file>GlyphMotion.dll</file></unregsvr_file>
</install_mode>
XML
  bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$inc" "$E2E_SCRATCH/v2-update.exe" --target "$E2E_TARGET" \
    --conf "$E2E_SCRATCH/v2-update.xml" >/dev/null || fail "make-installer (the update) failed"
  # What the update leaves: version 1, less the deleted file, with the new
  # files (build.ini is version 1's: an update does not carry one).
  cp -a "$UPDATE_V1" "$UPDATE_INC_TREE"
  rm "$UPDATE_INC_TREE/ZEM-Guard.exe"
  cp -a "$inc/." "$UPDATE_INC_TREE/"
  UPDATE_V2_EXE="$(e2e_winpath "$E2E_SCRATCH/v2.exe") /LOG=C:\\setup.log"
  UPDATE_INC_EXE="$(e2e_winpath "$E2E_SCRATCH/v2-update.exe") /LOG=C:\\setup.log"
}

# expect_whole_version TREE DISPLAY_VERSION [FOLDER [WIN_FOLDER]]: the
# install folder holds exactly TREE's files (less build.ini, which a
# finished install deletes), the
# records name that version, the links and the start-up value are there,
# both COM servers are registered, no update is left open, and the client
# starts and closes.
expect_whole_version() {
  local tree=$1 version=$2 folder=${3:-$PROGRAM_FILES/ZEM} win_folder=${4:-'C:\Program Files\ZEM'}
  # The client a silent install started is closed first, while the
  # desktop that started it is still up.
  close_started_client
  wait_for_regsvr32
  # Every file byte-equal, none missing, none more (but the install marker).
  local differences
  differences=$(diff -rq -x build.ini -x uninst.dat "$tree" "$folder" 2>&1 || true)
  [ -z "$differences" ] || fail "not version $version's files: $(head -n 3 <<<"$differences" | tr '\n' ' ')"
  expect_value "$UNINSTALL_KEY" DisplayVersion "$version"
  expect_registered_install "$win_folder"
  expect_value "$RUN_KEY" ZEM "\"$win_folder\\ZEM.exe\""
  expect_key "$GLYPH_KEY"
  expect_key "$TALVOX_KEY"
  expect_no_file "$folder.zem-update"
  drive "start \"$win_folder\\ZEM.exe\"" "window title=ZEM class=ZemDemoClientWindow timeout=20000" "close" \
    "exit any" >/dev/null || fail "version $version's client does not start"
}

# The client an install started, closed as its user would.
close_started_client() {
  if client_running; then
    drive "window title=ZEM class=ZemDemoClientWindow timeout=20000" "close" "wait-gone ZEM.exe" \
      >/dev/null || fail "cannot close the client"
  fi
}

# The first install, version 1, silent, with its client closed again.
install_version_1() {
  drive "timeout 120000" "start $SETUP_EXE NOSHOW $*" "exit 0" || fail "version 1 did not install"
  if client_running; then
    drive "window title=ZEM class=ZemDemoClientWindow process=any timeout=20000" "close" "wait-gone ZEM.exe" \
      >/dev/null || fail "cannot close the client"
  fi
  remove_logs
}
