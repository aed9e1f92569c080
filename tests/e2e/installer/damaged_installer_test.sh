#!/usr/bin/env bash
# An installer whose embedded packages are damaged, as a download cut short
# or a byte flipped on a mirror leaves them: whatever the run, it ends with
# 1603, and nothing is left behind: no uninstall entry, no start-up value,
# no links, no product files, nothing of ours in the temporary folder.
#   - the packages' own check at start (each package travels with the
#     SHA-256 of its catalog and data): a byte flipped in each package's
#     catalog and data in silent runs (a trace line names the damage), and
#     an installer cut short in the product's data (the loader refuses it); a flipped byte in the
#     product and in the setup module in a normal run, where a message box
#     says so (the skin's string, or the program's own copy of it when the
#     setup module itself is damaged) and its OK ends the run; and an intact
#     installer, which installs;
#   - damage the check cannot see (the stored hashes made to match it, as
#     for a package damaged before it was built in): a byte flipped in the
#     product catalog (it no longer parses), and one in the data stream's
#     framing (it no longer decodes), in a silent run; the damaged data in a
#     handset run, a plug-in run, and a normal run, where the failure notice
#     shows and its OK ends the run.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"

# damaged_copy OUT PACKAGE PART [rehash]: ZEMSetup.exe with its PACKAGE's
# (product, setup_module) PART damaged:
#   xml        the '<' of the catalog's first element becomes '!' (the
#              catalog no longer parses)
#   dat        the data stream's first byte (its framing) is inverted
#   xml-middle, dat-middle
#              the byte in the middle of the catalog or data is inverted
#   cut        the program ends half-way through the data
# With "rehash" the package's stored SHA-256 lines are made to match the
# damaged bytes.
damaged_copy() {
  python3 - "$ZEM_BUILD_DIR/app/ZEMSetup.exe" "$ZEM_BUILD_DIR/app/packages/$2" "$3" "${4:-}" "$1" <<'PY' ||
import hashlib, sys
exe, base, part, rehash, out = sys.argv[1:6]
image = bytearray(open(exe, "rb").read())
def find_once(piece):
    at = image.find(piece)
    if at < 0 or image.find(piece, at + 1) >= 0:
        sys.exit("%d bytes of the package are not in the program exactly once" % len(piece))
    return at
kind = "xml" if part.startswith("xml") else "dat"
piece = open(base + "." + kind, "rb").read()
hashes = open(base + ".sha256", "rb").read()
at = find_once(piece)
hashes_at = find_once(hashes)
if part == "cut":
    del image[at + len(piece) // 2:]
else:
    if part == "xml":
        offset = piece.index(b"<", piece.index(b"?>"))
        image[at + offset] = ord("!")
    else:
        offset = len(piece) // 2 if part.endswith("-middle") else 0
        image[at + offset] ^= 0xFF
    if rehash:
        line = 0 if kind == "xml" else 1
        digest = hashlib.sha256(bytes(image[at:at + len(piece)])).hexdigest().encode()
        start = hashes_at + line * 65
        image[start:start + 64] = digest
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

# The packages' own check, silent runs, one prefix: each damaged copy ends
# with 1603 before it unpacks anything, and says why in its trace; then the
# intact installer installs.
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
for damage in "setup_module xml-middle catalog" "setup_module dat-middle data" \
              "product xml-middle catalog" "product dat-middle data"; do
  read -r package part what <<<"$damage"
  damaged_copy "$E2E_SCRATCH/damaged.exe" "$package" "$part"
  remove_logs
  drive "timeout 120000" "start $(e2e_winpath "$E2E_SCRATCH/damaged.exe") NOSHOW /LOG=C:\\setup.log" \
    "exit 1603" || fail "$package $part: the run did not end with 1603"
  expect_nothing_left "$PROGRAM_FILES/ZEM"
  name=${package/setup_module/setup module}
  expect_log "package check: $name: the $what does not match its SHA-256"
  expect_log "the installer is damaged: ending with 1603"
  ! all_logs | grep -qF "unpacked into" || fail "$package $part: something was unpacked"
  echo "check, silent, $package $part: 1603, named in the trace, nothing unpacked or left"
done
# Cut short half-way through the product's data: the program's last
# section then runs past the end of the file, and the loader refuses it
# before any code of ours runs, as Windows does (ERROR_BAD_EXE_FORMAT); were
# it loaded, the check above would end it.
damaged_copy "$E2E_SCRATCH/cut.exe" product cut
remove_logs
if out=$(drive "timeout 120000" "start $(e2e_winpath "$E2E_SCRATCH/cut.exe") NOSHOW /LOG=C:\\setup.log" \
           "exit 1603" 2>&1); then
  expect_log "package check: product: the data does not match its SHA-256"
  echo "check, silent, cut short: loaded, 1603, named in the trace"
else
  grep -qF "(193)" <<<"$out" || { echo "$out" >&2; fail "the cut installer neither ended with 1603 nor was refused"; }
  echo "check, silent, cut short: refused by the loader (193)"
fi
expect_nothing_left "$PROGRAM_FILES/ZEM"

remove_logs
drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the intact installer did not end with 0"
expect_file "$PROGRAM_FILES/ZEM/ZEM.exe"
! all_logs | grep -qF "package check" || fail "the intact installer's check found damage"
echo "check, silent, intact: installed"

# Over that installation, a normal run of an installer whose product is
# damaged: the product is checked while the welcome page is up, and the
# earlier installation is not removed for it. Its removal prompt is
# confirmed; the message box follows, and the installation stays.
if client_running; then
  drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=20000" "close" \
    "wait-gone ZEM.exe" || fail "cannot close the client"
fi
damaged_copy "$E2E_SCRATCH/damaged.exe" product dat-middle
remove_logs
drive "timeout 120000" "start $(e2e_winpath "$E2E_SCRATCH/damaged.exe") /LOG=C:\\setup.log" \
  "window class=ZemSkinWindow control=5013 timeout=60000" "click 5013" \
  "window title=错误 class=#32770 timeout=60000" "text 65535 安装程序已损坏，请重新下载。" "click 1" \
  "exit 1603" || fail "over an installation: no removal prompt and message box, or not 1603"
expect_log "package check: product: the data does not match its SHA-256"
expect_file "$PROGRAM_FILES/ZEM/ZEM.exe"
expect_key "$UNINSTALL_KEY"
expect_no_file "$E2E_PREFIX/drive_c/setup-uninst.log"  # its uninstaller never ran
echo "check, normal, over an installation: the message box, 1603, the installation kept"
e2e_cleanup

# The check in a normal run: a message box names the damage; its OK ends
# the run. The setup module's damage shows at once, in the program's own
# copy of the string; the product's when the install is asked for (it is
# checked while the welcome page is up), in the skin's string.
for package in product setup_module; do
  e2e_prefix_new
  source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
  damaged_copy "$E2E_SCRATCH/damaged.exe" "$package" dat-middle
  steps=()
  # The product is checked while the welcome page is up: the message box
  # comes when the install is asked for.
  [ "$package" = setup_module ] ||
    steps=("window class=ZemSkinWindow control=5007 timeout=60000" "tick 5010" "click 5007")
  drive "timeout 120000" "start $(e2e_winpath "$E2E_SCRATCH/damaged.exe") /LOG=C:\\setup.log" "${steps[@]}" \
    "window title=错误 class=#32770 timeout=60000" "text 65535 安装程序已损坏，请重新下载。" \
    "click 1" "exit 1603" || fail "normal run, $package: no message box, or not 1603"
  expect_nothing_left "$PROGRAM_FILES/ZEM"
  expect_log "the installer is damaged: ending with 1603"
  echo "check, normal, $package: the message box, 1603, nothing left"
  e2e_cleanup
done

# run_case NAME PART FOLDER STEP...: a fresh prefix, the installer with its
# product's PART (xml, dat) damaged past the check, the steps ("@SETUP@" is
# the installer), then the checks; FOLDER is the install folder inside the
# prefix's C: drive.
run_case() {
  local name=$1 part=$2 folder=$3 step steps=()
  shift 3
  e2e_prefix_new
  source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
  damaged_copy "$E2E_SCRATCH/damaged.exe" product "$part" rehash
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
