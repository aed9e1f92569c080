#!/usr/bin/env bash
# "/REPORT=FILE": the JSON report a deployment tool reads, written whole at
# each phase. After a silent install it names the run's kind, folder,
# steps, the files written (the folder's own count and bytes), the records,
# DLLs and links, exit code 0; after a refused /DIR it ends with 1639 and
# its meaning; after a silent uninstall it counts the files that left the
# folder; after a power cut during an install it still parses, shows the
# last phase reached and no exit code. The report's path has blanks and
# the whole argument is quoted, as a deployment tool passes it. With its
# folder swapped for a link to another folder, neither the report nor the
# log is written through it: the files there stay as they were, the run
# ends as it would, and the log goes to the temporary folder, saying why.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

mkdir -p "$E2E_PREFIX/drive_c/deploy logs"
report_win() { echo "C:\\deploy logs\\$1"; }
report_file() { echo "$E2E_PREFIX/drive_c/deploy logs/$1"; }

# check_report FILE PYTHON...: each PYTHON line is an assertion over the
# parsed report |r| (|steps|: each step's last result by its name).
check_report() {
  local file=$1
  shift
  [ -f "$file" ] || fail "no report at $file"
  python3 - "$file" "$@" <<'PY' || { cat "$file" >&2; fail "the report $file is not as expected"; }
import json, sys
path, checks = sys.argv[1], sys.argv[2:]
with open(path, encoding="utf-8") as f:
    r = json.load(f)
steps = {s["step"]: s["result"] for s in r["steps"]}
for check in checks:
    if not eval(check):
        sys.exit("failed: " + check)
PY
}

# A clean silent install.
drive "timeout 120000" "start $SETUP_EXE NOSHOW \"/REPORT=$(report_win install.json)\"" "exit 0" ||
  fail "the silent install did not end with 0"
expect_product_in "$PROGRAM_FILES/ZEM"
check_report "$(report_file install.json)" \
  'r["format"] == 1 and r["program"] == "installer"' \
  'r["ended"] is True and r["phase"] == "end" and r["exit_code"] == 0 and r["exit_meaning"] == "done"' \
  'r["kind"] == "silent" and r["folder"] == "C:\\Program Files\\ZEM"' \
  'all(steps.get(s) == "done" for s in ("detect", "prepare the folder", "extract the product", "records, DLLs and links", "create links", "start-up entry"))' \
  'r["files"]["not_written"] == 0 and r["files"]["removed"] == 0' \
  'r["files"]["written"] > 0 and r["files"]["written_bytes"] > 0' \
  'len(r["records"]) == 2 and all(x["ok"] and x["action"] == "written" for x in r["records"])' \
  'len(r["dlls"]) == 2 and all(x["ok"] and x["action"] == "registered" and x["name"].lower().endswith(".dll") for x in r["dlls"])' \
  'any(x["ok"] for x in r["links"]) and all(x["action"] == "created" for x in r["links"])' \
  'r["elapsed_ms"] > 0'
# The files written are the product's files in the folder, byte for byte
# counted (less build.ini, which the finish deletes, and the marker the run
# adds).
written=$(python3 -c 'import json,sys; f=json.load(open(sys.argv[1]))["files"]; print(f["written"], f["written_bytes"])' \
  "$(report_file install.json)")
product=$ZEM_BUILD_DIR/app/product
expected=$(cd "$product" && find . -type f -printf '%s\n' | awk '{n++; s+=$1} END {print n, s}')
[ "$written" = "$expected" ] || fail "the report says $written files and bytes written, the product has $expected"
expect_no_file "$(report_file install.json).new"
if client_running; then
  drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=20000" "close" \
    "wait-gone ZEM.exe" || fail "cannot close the client"
fi

# A refused /DIR: 1639, said in the report, which was written although the
# run ended before any page.
remove_logs
drive "timeout 60000" "start $SETUP_EXE NOSHOW /DIR=Apps \"/REPORT=$(report_win refused.json)\"" "exit 1639" ||
  fail "a relative /DIR did not end with 1639"
check_report "$(report_file refused.json)" \
  'r["ended"] is True and r["exit_code"] == 1639 and r["exit_meaning"] == "the command line cannot be used"' \
  'r["steps"] == [] and r["files"]["written"] == 0'
# A report that cannot be written never ends the run.
remove_logs
drive "timeout 60000" "start $SETUP_EXE NOSHOW /DIR=Apps \"/REPORT=C:\\no such folder\\r.json\"" "exit 1639" ||
  fail "an unwritable report changed the run's end"
