#!/usr/bin/env bash
# Turns a product folder into an installer:
#   scripts/make-installer.sh PRODUCT_DIR OUTPUT.exe [--conf INSTALL_CONF.xml]
#                             [--target win64|win32] [--setup-module DIR]
# See --help.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
  cat <<'TXT'
usage: scripts/make-installer.sh PRODUCT_DIR OUTPUT.exe [options]

Builds an installer (ZEMSetup.exe) that installs PRODUCT_DIR: the folder is
packed as the product package, the setup module (skin, skin engine,
install configuration, tray icons) as the other, and both are embedded in
a fresh copy of the installer program.

  PRODUCT_DIR            the product as it is to be installed; must hold ZEM.exe
  OUTPUT.exe             the installer to write (replaced when it exists)
  --conf FILE            use FILE as configure\install_conf.xml instead of the
                         shipped one (an incremental update: mode "1" and its
                         lists). The file is taken as it is; its XML
                         declaration names its encoding.
  --target win64|win32   the installer's architecture (default win32, the
                         release build; win64 is the one that runs under Wine here)
  --setup-module DIR     use DIR as the setup module instead of the staged one
  -h, --help             this text

Exit status: 0 written, 1 failed, 2 bad usage.
TXT
}

fail() { echo "make-installer: $*" >&2; exit 1; }
usage_error() { echo "make-installer: $*" >&2; echo "try 'scripts/make-installer.sh --help'" >&2; exit 2; }

target=win32
conf=
setup_module=
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --conf) [ $# -ge 2 ] || usage_error "--conf needs a file"; conf=$2; shift 2 ;;
    --target) [ $# -ge 2 ] || usage_error "--target needs win64 or win32"; target=$2; shift 2 ;;
    --setup-module) [ $# -ge 2 ] || usage_error "--setup-module needs a folder"; setup_module=$2; shift 2 ;;
    --) shift; positional+=("$@"); break ;;
    -*) usage_error "unknown option '$1'" ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 2 ] || usage_error "expected PRODUCT_DIR and OUTPUT.exe"
product=${positional[0]}
output=${positional[1]}
case "$target" in win64|win32) ;; *) usage_error "--target is win64 or win32, not '$target'" ;; esac

[ -d "$product" ] || fail "product folder '$product' does not exist"
product=$(cd "$product" && pwd)
if ! find "$product" -maxdepth 1 -type f -iname 'ZEM.exe' | grep -q .; then
  fail "'$product' holds no ZEM.exe: not a product folder"
fi
[ -z "$conf" ] || [ -f "$conf" ] || fail "install configuration '$conf' does not exist"
[ -z "$setup_module" ] || [ -d "$setup_module" ] || fail "setup module folder '$setup_module' does not exist"
out_dir=$(dirname "$output")
[ -d "$out_dir" ] || fail "folder '$out_dir' for the output does not exist"

echo "== building the installer program ($target)"
bash "$root/scripts/build.sh" native "$target" >/dev/null || fail "the build failed (run scripts/build.sh $target to see why)"

build=$root/build/$target
zempack=$root/build/native/tools/zempack/zempack
packages=$build/custom-installer
mkdir -p "$packages"
# One installer at a time per build: the packages folder is shared.
exec 9>"$packages.lock"
flock 9

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp -a "${setup_module:-$build/staged/setup_module}/." "$staging/setup_module"
if [ -n "$conf" ]; then
  mkdir -p "$staging/setup_module/configure"
  cp "$conf" "$staging/setup_module/configure/install_conf.xml"
fi

echo "== packing the setup module"
"$zempack" pack "$staging/setup_module" "$packages/setup_module.xml" "$packages/setup_module.dat" ||
  fail "packing the setup module failed"
echo "== packing the product $product"
"$zempack" pack "$product" "$packages/product.xml" "$packages/product.dat" ||
  fail "packing the product failed"

echo "== linking"
cmake --build "$build" --target zem_custom_setup >/dev/null || fail "linking the installer failed"
cp "$build/app/ZEMSetup-custom.exe" "$output"
echo "wrote $output ($(stat -c %s "$output") bytes)"
