#!/usr/bin/env bash
# "/PLAN=FILE", the dry run: for each kind of run (the attended one as its
# one-click button runs it), the plan is written and nothing on the machine changes
# (the install folders, the product's records and links, the temporary
# folder are as before); then the same command runs for real and leaves
# what the plan said: its folder, its files with their sizes and nothing
# else, its COM DLLs registered, its records, links and Run value. A
# command line the run would refuse gives the refusal's code in the plan
# and as the exit code.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/installer/update_products.sh"

DRIVE_C=$E2E_PREFIX/drive_c
mkdir -p "$DRIVE_C/plans"

# What a dry run must not change.
snapshot() {
  (cd "$DRIVE_C" && find "Program Files/ZEM" "Program Files/Nubiset" "Apps" "phone" -printf '%p %s %T@ %i\n' \
    2>/dev/null | sort) || true
  local key
  for key in "$UNINSTALL_KEY" "$RUN_KEY" "$GLYPH_KEY" "$TALVOX_KEY"; do e2e_reg_query "$key" /s || true; done
  e2e_reg_query_view 64 'HKCR\ZEM' /s || true
  find "$USER_FOLDER/Desktop" "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu" -printf '%p %s\n' \
    2>/dev/null | sort
  work_folders_left
}

# dry_run NAME EXPECTED_EXIT COMMAND...: the dry run of the installer
# command (with /PLAN=C:\plans\NAME.json added), which must end with
# EXPECTED_EXIT and change nothing.
dry_run() {
  local name=$1 code=$2
  shift 2
  snapshot >"$E2E_SCRATCH/before"
  remove_logs
  drive "timeout 120000" "start $* /PLAN=C:\\plans\\$name.json" "exit $code" ||
    fail "the dry run $name did not end with $code"
  snapshot >"$E2E_SCRATCH/after"
  diff "$E2E_SCRATCH/before" "$E2E_SCRATCH/after" >&2 || fail "the dry run $name changed the machine"
}

# plan_field NAME EXPRESSION: a field of plan NAME (Python over |p|).
plan_field() {
  python3 -c 'import json, sys; p = json.load(open(sys.argv[1], encoding="utf-8")); print(eval(sys.argv[2]))' \
    "$DRIVE_C/plans/$1.json" "$2"
}

expect_plan() {  # NAME EXPRESSION: true of the plan
  [ "$(plan_field "$1" "$2")" = True ] || { cat "$DRIVE_C/plans/$1.json" >&2; fail "plan $1: not $2"; }
}

# The real run left what plan NAME said.
expect_as_planned() {
  local name=$1 plan=$DRIVE_C/plans/$1.json kind what rest data
  python3 "$ZEM_SOURCE_DIR/tests/e2e/installer/plan_check.py" "$plan" "$DRIVE_C" files ||
    fail "the files of the run are not the plan $name's"
  wait_for_regsvr32
  while IFS=$'\t' read -r kind what data; do
    case "$kind" in
      dll)
        expect_file "$(python3 -c 'import sys; print(sys.argv[1] + "/" + sys.argv[2][3:].replace("\\", "/"))' \
          "$DRIVE_C" "$what")"
        case "$what" in
          *GlyphMotion.dll) expect_key "$GLYPH_KEY" ;;
          *TalvoxPAx.dll) expect_key "$TALVOX_KEY" ;;
        esac ;;
      record)
        case "$what" in
          HKCR\\*) e2e_reg_query_view 64 "$what" >/dev/null 2>&1 || fail "plan $name: record $what missing" ;;
          *) expect_key "$what" ;;
        esac ;;
      link)
        case "$what" in
          desktop) expect_file "$USER_FOLDER/Desktop/Nubiset.LNK" ;;
          program\ group*)
            expect_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset/Nubiset.LNK" ;;
        esac ;;
      run) expect_value "$what" ZEM "$data" ;;
    esac
  done < <(python3 "$ZEM_SOURCE_DIR/tests/e2e/installer/plan_check.py" "$plan" "$DRIVE_C" show)
  # A handset run writes no records and makes no links.
  if [ "$(plan_field "$name" 'p["kind"]')" = handset ]; then
    expect_no_key "$UNINSTALL_KEY"
    expect_no_file "$USER_FOLDER/Desktop/Nubiset.LNK"
  fi
}

real_run() {  # EXPECTED_EXIT COMMAND...
  local code=$1
  shift
  remove_logs
  drive "timeout 180000" "start $*" "exit $code" || fail "the run '$*' did not end with $code"
}

# The client a real run started, closed as its user would (a loaded
# machine may take a while to show its window).
close_client() {
  if client_running; then
    drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=60000" "close" \
      "wait-gone ZEM.exe" || fail "cannot close the client"
  fi
}

# Refused command lines: the code in the plan and as the exit code.
dry_run bad-dir 1639 "$SETUP_EXE" NOSHOW /DIR=Apps
expect_plan bad-dir 'p["planned"] is False and p["exit_code"] == 1639 and "steps" not in p'

