#!/usr/bin/env bash
# Reproducible installers: make-installer.sh builds the default product
# twice in this build tree, then once more from a copy of the product
# folder made elsewhere (another path, other modification times), and the
# three installers are the same bytes. Nothing of the build machine goes
# in: no link time, no path of the source or build tree.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
product=$ZEM_BUILD_DIR/app/product
mkdir -p "$ZEM_SOURCE_DIR/build/e2e/scratch"
work=$(mktemp -d "$ZEM_SOURCE_DIR/build/e2e/scratch/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -f "$product/ZEM.exe" ] || e2e_fail "no default product in $product"

make() {
  bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$1" "$2" --target "$E2E_TARGET" >/dev/null ||
    e2e_fail "make-installer failed for $1"
}

make "$product" "$work/first.exe"
make "$product" "$work/second.exe"
cmp "$work/first.exe" "$work/second.exe" || e2e_fail "two builds of the same folder differ"
echo "the same folder twice: identical ($(stat -c %s "$work/first.exe") bytes)"

# The copy: another path (with a space), files written anew, each with a
# modification time of its own, far from the original's.
copy="$work/another place/product copy"
mkdir -p "$copy"
cp -r "$product/." "$copy"
n=0
while IFS= read -r -d '' file; do
  n=$((n + 1))
  touch -d "@$((946684800 + n * 86400 + n % 7))" "$file"
done < <(find "$copy" -print0)
make "$copy" "$work/copy.exe"
cmp "$work/first.exe" "$work/copy.exe" || e2e_fail "a copy of the folder elsewhere builds another installer"
echo "a copy elsewhere with other times: identical"

# Inside: no link time in the header, no path of this machine's trees.
python3 - "$work/first.exe" "$ZEM_SOURCE_DIR" "$ZEM_BUILD_DIR" <<'PY' || e2e_fail "the installer carries its build"
import struct, sys
exe, source, build = sys.argv[1:4]
image = open(exe, "rb").read()
pe = struct.unpack_from("<I", image, 0x3C)[0]
stamp = struct.unpack_from("<I", image, pe + 8)[0]
if stamp != 0:
    sys.exit("the PE header has a link time: %d" % stamp)
for path in (source, build):
    for form in (path, path.replace("/", "\\")):
        for encoding in ("utf-8", "utf-16-le"):
            if form.encode(encoding) in image:
                sys.exit("the installer holds the path %s (%s)" % (form, encoding))
PY
echo "no link time, no build path"
