#!/usr/bin/env bash
# A bcrypt.dll planted beside a downloaded ZEMSetup.exe (a Downloads folder
# anyone can write) never loads: the installer takes bcrypt.dll and
# comctl32.dll from the system folder at run time. Wine looks in the
# program's folder first only for a library told to prefer its native
# build (WINEDLLOVERRIDES=bcrypt=n,b), as Windows does for every library
# that is no KnownDLL.
#   control: a program that imports bcrypt.dll statically, beside the same
#            plant, loads it (the marker is written): the plant would work.
#   the installer: a silent install ends with 0 and no marker;
#   no SHA-256 provider at all (bcrypt.dll disabled): 1603, nothing changes.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
export WINEDLLOVERRIDES="bcrypt=n,b;mscoree,mshtml=;winemenubuilder.exe=d"

downloads="$USER_FOLDER/Downloads"
marker="$downloads/planted-bcrypt-loaded.txt"
mkdir -p "$downloads"
cp "$ZEM_BUILD_DIR/tests/e2e/installer/planted/bcrypt.dll" "$downloads/"

cp "$ZEM_BUILD_DIR/tests/e2e/installer/bcrypt_importer.exe" "$downloads/"
e2e_run "$(e2e_winpath "$downloads/bcrypt_importer.exe")" >/dev/null 2>&1 || true
[ -e "$marker" ] || fail "control: a program importing bcrypt.dll did not load the plant beside it"
rm -f "$marker" "$downloads/bcrypt_importer.exe"

cp "$ZEM_BUILD_DIR/app/ZEMSetup.exe" "$downloads/"
drive "timeout 120000" "start $(e2e_winpath "$downloads/ZEMSetup.exe") /LOG=C:\\setup.log NOSHOW" "exit 0" ||
  fail "the silent install beside the plant did not end with 0"
expect_no_file "$marker"
expect_product_in "$PROGRAM_FILES/ZEM"

# Without a SHA-256 provider (bcrypt.dll disabled) the packages cannot be
# checked: the run ends with 1603 before anything is unpacked, and the
# installation stays as it was.
remove_logs
rm -f "$downloads/bcrypt.dll"
before=$(cd "$PROGRAM_FILES/ZEM" && find . -type f -exec sha256sum {} + | sort)
WINEDLLOVERRIDES="bcrypt=;mscoree,mshtml=;winemenubuilder.exe=d" \
  drive "timeout 120000" "start $(e2e_winpath "$downloads/ZEMSetup.exe") /LOG=C:\\setup.log NOSHOW" "exit 1603" ||
  fail "a run that cannot check its packages did not end with 1603"
expect_log 'no SHA-256 provider'
expect_log 'the installer cannot be checked: ending with 1603'
after=$(cd "$PROGRAM_FILES/ZEM" && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || fail "the installation changed"
