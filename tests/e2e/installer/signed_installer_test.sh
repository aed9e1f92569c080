#!/usr/bin/env bash
# A signed installer: a throwaway code-signing certificate (openssl), and
# make-installer.sh --sign with its .pfx, the password in a file, and
# --sign-product. Every signature verifies against that certificate
# (osslsigncode verify): the installer's own, and those of the files it
# carries, taken out of its packages (uninst.exe, skin_core.dll, the
# product's programs and libraries); the product folder keeps its unsigned
# files. The signed installer installs silently under Wine, and its
# packages' own check at start is not upset by the signature. One flipped
# byte breaks verification, of the installer and of a file it carries.
# Signed twice with the same SOURCE_DATE_EPOCH (the signing time), the
# installers are the same bytes.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
work=$E2E_SCRATCH
product=$ZEM_BUILD_DIR/app/product
zempack=$ZEM_SOURCE_DIR/build/native/tools/zempack/zempack
command -v osslsigncode >/dev/null || e2e_fail "osslsigncode is missing"

# The certificate: self-signed, for code signing, one day long.
printf 'not on any command line\n' >"$work/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
  -subj "/CN=ZEM throwaway signer" -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=codeSigning" 2>/dev/null || e2e_fail "openssl cannot make a certificate"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" \
  -passout "file:$work/password.txt" || e2e_fail "openssl cannot make the .pfx"

# A stand-in osslsigncode first on PATH: it records each command line it
# is given (one argument a line, a blank line after each call), then runs
# the real one. The password must reach osslsigncode only through its file.
real_osslsigncode=$(command -v osslsigncode)
mkdir -p "$work/bin"
cat >"$work/bin/osslsigncode" <<STANDIN
#!/usr/bin/env bash
printf '%s\n' "\$@" >>"$work/osslsigncode-args.log"
echo >>"$work/osslsigncode-args.log"
exec "$real_osslsigncode" "\$@"
STANDIN
chmod +x "$work/bin/osslsigncode"

# signed OUT: the signed installer, signing time SOURCE_DATE_EPOCH.
signed() {
  PATH="$work/bin:$PATH" SOURCE_DATE_EPOCH=1700000000 bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$product" "$1" \
    --target "$E2E_TARGET" --sign "$work/signer.pfx" --sign-password-file "$work/password.txt" \
    --sign-product >"$work/make.log" 2>&1 ||
    { cat "$work/make.log" >&2; e2e_fail "make-installer --sign failed"; }
  ! grep -qF "not on any command line" "$work/make.log" || e2e_fail "the password shows in the output"
}
signed "$work/signed.exe"
# Every call signed, read the password from its file, and none carried it.
[ -s "$work/osslsigncode-args.log" ] || e2e_fail "osslsigncode was never called"
! grep -qF "not on any command line" "$work/osslsigncode-args.log" || e2e_fail "the password is on osslsigncode's command line"
calls=$(grep -c '^$' "$work/osslsigncode-args.log")
[ "$(grep -cx -- '-readpass' "$work/osslsigncode-args.log")" = "$calls" ] || e2e_fail "a call did not read the password file"
[ "$(grep -cxF -- "$work/password.txt" "$work/osslsigncode-args.log")" = "$calls" ] || e2e_fail "a call named another password file"
! grep -qx -- '-pass' "$work/osslsigncode-args.log" || e2e_fail "a call passed a password on the command line"
echo "osslsigncode was called $calls times, the password only ever in its file"
# Signed twice with the same SOURCE_DATE_EPOCH: the same bytes.
signed "$work/again.exe"
cmp "$work/signed.exe" "$work/again.exe" || e2e_fail "two signed builds differ"
echo "signed twice with SOURCE_DATE_EPOCH: identical"

verifies() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }
expect_verifies() {
  verifies "$1" || { cat "$work/verify.log" >&2; fail "does not verify: $1"; }
  grep -q "Message digest algorithm *: SHA256" "$work/verify.log" || e2e_fail "not signed with SHA-256: $1"
  grep -qF "ZEM throwaway signer" "$work/verify.log" || e2e_fail "not signed by the throwaway signer: $1"
}
expect_verifies "$work/signed.exe"
grep -q "Signing time: Nov 14 22:13:20 2023 GMT" "$work/verify.log" || e2e_fail "the signing time is not SOURCE_DATE_EPOCH"
echo "the installer verifies"

# The files it carries: the packages make-installer.sh embedded (they are
# the ones in the signed installer, byte for byte), unpacked.
packages=$ZEM_BUILD_DIR/custom-installer
python3 - "$work/signed.exe" "$packages" <<'PY' || e2e_fail "the packages are not those of the signed installer"
import sys
image = open(sys.argv[1], "rb").read()
for name in ("setup_module.xml", "setup_module.dat", "product.xml", "product.dat"):
    if open(sys.argv[2] + "/" + name, "rb").read() not in image:
        sys.exit(name + " is not in the installer")
PY
"$zempack" extract "$packages/setup_module.xml" "$packages/setup_module.dat" "$work/setup_module" >/dev/null ||
  e2e_fail "cannot unpack the setup module"
"$zempack" extract "$packages/product.xml" "$packages/product.dat" "$work/product" >/dev/null ||
  e2e_fail "cannot unpack the product"
expect_verifies "$work/setup_module/skin_core.dll"
count=0
while IFS= read -r -d '' file; do
  expect_verifies "$file"
  count=$((count + 1))
done < <(find "$work/product" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
[ -f "$work/product/uninst.exe" ] || e2e_fail "no uninst.exe in the product package"
[ "$count" -ge 3 ] || e2e_fail "only $count programs and libraries in the product"
echo "skin_core.dll and the product's $count programs and libraries verify"
# The product folder itself is left as it was.
! verifies "$product/uninst.exe" || e2e_fail "the product folder's uninst.exe was signed in place"

# One flipped byte: in the installer (in its product data), and in a
# signed library it carries.
python3 - "$work/signed.exe" "$packages/product.dat" "$work/flipped.exe" <<'PY'
import sys
image = bytearray(open(sys.argv[1], "rb").read())
data = open(sys.argv[2], "rb").read()
image[image.find(data) + len(data) // 2] ^= 0x01
open(sys.argv[3], "wb").write(image)
PY
! verifies "$work/flipped.exe" || e2e_fail "the installer with a flipped byte still verifies"
cp "$work/setup_module/skin_core.dll" "$work/flipped.dll"
printf '\x5a' | dd of="$work/flipped.dll" bs=1 seek=$(($(stat -c %s "$work/flipped.dll") / 3)) conv=notrunc 2>/dev/null
cmp -s "$work/flipped.dll" "$work/setup_module/skin_core.dll" && e2e_fail "the byte was not changed"
! verifies "$work/flipped.dll" || e2e_fail "skin_core.dll with a changed byte still verifies"
echo "one flipped byte: verification fails"

# The signed installer installs, silently, under Wine.
drive "timeout 120000" "start $(e2e_winpath "$work/signed.exe") NOSHOW /LOG=C:\\setup.log" "exit 0" ||
  fail "the signed installer did not install"
expect_file "$PROGRAM_FILES/ZEM/ZEM.exe"
! all_logs | grep -qF "package check" || fail "the signature upset the packages' check"
expect_verifies "$PROGRAM_FILES/ZEM/uninst.exe"
echo "the signed installer installs; the installed uninst.exe is signed"
e2e_cleanup
