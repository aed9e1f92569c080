#!/usr/bin/env bash
# The build's zempack.exe packs a folder whose deepest files lie more than
# 300 characters below it into exactly the bytes the native packer writes
# (the catalog holds the whole paths), and extracts the package into a
# destination that is itself deep, so that the files land past 600
# characters from the drive's root.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

native=$ZEM_SOURCE_DIR/build/native/tools/zempack/zempack
exe=$ZEM_BUILD_DIR/tools/zempack/zempack.exe
[ -x "$native" ] || e2e_fail "no native zempack at $native (build the native build)"

deep=
for level in 1 2 3 4 5 6 7 8; do deep="$deep/level $level of a deep folder tree.abcdefghi"; done
deep=${deep#/}
src=$E2E_SCRATCH/src
mkdir -p "$src/$deep/inner" "$src/top"
printf 'deepest' >"$src/$deep/inner/deepest file.txt"
printf 'beside' >"$src/$deep/beside.txt"
printf 'top' >"$src/top/top.txt"
rel="$deep/inner/deepest file.txt"
[ "${#rel}" -gt 300 ] || e2e_fail "the deep path is only ${#rel} characters long"

"$native" pack "$src" "$E2E_SCRATCH/native.xml" "$E2E_SCRATCH/native.bin" >/dev/null || e2e_fail "the native pack failed"
e2e_run "$exe" pack "$(e2e_winpath "$src")" "$(e2e_winpath "$E2E_SCRATCH/wine.xml")" \
  "$(e2e_winpath "$E2E_SCRATCH/wine.bin")" >/dev/null || e2e_fail "zempack.exe pack failed"
cmp "$E2E_SCRATCH/native.xml" "$E2E_SCRATCH/wine.xml" || e2e_fail "the catalogs differ"
cmp "$E2E_SCRATCH/native.bin" "$E2E_SCRATCH/wine.bin" || e2e_fail "the data streams differ"
grep -qF "n=\"\\${deep//\//\\}\\inner\\\"" "$E2E_SCRATCH/wine.xml" || e2e_fail "the catalog lacks the deep folder"

dest_win="C:\\out\\${deep//\//\\}"
e2e_run "$exe" extract "$(e2e_winpath "$E2E_SCRATCH/wine.xml")" "$(e2e_winpath "$E2E_SCRATCH/wine.bin")" \
  "$dest_win" >/dev/null || e2e_fail "zempack.exe extract failed"
out="$E2E_PREFIX/drive_c/out/$deep"
[ "$(( ${#dest_win} + ${#rel} ))" -gt 600 ] || e2e_fail "the destination is not deep enough"
diff -r "$src" "$out" >/dev/null || e2e_fail "the extracted tree differs from the source"
echo "zempack.exe (${ZEM_TARGET_BITS}-bit): packed and extracted files $(( ${#dest_win} + ${#rel} + 1 )) characters from C:\\"
