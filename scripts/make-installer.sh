#!/usr/bin/env bash
# Turns a product folder into an installer:
#   scripts/make-installer.sh PRODUCT_DIR OUTPUT.exe [--conf INSTALL_CONF.xml]
#                             [--target win64|win32] [--setup-module DIR]
#                             [--sign CERT.pfx [--sign-password-file FILE]
#                              [--timestamp URL] [--sign-product]]
#                             [--manifest DIR [--manifest-id ID] ...]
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
  --sign CERT.pfx        sign with Authenticode (SHA-256, osslsigncode) with the
                         certificate and key in CERT.pfx (PKCS#12): uninst.exe
                         and skin_core.dll before they are packed, then the
                         installer itself, last. The product folder is left
                         as it is (its signed files are copies)
  --sign-password-file FILE
                         the password of CERT.pfx, read from FILE (never put
                         on a command line); without it the .pfx has none
  --timestamp URL        have every signature countersigned by the RFC 3161
                         time-stamping service at URL
  --sign-product         also sign the product's own programs and libraries
                         (every .exe, .dll, .ocx, .sys and .cpl in it)
  --manifest DIR         also write the Windows Package Manager (winget)
                         manifests of the installer into DIR (made when
                         missing): ID.installer.yaml, ID.locale.zh-CN.yaml and
                         ID.yaml, manifest version 1.6.0, with the SHA-256 of
                         OUTPUT.exe as written (signed, when signed), the
                         architecture of --target, the silent, log and folder
                         switches, the exit codes and the uninstall entry the
                         installer writes. Needs an install configuration of
                         mode "0" (a full install: NOSHOW runs silently)
  --manifest-id ID       the package identifier (default: publisher.product
                         name, "Halvern.Nubiset")
  --manifest-version V   the package version (default: build.ini's DisplayVersion)
  --manifest-url URL     where the installer is downloaded from (default: the
                         product's web site, ZEM_PRODUCT_URL, + OUTPUT.exe's name)
  --manifest-license TEXT
                         the licence (default: the agreement's title,
                         "Nubiset 软件许可协议")
  --manifest-description TEXT
                         the short description (default "Nubiset 桌面沟通客户端")
  -h, --help             this text

The same product folder, options and build tree give the same bytes. A
signature carries its signing time: SOURCE_DATE_EPOCH, when set, is used as
that time (seconds since 1970), so that signed installers compare equal too
(a time stamp from --timestamp never does).

Exit status: 0 written, 1 failed, 2 bad usage.
TXT
}

fail() { echo "make-installer: $*" >&2; exit 1; }
usage_error() { echo "make-installer: $*" >&2; echo "try 'scripts/make-installer.sh --help'" >&2; exit 2; }

target=win32
conf=
setup_module=
sign_cert=
sign_password_file=
timestamp_url=
sign_product=0
manifest_dir=
manifest_options=()
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --conf) [ $# -ge 2 ] || usage_error "--conf needs a file"; conf=$2; shift 2 ;;
    --target) [ $# -ge 2 ] || usage_error "--target needs win64 or win32"; target=$2; shift 2 ;;
    --setup-module) [ $# -ge 2 ] || usage_error "--setup-module needs a folder"; setup_module=$2; shift 2 ;;
    --sign) [ $# -ge 2 ] || usage_error "--sign needs a .pfx file"; sign_cert=$2; shift 2 ;;
    --sign-password-file) [ $# -ge 2 ] || usage_error "--sign-password-file needs a file"
      sign_password_file=$2; shift 2 ;;
    --timestamp) [ $# -ge 2 ] || usage_error "--timestamp needs a URL"; timestamp_url=$2; shift 2 ;;
    --sign-product) sign_product=1; shift ;;
    --manifest) [ $# -ge 2 ] || usage_error "--manifest needs a folder"; manifest_dir=$2; shift 2 ;;
    --manifest-id|--manifest-version|--manifest-url|--manifest-license|--manifest-description)
      [ $# -ge 2 ] || usage_error "$1 needs a value"
      manifest_options+=("--${1#--manifest-}=$2"); shift 2 ;;
    --) shift; positional+=("$@"); break ;;
    -*) usage_error "unknown option '$1'" ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 2 ] || usage_error "expected PRODUCT_DIR and OUTPUT.exe"
product=${positional[0]}
output=${positional[1]}
case "$target" in win64|win32) ;; *) usage_error "--target is win64 or win32, not '$target'" ;; esac
if [ -z "$sign_cert" ]; then
  [ -z "$sign_password_file" ] || usage_error "--sign-password-file needs --sign"
  [ -z "$timestamp_url" ] || usage_error "--timestamp needs --sign"
  [ "$sign_product" = 0 ] || usage_error "--sign-product needs --sign"
fi
# The manifests are written by scripts/winget-manifest.py with Debian's
# python3 and its python3-yaml (scripts/install-packages.sh).
python=/usr/bin/python3
if [ -n "$manifest_dir" ]; then
  [ -x "$python" ] || fail "$python is missing (scripts/install-packages.sh installs it)"
  status=0
  "$python" "$root/scripts/winget-manifest.py" --check-options "${manifest_options[@]}" || status=$?
  [ "$status" = 0 ] || { [ "$status" = 2 ] && exit 2; fail "scripts/winget-manifest.py does not run (scripts/install-packages.sh installs python3-yaml)"; }
