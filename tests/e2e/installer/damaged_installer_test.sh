#!/usr/bin/env bash
# An installer whose embedded product package is damaged, as a download cut
# or flipped on a mirror is: whatever the run, it ends with 1603, and
# nothing is left behind: no uninstall entry, no start-up value, no links,
# no product files, nothing of ours in the temporary folder.
#   - a byte flipped in the product catalog (it no longer parses), and one in
#     the data stream's framing (it no longer decodes), in a silent run;
#   - the damaged data in a handset run, a plug-in run, and a normal run,
#     where the failure notice shows and its OK ends the run.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"

# damaged_copy OUT PART: ZEMSetup.exe with one byte of the product package's
# catalog (PART xml) or data stream (PART dat) flipped.
damaged_copy() {
  python3 - "$ZEM_BUILD_DIR/app/ZEMSetup.exe" "$ZEM_BUILD_DIR/app/packages/product.$2" "$1" <<'PY' ||
import sys
exe, part, out = sys.argv[1], sys.argv[2], sys.argv[3]
image = bytearray(open(exe, "rb").read())
piece = open(part, "rb").read()
at = image.find(piece)
if at < 0 or image.find(piece, at + 1) >= 0:
    sys.exit("the package is not in the program exactly once")
# The '<' of the catalog's first element becomes '!' (the catalog no longer
# parses); the stream's first byte (its framing) is inverted.
offset = at + (piece.index(b"<", piece.index(b"?>")) if part.endswith(".xml") else 0)
image[offset] = ord("!") if part.endswith(".xml") else image[offset] ^ 0xFF
open(out, "wb").write(image)
PY
    e2e_fail "cannot make a damaged installer"
}

expect_nothing_left() {
  expect_no_key "$UNINSTALL_KEY"
  expect_no_value "$RUN_KEY" ZEM
  expect_no_file "$USER_FOLDER/Desktop/Nubiset.LNK"
  expect_no_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset"
  expect_no_file "$PROGRAM_FILES/ZEM/ZEM.exe"
  expect_no_file "$1/ZEM.exe"
  expect_temp_clean
  ! drive "wait-process ZEM.exe timeout=500" >/dev/null 2>&1 || fail "the client was started"
}

# run_case NAME PART FOLDER STEP...: a fresh prefix, the installer with its
# PART (xml, dat) damaged, the steps ("@SETUP@" is the installer), then the
# checks; FOLDER is the install folder inside the prefix's C: drive.
run_case() {
  local name=$1 part=$2 folder=$3 step steps=()
  shift 3
  e2e_prefix_new
  source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
  damaged_copy "$E2E_SCRATCH/damaged.exe" "$part"
  for step in "$@"; do steps+=("${step//@SETUP@/$(e2e_winpath "$E2E_SCRATCH/damaged.exe")}"); done
  drive "timeout 120000" "${steps[@]}" "exit 1603" || fail "$name: the run did not end with 1603"
  expect_nothing_left "$E2E_PREFIX/drive_c/$folder"
  echo "$name: 1603, nothing left"
  e2e_cleanup
}

run_case "silent, catalog" xml "Program Files/ZEM" "start @SETUP@ NOSHOW"
run_case "silent, data" dat "Program Files/ZEM" "start @SETUP@ NOSHOW"
run_case "handset, data" dat "My Phone/ZEM" "start @SETUP@ UsbPhone -p \"C:\\My Phone\\ZEM\""
run_case "plug-in, data" dat "Program Files/ZEM" "start @SETUP@ PlugsMan"
run_case "normal, data" dat "Program Files/ZEM" "start @SETUP@" \
  "window class=ZemSkinWindow control=5007" "tick 5010" "click 5007" \
  "window title=Nubiset提示 class=ZemSkinWindow control=5010 timeout=60000" "click 5010"
