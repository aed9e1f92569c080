#!/usr/bin/env bash
# A product with a file past 4 GiB: big\huge.bin of 4 GiB + 1 MiB + 3
# bytes, zeros with a few words at its start, across 2^31, across 2^32 and
# at its end (a byte copied to a wrong place, or a 32-bit offset anywhere,
# changes its SHA-256), which packs to about 600 KB.
#   1. Installed silently: the file has its size and SHA-256, the uninstall
#      entry's EstimatedSize is the product's KB (past 4 GiB), and the
#      contents file of the extraction is gone.
#   2. An incremental update carries a new version of the file: installed
#      in its place, size and SHA-256 checked.
#   3. The recorded QuietUninstallString removes everything.
# Packing 4 GiB takes minutes (twice: the product and the update), so this
# is not part of the suites CI runs: it is labelled "bench" (ctest -L bench
# in a Windows build), beside bench/scale.sh's "huge" case.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

size=$(( (1 << 32) + (1 << 20) + 3 ))
started=$(date +%s)
phase() { echo "big file: $1 after $(( $(date +%s) - started )) s"; }

# make_big FILE VERSION: the file, sparse where it is zeros.
make_big() {
  local file=$1 version=$2 at text
  mkdir -p "$(dirname "$file")"
  rm -f "$file"
  truncate -s "$size" "$file"
  for at in 0 $(( (1 << 31) - 5 )) $(( (1 << 32) - 5 )) $(( size - 12 )); do
    text=$(printf 'v%d@%011d' "$version" "$at")
    printf '%s' "${text:0:12}" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
  done
  [ "$(stat -c %s "$file")" = "$size" ] || fail "cannot make $file"
}
expect_big() {
  local installed="$PROGRAM_FILES/ZEM/big/huge.bin" got
  got=$(stat -c %s "$installed" 2>/dev/null || echo missing)
  [ "$got" = "$size" ] || fail "$1: huge.bin is $got bytes, not $size"
  [ "$(sha256sum <"$installed")" = "$2" ] || fail "$1: huge.bin differs from what was packed"
}
# The client the silent install started is closed before the next step,
# as a user would. Its start is the install tests' business: here, after
# gigabytes written, Wine now and then leaves it hanging before its window
# (the desktop's shell that started it has gone meanwhile), and it is
# ended instead.
close_client() {
  client_running || return 0
  if ! drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=60000" "close" \
    "wait-gone ZEM.exe timeout=60000" >/dev/null 2>&1; then
    echo "big file: the client showed no window; ended"
    e2e_run taskkill /F /IM ZEM.exe >/dev/null 2>&1 || true
    drive "wait-gone ZEM.exe timeout=60000" >/dev/null || fail "cannot end the client"
  fi
}

product=$E2E_SCRATCH/product
cp -a "$ZEM_BUILD_DIR/app/product/." "$product"
make_big "$product/big/huge.bin" 1
hash1=$(sha256sum <"$product/big/huge.bin")
bytes=$(find "$product" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
kib=$(( (bytes + 1023) / 1024 ))
bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$product" "$E2E_SCRATCH/setup.exe" --target "$E2E_TARGET" \
  >/dev/null || fail "make-installer failed"
grep -qF '<f n="huge.bin" l="4296015875"></f>' "$ZEM_BUILD_DIR/custom-installer/product.xml" ||
  fail "the catalog does not hold huge.bin's 64-bit length"
installer_bytes=$(stat -c %s "$E2E_SCRATCH/setup.exe")
[ "$installer_bytes" -lt $((16 << 20)) ] || fail "the installer is $installer_bytes bytes"
phase "installer of $installer_bytes bytes made"

drive "timeout 1800000" "start $(e2e_winpath "$E2E_SCRATCH/setup.exe") NOSHOW /LOG=C:\\setup.log" "exit 0" \
  "elapsed install" || fail "the install did not end with 0"
expect_big "install" "$hash1"
expect_product_in "$PROGRAM_FILES/ZEM"
expect_dword "$UNINSTALL_KEY" EstimatedSize "$kib"
expect_temp_clean
close_client
remove_logs
phase "installed and checked"

update=$E2E_SCRATCH/update
mkdir -p "$update"
cp "$product/ZEM.exe" "$update/ZEM.exe"
make_big "$update/big/huge.bin" 2
hash2=$(sha256sum <"$update/big/huge.bin")
[ "$hash2" != "$hash1" ] || fail "the new version has the old one's bytes"
rm -rf "$product"
cat >"$E2E_SCRATCH/install_conf.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<install_mode>
  <mode>1</mode>
  <add_file><file>ZEM.exe</file><file>big\huge.bin</file></add_file>
</install_mode>
XML
bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$update" "$E2E_SCRATCH/update.exe" --target "$E2E_TARGET" \
  --conf "$E2E_SCRATCH/install_conf.xml" >/dev/null || fail "make-installer failed on the update"
rm -rf "$update"
phase "update made"
drive "timeout 1800000" "start $(e2e_winpath "$E2E_SCRATCH/update.exe") /LOG=C:\\setup.log" "exit 0" \
  "elapsed update" || fail "the incremental update did not end with 0"
expect_big "update" "$hash2"
expect_temp_clean
close_client
remove_logs
phase "updated and checked"

quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
[ -n "$quiet" ] || fail "no QuietUninstallString"
drive "timeout 600000" "start $quiet $UNINSTALL_LOG_SWITCH" "exit 0" "wait-gone Au_.exe timeout=300000" \
  "elapsed removal" || fail "the silent removal did not end with 0"
expect_product_removed
expect_uninstaller_gone
phase "removed"
