#!/usr/bin/env bash
# A product whose deepest files lie more than 300 characters below the
# install folder (past the 260 of the Win32 file calls without "\\?\"):
# packed, installed silently, installed again over itself (an update in
# place: the new version staged beside, swapped in, the old version with
# its deep tree removed), updated by an
# incremental update that rewrites one deep file and deletes another, and
# removed with the recorded QuietUninstallString: nothing of the product
# stays.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

# Eight folders of 41 characters: 337 characters from the install folder
# to the deepest file, 357 from C:\ on.
deep=
for level in 1 2 3 4 5 6 7 8; do deep="$deep/level $level of a deep product tree.abcdefgh"; done
deep=${deep#/}
deep_win=${deep//\//\\}
file_rel="$deep/deepest file.txt"
[ "${#file_rel}" -gt 300 ] || fail "the deep path is only ${#file_rel} characters long"

product=$E2E_SCRATCH/product
cp -a "$ZEM_BUILD_DIR/app/product/." "$product"
mkdir -p "$product/$deep"
printf 'deep version 1' >"$product/$file_rel"
printf 'goes with the update' >"$product/$deep/gone.txt"
mkdir -p "$product/$deep/empty folder"
bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$product" "$E2E_SCRATCH/setup.exe" --target "$E2E_TARGET" \
  >/dev/null || fail "make-installer failed on the deep product"
# The catalog holds the deep folders' whole paths below the product folder.
grep -qF "<p n=\"\\$deep_win\\\"><f n=\"deepest file.txt\" l=\"14\"></f>" \
  "$ZEM_BUILD_DIR/custom-installer/product.xml" || fail "the catalog does not hold the deep folder"
SETUP="$(e2e_winpath "$E2E_SCRATCH/setup.exe") /LOG=C:\\setup.log"

installed="$PROGRAM_FILES/ZEM"
expect_deep_product() {
  cmp -s "$product/$file_rel" "$installed/$file_rel" || fail "the deepest file is missing or differs ($1)"
  expect_file "$installed/$deep/empty folder"
  expect_product_in "$installed"
}
close_client() {
  if client_running; then
    drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=20000" "close" \
      "wait-gone ZEM.exe" || fail "cannot close the client"
  fi
}

drive "timeout 120000" "start $SETUP NOSHOW" "exit 0" || fail "the install did not end with 0"
expect_deep_product "install"
close_client
remove_logs

# Installed again over itself: the new version is staged in the work
# folder beside the installation and swapped in, and the old one goes,
# deep tree and all (a file the product does not carry shows it).
printf 'old' >"$installed/$deep/old-version.txt"
drive "timeout 180000" "start $SETUP NOSHOW" "exit 0" ||
  fail "the install over the installation did not end with 0"
expect_log 'update journal: committed'
expect_no_file "$installed/$deep/old-version.txt"
expect_no_file "$installed.zem-update"
expect_deep_product "install over itself"
close_client
remove_logs

# The update: a new ZEM.exe and deepest file, the other deep file deleted.
update=$E2E_SCRATCH/update
mkdir -p "$update/$deep"
cp "$product/ZEM.exe" "$update/ZEM.exe"
printf 'deep version 2' >"$update/$file_rel"
cat >"$E2E_SCRATCH/install_conf.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<install_mode>
  <mode>1</mode>
  <add_file><file>ZEM.exe</file><file>$deep_win\\deepest file.txt</file></add_file>
  <del_file><file>$deep_win\\gone.txt</file></del_file>
</install_mode>
XML
bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$update" "$E2E_SCRATCH/update.exe" --target "$E2E_TARGET" \
  --conf "$E2E_SCRATCH/install_conf.xml" >/dev/null || fail "make-installer failed on the update"
drive "timeout 120000" "start $(e2e_winpath "$E2E_SCRATCH/update.exe") /LOG=C:\\setup.log" "exit 0" ||
  fail "the incremental update did not end with 0"
cmp -s "$update/$file_rel" "$installed/$file_rel" || fail "the update did not rewrite the deepest file"
expect_no_file "$installed/$deep/gone.txt"
expect_file "$installed/ZEM-Guard.exe"
close_client
remove_logs

quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
[ -n "$quiet" ] || fail "no QuietUninstallString"
drive "timeout 120000" "start $quiet $UNINSTALL_LOG_SWITCH" "exit 0" "wait-gone Au_.exe timeout=90000" ||
  fail "the silent removal did not end with 0"
expect_product_removed
expect_uninstaller_gone
echo "deepest file ${#file_rel} characters below the install folder: installed, updated and removed"
