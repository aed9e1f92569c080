#!/usr/bin/env bash
# An incremental update over a finished install: an installer built with an
# install configuration of mode "1" and its four lists. The listed file is
# deleted, one DLL unregistered and one registered, the updated files are in
# place, no uninstaller is run, and the exit code is 0.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
clsid_key() { echo "HKCU\\Software\\Classes\\CLSID\\$1"; }
GLYPH=$(clsid_key '{5D1E7C3A-8B42-4F6E-9A1D-2C7B3E9F0A51}')
TALVOX=$(clsid_key '{A3F08E21-6C5D-4B97-8E2A-71D4C9B05E62}')

# The update: a new ZEM.exe (the demo client with bytes appended) and a new
# file.
update=$E2E_SCRATCH/update
mkdir -p "$update/notes"
cp "$ZEM_BUILD_DIR/demo/product/ZEM.exe" "$update/ZEM.exe"
printf 'update 2' >>"$update/ZEM.exe"
printf 'what is new' >"$update/notes/update.txt"
cat >"$E2E_SCRATCH/install_conf.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<install_mode>
  <mode>1</mode>
  <add_file><file>ZEM.exe</file><file>notes\update.txt</file></add_file>
  <del_file><file>Rovik.exe</file></del_file>
  <regsvr_file><file>GlyphMotion.dll</file></regsvr_file>
  <unregsvr_file><file>TalvoxPAx\TalvoxPAx.dll</file></unregsvr_file>
</install_mode>
XML
bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$update" "$E2E_SCRATCH/update.exe" --target "$E2E_TARGET" \
  --conf "$E2E_SCRATCH/install_conf.xml" >/dev/null || fail "make-installer failed"
# The same update damaged as a download cut short or a mirror can damage it:
# a byte flipped in the middle of its product data (the package's own
# check finds it).
flip_middle_byte "$E2E_SCRATCH/update.exe" "$ZEM_BUILD_DIR/custom-installer/product.dat" \
  "$E2E_SCRATCH/damaged-update.exe" || fail "cannot make the damaged update"

# The finished install the update goes over; its client is closed first,
# as a user would before updating, and the GlyphMotion registration is
# taken away so that the update's registration shows.
drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the first install failed"
if client_running; then
  drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=20000" "close" \
    "wait-gone ZEM.exe" || fail "cannot close the client"
fi
expect_key "$TALVOX"
e2e_run reg delete "$GLYPH" /f "$E2E_REG_VIEW" >/dev/null 2>&1
remove_logs

# The damaged update ends with 1603 before it changes anything: no DLL
# unregistered, no listed file deleted, every file as it was.
installed() { (cd "$PROGRAM_FILES/ZEM" && find . -type f -exec sha256sum {} + | sort); }
before=$(installed)
drive "timeout 120000" "start $(e2e_winpath "$E2E_SCRATCH/damaged-update.exe") /LOG=C:\\setup.log" "exit 1603" ||
  fail "the damaged update did not end with 1603"
[ "$before" = "$(installed)" ] || fail "the damaged update changed the installation"
expect_key "$TALVOX"
expect_log 'before anything changes'
remove_logs

drive "timeout 120000" "start $(e2e_winpath "$E2E_SCRATCH/update.exe") /LOG=C:\\setup.log" "exit 0" ||
  fail "the incremental update did not end with 0"
expect_log 'named call "Incremental" delivered'
expect_log 'welcome page hidden'
expect_no_file "$PROGRAM_FILES/ZEM/Rovik.exe"
expect_file "$PROGRAM_FILES/ZEM/notes/update.txt"
cmp -s "$update/ZEM.exe" "$PROGRAM_FILES/ZEM/ZEM.exe" || fail "ZEM.exe was not updated"
expect_file "$PROGRAM_FILES/ZEM/ZEM-Guard.exe"   # not listed: untouched
expect_no_file "$PROGRAM_FILES/ZEM/uninst-args.txt"   # the old uninstaller never ran
# regsvr32 runs on its own; wait until it is done.
wait_for_regsvr32
expect_key "$GLYPH"
expect_no_key "$TALVOX"
expect_temp_clean
