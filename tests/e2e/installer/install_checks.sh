# Shared steps of the installer's end-to-end tests: source after
# e2e_prefix.sh and e2e_prefix_new. Checks look where a user or an
# administrator would: the program folder, "reg query", the links, the
# processes, the temporary folder, the exit code.

# Every program of a test writes its trace to a new file of its own
# ("/LOG="; an existing file is never written): the installer C:\setup.log,
# the earlier installation's uninstaller it runs C:\setup-uninst.log, an
# uninstaller the test starts C:\uninstall.log (UNINSTALL_LOG_SWITCH).
SETUP_EXE="$(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe") /LOG=C:\setup.log"
UNINSTALL_LOG_SWITCH='/LOG=C:\uninstall.log'
PROGRAM_FILES="$E2E_PREFIX/drive_c/Program Files"
UNINSTALL_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZEM'
RUN_KEY='HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
# The demo runtime package's product code, one of the keys probed for the runtime.
RUNTIME_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{071c9b48-7c32-4621-a0ac-3f809523288f}'
SETUP_LOG="$E2E_PREFIX/drive_c/setup.log"
# All logs of the test, one after the other; remove_logs before a program
# runs again makes room for its new logs.
all_logs() { cat "$E2E_PREFIX"/drive_c/*.log 2>/dev/null || true; }
remove_logs() { rm -f "$E2E_PREFIX"/drive_c/*.log; }

user_folder() {
  local dir
  for dir in "$E2E_PREFIX"/drive_c/users/*; do
    case "$(basename "$dir")" in Public) ;; *) echo "$dir"; return ;; esac
  done
}
USER_FOLDER=$(user_folder)
TEMP_FOLDER="$USER_FOLDER/Temp"
# Where an elevated run makes its work folder (Wine runs every program
# elevated): <Windows>\Temp.
SYSTEM_TEMP_FOLDER="$E2E_PREFIX/drive_c/windows/temp"

# drive STEP... : runs zemdrive with the steps written to a UTF-8 step file
# (titles and labels are Chinese).
drive() {
  local file
  file=$(mktemp "$E2E_SCRATCH/steps.XXXXXX")
  printf '%s\n' "$@" >"$file"
  e2e_drive "@$(e2e_winpath "$file")"
}

show_log() {
  local log
  for log in "$E2E_PREFIX"/drive_c/*.log; do
    [ -f "$log" ] || continue
    echo "== $(basename "$log")" >&2
    sed 's/^[^]]*] //' "$log" | tail -n 60 >&2 || true
  done
}
fail() { show_log; e2e_fail "$*"; }

expect_file() { [ -e "$1" ] || fail "missing: $1"; }
expect_no_file() { [ ! -e "$1" ] || fail "should not exist: $1"; }

# expect_value KEY NAME EXPECTED: the string value as reg query shows it.
expect_value() {
  local got
  got=$(e2e_reg_query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_SZ *//p") || true
  [ "$got" = "$3" ] || fail "$1 \"$2\" is '$got', expected '$3'"
}
# expect_dword KEY NAME EXPECTED: a REG_DWORD value, EXPECTED in decimal.
expect_dword() {
  local got
  got=$(e2e_reg_query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_DWORD *//p") || true
  [ -n "$got" ] && [ "$((got))" = "$3" ] || fail "$1 \"$2\" is '$got', expected the DWORD $3"
}
expect_key() { e2e_reg_query "$1" >/dev/null 2>&1 || fail "registry key missing: $1"; }
expect_no_key() { ! e2e_reg_query "$1" >/dev/null 2>&1 || fail "registry key should not exist: $1"; }
expect_no_value() {
  ! e2e_reg_query "$1" /v "$2" >/dev/null 2>&1 || fail "registry value should not exist: $1 \"$2\""
}

expect_log() { all_logs | grep -qF -- "$1" || fail "the trace has no '$1'"; }

# The product as the demo installer carries it, installed in FOLDER (a
# Linux path inside the prefix).
expect_product_in() {
  local folder=$1 name
  for name in ZEM.exe ZEM-Guard.exe Rovik.exe uninst.exe GlyphMotion.dll TalvoxPAx/TalvoxPAx.dll \
              vc_red.msi source/icons/Corvane.ico; do
    expect_file "$folder/$name"
  done
}

# The URL protocol where the shell looks for it: HKCR\ZEM in the 64-bit
# view. Classes keys other than the COM ones (CLSID and the like) are shared
# by both views, so the 32-bit installer's protocol lands there too (Wine
# keeps it in the shared key as well, but its "reg query /reg:32" looks
# for it under Wow6432Node only).
expect_protocol_key() {
  e2e_reg_query_view 64 'HKCR\ZEM\shell\open\command' >/dev/null 2>&1 ||
    fail "the URL protocol is not where the shell looks for it (HKCR\ZEM, 64-bit view)"
}

# What a registered install leaves: the uninstall entry naming the
# uninstaller in WIN_FOLDER, the URL protocol, the links.
expect_registered_install() {
  local win_folder=$1
  expect_value "$UNINSTALL_KEY" UninstallString "\"$win_folder\\uninst.exe\""
  expect_value "$UNINSTALL_KEY" DisplayName "Nubiset"
  expect_protocol_key
  expect_file "$USER_FOLDER/Desktop/Nubiset.LNK"
  expect_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset/Nubiset.LNK"
  expect_key "$RUNTIME_KEY"
}

# Where Windows puts the records for a program of the build's bitness: the
# uninstall entry in that program's view of HKLM\Software only (a 32-bit
# installer's under Wow6432Node, where Programs and Features and the 32-bit
# uninstaller find it), the start-up value in the per-user key both views
# share, the URL protocol in the shared classes (expect_protocol_key), and
# the COM registration (done by the regsvr32 of the DLLs' bitness) in the
# installer's view.
expect_records_in_own_view() {
  local other=64
  [ "$ZEM_TARGET_BITS" = 64 ] && other=32
  e2e_reg_query_view "$ZEM_TARGET_BITS" "$UNINSTALL_KEY" /v DisplayName >/dev/null 2>&1 ||
    fail "the uninstall entry is not in the $ZEM_TARGET_BITS-bit view"
  ! e2e_reg_query_view "$other" "$UNINSTALL_KEY" >/dev/null 2>&1 ||
    fail "the uninstall entry is in the $other-bit view too"
  local bits
  for bits in 32 64; do
    e2e_reg_query_view "$bits" "$RUN_KEY" /v ZEM >/dev/null 2>&1 ||
      fail "the start-up value is missing in the $bits-bit view"
  done
  expect_protocol_key
  e2e_reg_query_view "$ZEM_TARGET_BITS" \
    'HKCU\Software\Classes\CLSID\{A3F08E21-6C5D-4B97-8E2A-71D4C9B05E62}' >/dev/null 2>&1 ||
    fail "the COM registration is not in the $ZEM_TARGET_BITS-bit view"
}

# The work folders of our programs ("zemsetup-" and 16 hex digits) in a
# folder, one a line.
work_folders_in() {
  find "$1" -mindepth 1 -maxdepth 1 -regextype posix-extended \
    -regex '.*/zemsetup-[0-9a-f]{16}' -printf '%f\n' 2>/dev/null || true
}

# The work folders left in the user's and the system's temporary folders.
work_folders_left() {
  work_folders_in "$TEMP_FOLDER"
  work_folders_in "$SYSTEM_TEMP_FOLDER"
}

# Nothing of the installer's own left in the temporary folders: no work
# folder, and nothing under the names earlier versions used.
expect_temp_clean() {
  local left
  left=$(work_folders_left)
  [ -z "$left" ] || fail "work folders left in the temporary folders: $left"
  expect_no_file "$TEMP_FOLDER/setupmodule"
  expect_no_file "$TEMP_FOLDER/temp.bin"
}

# An update's register and unregister lists start regsvr32 without
# waiting for it, so the run may end first: a check of COM records waits
# until no regsvr32 runs.
wait_for_regsvr32() { drive "wait-gone regsvr32.exe timeout=30000" >/dev/null 2>&1 || true; }
client_running() { drive "wait-process ZEM.exe timeout=10000" >/dev/null 2>&1; }
expect_client_running() { client_running || fail "ZEM.exe is not running"; }
expect_client_not_running() {
  drive "wait-gone ZEM.exe timeout=3000" >/dev/null 2>&1 || fail "ZEM.exe is running"
}

# flip_middle_byte PROGRAM PIECE OUT: PROGRAM with the middle byte of the
# package file PIECE (which it holds exactly once) inverted, written to OUT
# (which may be PROGRAM): damage as a download cut short or a mirror leaves
# it, which the package's own SHA-256 check finds.
flip_middle_byte() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
exe, data, out = sys.argv[1:4]
image = bytearray(open(exe, "rb").read())
piece = open(data, "rb").read()
at = image.find(piece)
if at < 0 or image.find(piece, at + 1) >= 0:
    sys.exit("%s is not in %s exactly once" % (data, exe))
image[at + len(piece) // 2] ^= 0xFF
open(out, "wb").write(bytes(image))
PY
}