expect_log 'the report cannot be written; the run goes on without it'

# A silent uninstall: what left the folder.
before=$(cd "$PROGRAM_FILES/ZEM" && find . -type f -printf '%s\n' | awk '{n++; s+=$1} END {print n, s}')
remove_logs
drive "timeout 60000" "start \"$UNINST\" NOSHOW $UNINSTALL_LOG_SWITCH \"/REPORT=$(report_win uninstall.json)\"" "exit 0" \
  "wait-gone Au_.exe timeout=90000" || fail "the silent uninstall did not end with 0"
expect_product_removed
check_report "$(report_file uninstall.json)" \
  'r["program"] == "uninstaller" and r["ended"] is True and r["exit_code"] == 0' \
  'r["kind"] == "silent" and r["folder"].lower().rstrip("\\") == "c:\\program files\\zem"' \
  'steps.get("uninstall worker") == "done"' \
  'len(r["records"]) >= 1 and all(x["action"] == "removed" for x in r["records"])' \
  'len(r["links"]) >= 1 and all(x["action"] == "removed" for x in r["links"])'
# Every file but uninst.exe (it goes once the original has ended).
removed=$(python3 -c 'import json,sys; f=json.load(open(sys.argv[1]))["files"]; print(f["removed"], f["removed_bytes"])' \
  "$(report_file uninstall.json)")
read -r before_files before_bytes <<<"$before"
uninst_size=$(stat -c %s "$product/uninst.exe")
[ "$removed" = "$((before_files - 1)) $((before_bytes - uninst_size))" ] ||
  fail "the report says $removed files and bytes removed; the folder held $before, uninst.exe $uninst_size bytes"

# A power cut during an install: the report still parses and names the
# phase reached; it has no exit code.
e2e_run_once "$(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe")" NOSHOW "/REPORT=$(report_win killed.json)" \
  >/dev/null 2>&1 &
pid=$!
killed=$(report_file killed.json)
in_install_phase() { grep -qE '"phase": "(install|after extraction)"' "$killed" 2>/dev/null; }
e2e_wait_until 60 in_install_phase || fail "the install never reached its install phase"
WINEPREFIX=$E2E_PREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX=$E2E_PREFIX timeout 20 /usr/lib/wine/wineserver -w 2>/dev/null || true
wait "$pid" 2>/dev/null || true
check_report "$killed" \
  'r["ended"] is False and "exit_code" not in r and "exit_meaning" not in r' \
  'r["phase"] in ("install", "after extraction", "finish")' \
  'steps.get("detect") == "done" and r["kind"] == "silent"'
# The report's folder swapped for a link (a user may change a folder made
# under C:\ with the default inheritance) to a folder holding a report and
# a scratch of the same names: neither is deleted nor replaced, nor is a log
# made there; the refused /DIR still ends the run with 1639, and the log,
# in the temporary folder, says why the report and the log were not
# written.
e2e_server_up
victim=$E2E_PREFIX/drive_c/victim
mkdir -p "$victim"
printf ORIG >"$victim/zem.json"
printf KEEP >"$victim/zem.json.new"
rm -rf "$E2E_PREFIX/drive_c/deploy logs"
ln -s "$victim" "$E2E_PREFIX/drive_c/deploy logs"
rm -f "$TEMP_FOLDER"/ZEMSetup-*.log
drive "timeout 60000" "start $(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe") NOSHOW /DIR=Apps \"/LOG=$(report_win setup.log)\" \"/REPORT=$(report_win zem.json)\"" \
  "exit 1639" || fail "a report and a log behind a link changed the run's end"
[ "$(cat "$victim/zem.json")" = ORIG ] || fail "the report was written through the link: $(cat "$victim/zem.json")"
[ "$(cat "$victim/zem.json.new" 2>/dev/null)" = KEEP ] || fail "the scratch behind the link was deleted or written"
[ ! -e "$victim/setup.log" ] || fail "the log was written through the link"
temp_log=$(ls "$TEMP_FOLDER"/ZEMSetup-*.log 2>/dev/null | head -n 1)
[ -n "$temp_log" ] || fail "no log in the temporary folder after a /LOG behind a link"
grep -qF 'C:\deploy logs\setup.log: a link stands on the path: no log written there' "$temp_log" ||
  { cat "$temp_log" >&2; fail "the log does not say why it is not at C:\deploy logs\setup.log"; }
grep -qF 'C:\deploy logs\zem.json: a link stands on the path: not written' "$temp_log" ||
  { cat "$temp_log" >&2; fail "the log does not say why the report was not written"; }
echo "report test passed"
