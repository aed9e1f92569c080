#!/usr/bin/env bash
# The package manager's manifests: make-installer.sh --manifest writes the
# winget manifests of the demo installer it builds (and signs, with a
# throwaway certificate) for this build's target. They pass the published
# schemas (v1.6.0, tests/fixtures/winget), which reject broken copies of
# them; they name the SHA-256 of the installer as it ships, signature
# included, and the target's architecture. Then the installer runs as winget runs it, with
# the manifest's silent, log and folder switches on its command line (paths
# with blanks in the placeholders), and writes the uninstall entry the
# manifest announces; a folder it refuses ends with the code the manifest
# maps to invalidParameter. Options that would make an invalid manifest,
# and an incremental update's configuration, are refused.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

python=/usr/bin/python3
make=$ZEM_SOURCE_DIR/scripts/make-installer.sh
product=$ZEM_BUILD_DIR/app/product
work=$E2E_SCRATCH/work
mkdir -p "$work"
[ -f "$product/ZEM.exe" ] || fail "no default product in $product"

# Refused before anything is built: each option's value would break the
# manifest (or name a file outside its folder).
while IFS='|' read -r option value; do
  status=0
  bash "$make" "$product" "$work/refused.exe" --target "$E2E_TARGET" --manifest "$work/refused" \
    "$option" "$value" >/dev/null 2>"$work/refused.err" || status=$?
  [ "$status" = 2 ] || fail "$option '$value' ended with $status, not 2: $(cat "$work/refused.err")"
  [ ! -e "$work/refused" ] && [ ! -e "$work/refused.exe" ] || fail "$option '$value' wrote something"
done <<'CASES'
--manifest-id|Nubiset
--manifest-id|Halvern.Nu biset
--manifest-id|../../Halvern.Nubiset
--manifest-version|1.0/2
--manifest-url|ftp://downloads.example.com/ZEMSetup.exe
--manifest-license|MI
CASES

# An incremental update installs nothing silently into a clean machine and
# writes no uninstall entry: no manifest for it.
cat >"$work/update_conf.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<install_mode><mode>1</mode><add_file><file>ZEM.exe</file></add_file></install_mode>
XML
! bash "$make" "$product" "$work/update.exe" --target "$E2E_TARGET" --conf "$work/update_conf.xml" \
  --manifest "$work/update" >/dev/null 2>"$work/update.err" || fail "a manifest for an incremental update"
grep -q 'mode .1., not "0"' "$work/update.err" || fail "the refusal does not say why: $(cat "$work/update.err")"

# The demo installer, signed, with its manifests, every value from the
# defaults. The signature is added last, so the manifest's SHA-256 must be
# that of the signed file.
printf 'throwaway\n' >"$work/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
  -subj "/CN=ZEM throwaway signer" -addext "extendedKeyUsage=codeSigning" 2>/dev/null ||
  fail "openssl cannot make a certificate"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" \
  -passout "file:$work/password.txt" || fail "openssl cannot make the .pfx"
bash "$make" "$product" "$work/ZEMSetup.exe" --target "$E2E_TARGET" --manifest "$work/manifest" \
  --sign "$work/signer.pfx" --sign-password-file "$work/password.txt" >/dev/null ||
  fail "make-installer --sign --manifest failed"
"$python" "$ZEM_SOURCE_DIR/tests/e2e/installer/winget_manifest_check.py" \
  "$ZEM_SOURCE_DIR/tests/fixtures/winget/v1.6.0" "$work/manifest" "$work/ZEMSetup.exe" "$E2E_TARGET" \
  >"$work/values" || fail "the manifests do not pass their check"
mapfile -t values <"$work/values"
silent=${values[0]} log_switch=${values[1]} location_switch=${values[2]}
display_name=${values[3]} publisher=${values[4]} display_version=${values[5]} product_code=${values[6]}
response_of() { sed -n "8,\$s/^$1 //p" "$work/values"; }
echo "manifests valid: $display_name $display_version by $publisher, key $product_code"

# The command line winget makes: the installer, a blank, the switches with
# the placeholders replaced (here paths with blanks). start-line hands it
# over as it is.
setup=$(e2e_winpath "$work/ZEMSetup.exe")
log_path='C:\winget logs\install.log'
mkdir -p "$E2E_PREFIX/drive_c/winget logs"
winget_run() {  # EXPECTED_EXIT INSTALLPATH
  local line word
  line="$silent ${log_switch//"<LOGPATH>"/"$log_path"} ${location_switch//"<INSTALLPATH>"/"$2"}"
  word=${line//\"/\"\"}
  rm -f "$E2E_PREFIX/drive_c/winget logs/install.log"
  drive "timeout 120000" "start-line \"$setup\" \"$word\"" "exit $1" </dev/null ||
    fail "the installer with '$line' did not end with $1"
}

# A folder the installer refuses: the code the manifest gives winget.
winget_run 1639 'Apps'
[ "$(response_of 1639)" = invalidParameter ] || fail "1639 is '$(response_of 1639)' in the manifest"

winget_run 0 'C:\Apps With Blanks'
[ -s "$E2E_PREFIX/drive_c/winget logs/install.log" ] || fail "no log where the Log switch named it"
expect_product_in "$E2E_PREFIX/drive_c/Apps With Blanks/ZEM"
# The entry winget looks for: the key the ProductCode names, with the
# manifest's values.
key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
expect_value "$key" DisplayName "$display_name"
expect_value "$key" Publisher "$publisher"
expect_value "$key" DisplayVersion "$display_version"
expect_value "$key" InstallLocation 'C:\Apps With Blanks\ZEM'