# A fresh silent install into the default folder.
dry_run fresh 0 "$SETUP_EXE" NOSHOW
expect_plan fresh 'p["planned"] and p["exit_code"] == 0 and p["kind"] == "silent"'
expect_plan fresh 'p["folder"] == "C:\\Program Files\\ZEM" and p["folder_reason"] == "default" and p["earlier"] is None'
expect_plan fresh 'p["client_running"] is False and p["space"]["needed_bytes"] == sum(f["bytes"] for f in p["files"])'
expect_plan fresh 'p["space"]["free_bytes"] > 0 and len(p["dlls"]) == 2 and len(p["records"]) == 2'
expect_plan fresh '[s["step"] for s in p["steps"]][-3:] == ["extract the product", "install the VC runtime", "records, DLLs and links"]'
real_run 0 "$SETUP_EXE" NOSHOW
expect_as_planned fresh

# The same again: an update in place of our installation, with the client
# running.
dry_run overwrite 0 "$SETUP_EXE" NOSHOW
expect_plan overwrite 'p["earlier"]["ours"] and p["earlier"]["handling"] == "updated in place"'
expect_plan overwrite 'p["client_running"] and p["folder_reason"] == "earlier installation"'
expect_plan overwrite '"begin the update in place" in [s["step"] for s in p["steps"]]'
real_run 0 "$SETUP_EXE" NOSHOW
expect_as_planned overwrite
close_client

# A folder for /DIR that a user made: empty, a real run would take it
# over (and install); holding a file, it is refused. The dry run takes
# over nothing: the folder is the same one afterwards.
mkdir -p "$DRIVE_C/Apps/ZEM"
dry_run user-folder 0 "$SETUP_EXE" NOSHOW "\"/DIR=C:\\Apps\""
expect_plan user-folder 'p["exit_code"] == 0 and p["folder"] == "C:\\Apps\\ZEM"'
printf 'planted' >"$DRIVE_C/Apps/ZEM/version.dll"
dry_run user-folder-planted 1639 "$SETUP_EXE" NOSHOW "\"/DIR=C:\\Apps\""
expect_plan user-folder-planted 'p["planned"] is False and p["exit_code"] == 1639'
rm -rf "$DRIVE_C/Apps"

# Into another folder with /DIR: the earlier installation is removed
# first; the dry run makes no folder for /DIR (and removes none).
dry_run elsewhere 0 "$SETUP_EXE" NOSHOW "\"/DIR=C:\\Program Files\\Nubiset\""
expect_plan elsewhere 'p["folder"] == "C:\\Program Files\\Nubiset\\ZEM" and p["folder_reason"] == "/DIR"'
expect_plan elsewhere 'p["earlier"]["handling"] in ("removed by its uninstaller", "removed by the installer'"'"'s worker")'
expect_no_file "$DRIVE_C/Program Files/Nubiset"
real_run 0 "$SETUP_EXE" NOSHOW "\"/DIR=C:\\Program Files\\Nubiset\""
expect_as_planned elsewhere
expect_no_file "$PROGRAM_FILES/ZEM/ZEM.exe"
close_client

# An incremental update of that installation.
make_update_products
dry_run update 0 "$UPDATE_INC_EXE"
expect_plan update 'p["kind"] == "incremental" and p["folder"] == "C:\\Program Files\\Nubiset\\ZEM"'
real_run 0 "$UPDATE_INC_EXE"
expect_as_planned update
close_client

# A plug-in run (a notice, then silent) and a handset run, each in a fresh
# machine's state: the product removed first.
quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
drive "timeout 60000" "start $quiet" "exit 0" "wait-gone Au_.exe timeout=90000" || fail "cannot remove the product"
dry_run plug-in 0 "$SETUP_EXE" PlugsMan
expect_plan plug-in 'p["kind"] == "plug-in" and p["folder_reason"] == "default"'
real_run 0 "$SETUP_EXE" PlugsMan
expect_as_planned plug-in
close_client
quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
drive "timeout 60000" "start $quiet" "exit 0" "wait-gone Au_.exe timeout=90000" || fail "cannot remove the product"

dry_run handset 0 "$SETUP_EXE" UsbPhone -p "\"C:\\phone\\ZEM\""
expect_plan handset 'p["kind"] == "handset" and p["folder"] == "C:\\phone\\ZEM" and p["folder_reason"] == "handset folder"'
expect_plan handset 'p["records"] == [] and p["links"] == [] and p["dlls"] == [] and p["run_value"] is None'
real_run 0 "$SETUP_EXE" UsbPhone -p "\"C:\\phone\\ZEM\""
expect_as_planned handset

# An attended run, planned as its one-click button runs it, then run as a
# user does: the agreement ticked, one-click, start-at-boot ticked and the
# finish view closed (the finish actions the plan lists; the handset run's
# client closed first).
close_client
dry_run attended 0 "$SETUP_EXE"
expect_plan attended 'p["kind"] == "attended" and p["folder_reason"] == "default" and p["earlier"] is None'
remove_logs
drive "timeout 120000" "start $SETUP_EXE" "window class=ZemSkinWindow control=5007" "tick 5010" "click 5007" \
  "window class=ZemSkinWindow control=15019 timeout=90000" "tick 15018" "close" "exit 0" ||
  fail "the attended one-click install did not go as a user would see it"
expect_as_planned attended
close_client
echo "plan test passed"