elif [ ${#manifest_options[@]} -gt 0 ]; then
  usage_error "the --manifest-... options need --manifest"
fi

[ -d "$product" ] || fail "product folder '$product' does not exist"
product=$(cd "$product" && pwd)
if ! find "$product" -maxdepth 1 -type f -iname 'ZEM.exe' | grep -q .; then
  fail "'$product' holds no ZEM.exe: not a product folder"
fi
[ -z "$conf" ] || [ -f "$conf" ] || fail "install configuration '$conf' does not exist"
[ -z "$setup_module" ] || [ -d "$setup_module" ] || fail "setup module folder '$setup_module' does not exist"
out_dir=$(dirname "$output")
[ -d "$out_dir" ] || fail "folder '$out_dir' for the output does not exist"
if [ -n "$sign_cert" ]; then
  [ -f "$sign_cert" ] || fail "certificate '$sign_cert' does not exist"
  [ -z "$sign_password_file" ] || [ -f "$sign_password_file" ] ||
    fail "password file '$sign_password_file' does not exist"
  command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/install-packages.sh installs it)"
fi

# sign_file FILE: signs FILE in place (through a new file: FILE may be a
# hard link to the product folder's own copy, which stays unsigned).
# osslsigncode reads the password from the file, so it never shows in the
# process list.
sign_file() {
  local file=$1 args=(sign -pkcs12 "$sign_cert" -h sha256)
  if [ -n "$sign_password_file" ]; then args+=(-readpass "$sign_password_file"); else args+=(-pass ""); fi
  [ -z "$timestamp_url" ] || args+=(-ts "$timestamp_url")
  [ -z "${SOURCE_DATE_EPOCH:-}" ] || args+=(-time "$SOURCE_DATE_EPOCH")
  rm -f "$file.signed"
  osslsigncode "${args[@]}" -in "$file" -out "$file.signed" >"$file.signlog" 2>&1 || {
    cat "$file.signlog" >&2
    rm -f "$file.signed" "$file.signlog"
    fail "signing '$file' failed"
  }
  rm -f "$file.signlog"
  chmod --reference="$file" "$file.signed"
  mv -f "$file.signed" "$file"
}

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

if [ -n "$manifest_dir" ]; then
  # A package manager installs with NOSHOW, which only a full install
  # (mode "0") runs silently and registers; read as the installer reads it.
  conf_file=$staging/setup_module/configure/install_conf.xml
  [ -f "$conf_file" ] || fail "--manifest: the setup module holds no configure/install_conf.xml"
  mode=$("$zempack" conf "$conf_file" | sed -n 's/^mode: //p' | head -n 1)
  [ "$mode" = 0 ] || fail "--manifest: the install configuration has mode '$mode', not \"0\" (a full install)"
fi

if [ -n "$sign_cert" ]; then
  echo "== signing what the installer carries"
  engine=$(find "$staging/setup_module" -maxdepth 1 -type f -iname skin_core.dll | head -n 1)
  [ -n "$engine" ] || fail "the setup module holds no skin_core.dll"
  sign_file "$engine"
  # The product is packed from a copy of hard links (a plain copy across
  # file systems): a signed file replaces its link, never the original.
  cp -al "$product/." "$staging/product" 2>/dev/null || {
    rm -rf "$staging/product"
    cp -a "$product/." "$staging/product"
  }
  product=$staging/product
  if [ "$sign_product" = 1 ]; then
    mapfile -d '' to_sign < <(find "$product" -type f \( -iname '*.exe' -o -iname '*.dll' -o \
      -iname '*.ocx' -o -iname '*.sys' -o -iname '*.cpl' \) -print0 | sort -z)
  else
    mapfile -d '' to_sign < <(find "$product" -maxdepth 1 -type f -iname uninst.exe -print0)
    [ ${#to_sign[@]} -gt 0 ] || echo "make-installer: note: the product holds no uninst.exe to sign" >&2
  fi
  for file in "${to_sign[@]}"; do sign_file "$file"; done
  echo "signed ${#to_sign[@]} file(s) of the product and skin_core.dll"
fi

echo "== packing the setup module"
"$zempack" pack "$staging/setup_module" "$packages/setup_module.xml" "$packages/setup_module.dat" ||
  fail "packing the setup module failed"
cmake -DPACKAGE="$packages/setup_module" -P "$root/cmake/package_hash.cmake" ||
  fail "hashing the setup module failed"
echo "== packing the product $product"
"$zempack" pack "$product" "$packages/product.xml" "$packages/product.dat" ||
  fail "packing the product failed"
cmake -DPACKAGE="$packages/product" -P "$root/cmake/package_hash.cmake" ||
  fail "hashing the product failed"

echo "== linking"
cmake --build "$build" --target zem_custom_setup >/dev/null || fail "linking the installer failed"
if [ -n "$sign_cert" ]; then
  # Last: the signature covers everything above, and the packages' hashes
  # (resources) are untouched by it.
  echo "== signing the installer"
  cp "$build/app/ZEMSetup-custom.exe" "$staging/ZEMSetup.exe"
  sign_file "$staging/ZEMSetup.exe"
  cp "$staging/ZEMSetup.exe" "$output"
else
  cp "$build/app/ZEMSetup-custom.exe" "$output"
fi
echo "wrote $output ($(stat -c %s "$output") bytes)"
if [ -n "$manifest_dir" ]; then
  echo "== writing the winget manifests"
  "$python" "$root/scripts/winget-manifest.py" --installer="$output" --target="$target" \
    --product="$product" --setup-module="$staging/setup_module" --cmake-cache="$build/CMakeCache.txt" \
    --names-header="$root/base/product_names.h" --out="$manifest_dir" "${manifest_options[@]}" ||
    fail "writing the manifests failed"
fi
