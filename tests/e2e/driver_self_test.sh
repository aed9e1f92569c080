#!/usr/bin/env bash
# zemdrive.exe drives its test dialog (driver/test_window) through every
# step kind, and reports failed steps and bad scripts as it documents.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

testwin=$(e2e_winpath "$(dirname "$E2E_DRIVER")/zemdrive_testwin.exe")
title='title="zemdrive test window"'

# Buttons (a real click, a posted one, BM_CLICK), check box, edit box, waits,
# Enter: Next ends it with 10 + presses.
e2e_drive "timeout 10000" "start dir=C:\\windows $testwin" "window $title class=#32770" controls \
  "text 1006 C:\\windows" \
  "click 1001" "text 1004 \"pressed 1\"" "post-click 1001" "text 1004 \"pressed 2\"" \
  "press 1001" "text 1004 \"pressed 3\"" \
  "wait-control 1005 visible" "wait-control 1 disabled" "wait-control 4242 absent" \
  "checked 1002 no" "tick 1002" "text 1004 \"agree on\"" "checked 1002 yes" "wait-control 1 enabled" \
  "untick 1002" "checked 1002 no" "wait-control 1 disabled" "tick 1002" \
  "set-text 1003 \"a b\"" "text 1004 \"name a b\"" "text 1003 \"a b\"" \
  "window title=\"zemdrive hidden window\" visible=no process=zemdrive_testwin.exe" \
  "window $title process=any" windows "wait-process zemdrive_testwin.exe" \
  "key Enter" "exit 13" "wait-gone zemdrive_testwin.exe"

# start-line hands its tail to the program as it is: the quotes inside the
# word reach the command line, and the program's own reading takes them
# out ("start" would quote the word whole, so the title would keep them).
e2e_drive "start-line $testwin \"/T=\"\"a b\"\"\"" "window title=\"/T=a b\"" "key Escape" "exit 3"

# Escape (typed, then posted to the focused control) and the title-bar
# close, from a script file.
cat >"$E2E_SCRATCH/keys.txt" <<SCRIPT
# a comment, then a blank line

start $testwin "second window"
window title="second window"
key Escape
exit 3
start $testwin "second window"
window title="second window"
post-key Escape
exit 3
start $testwin "third window"
window title-has=third
close
exit 4
SCRIPT
e2e_drive "@$(e2e_winpath "$E2E_SCRATCH/keys.txt")"

# Timing: elapsed reports the time since the last start, after a faster
# polling interval; the second report is the later one.
e2e_drive "poll 5" "start $testwin \"timed window\"" "window title=\"timed window\"" "elapsed shown" \
  "key Escape" "exit 3" elapsed >"$E2E_SCRATCH/timed"
shown=$(sed -n 's/^elapsed shown \([0-9]*\.[0-9]\) ms\r\?$/\1/p' "$E2E_SCRATCH/timed")
ended=$(sed -n 's/^elapsed - \([0-9]*\.[0-9]\) ms\r\?$/\1/p' "$E2E_SCRATCH/timed")
[ -n "$shown" ] && [ -n "$ended" ] || { cat "$E2E_SCRATCH/timed"; e2e_fail "elapsed printed no times"; }
awk -v a="$shown" -v b="$ended" 'BEGIN { exit !(a > 0 && a <= b) }' ||
  e2e_fail "elapsed went backwards: shown $shown ms, ended $ended ms"

# A window that stays, and a file's contents: window-stays watches the
# window for its whole time; file-has finds a line of a trace file.
printf 'first line\nCinstallDlg: pause\n' >"$E2E_SCRATCH/trace.log"
trace=$(e2e_winpath "$E2E_SCRATCH/trace.log")
e2e_drive "start $testwin" "window $title" "window-stays 300" \
  "file-has $trace \"CinstallDlg: pause\" timeout=0" "key Escape" "exit 3"

# Failures: STATUS, a part of the stderr line, then the steps. Each starts a
# dialog of its own (left running when the step fails; cleanup ends it).
expect() {
  local status=$1 message=$2 got=0
  shift 2
  e2e_drive "$@" >"$E2E_SCRATCH/out" 2>"$E2E_SCRATCH/err" || got=$?
  if [ "$got" != "$status" ] || ! grep -qF -- "$message" "$E2E_SCRATCH/err"; then
    cat "$E2E_SCRATCH/out" "$E2E_SCRATCH/err" >&2
    e2e_fail "steps [$*]: wanted status $status and '$message', got status $got"
  fi
}
f_window="window $title"
expect 1 'step 2 (window title=nowhere timeout=300) failed: no visible window title "nowhere"' \
  "start $testwin" "window title=nowhere timeout=300"
expect 1 'no visible window title "zemdrive hidden window"' \
  "start $testwin" "window title=\"zemdrive hidden window\" timeout=300"
expect 1 'step 3 (click 1) failed: the control is disabled' "start $testwin" "$f_window" "click 1"
expect 1 'no control 4242 in the current window' "start $testwin" "$f_window" "press 4242"
expect 1 'the text is "idle", without "busy"' "start $testwin" "$f_window" "text 1004 busy timeout=200"
expect 1 'the box is unticked' "start $testwin" "$f_window" "checked 1002 yes timeout=200"
expect 1 'control 1 is not enabled after 200 ms' "start $testwin" "$f_window" "wait-control 1 enabled timeout=200"
expect 1 'still running after 200 ms' "start $testwin" "$f_window" "exit 0 timeout=200"
expect 1 'ended with exit code 3, not 5' "start $testwin" "$f_window" "post-key Esc 1003" "exit 5"
expect 1 'the started program ended with exit code 4' "start $testwin" "$f_window" close "window title=never"
expect 1 'zemdrive_testwin.exe is still running' "start $testwin" "wait-gone zemdrive_testwin.exe timeout=200"
expect 1 'no process nothing.exe within 100 ms' "wait-process nothing.exe timeout=100"
expect 1 'went after' "start $testwin" "$f_window" close "window-stays 5000"
expect 1 "has no \"resume\" within 200 ms" "file-has $trace resume timeout=200"
expect 1 'cannot read C:\nowhere.log within 100 ms' 'file-has C:\nowhere.log x timeout=100'
expect 1 'no current window' "start $testwin" "click 1001"
expect 1 'cannot start Z:\nowhere.exe' 'start Z:\nowhere.exe'
expect 1 'no program was started' "elapsed"
expect 1 'poll needs milliseconds from 1 to 1000' "poll 0"
# Bad scripts run nothing.
expect 2 'step 2 (bogus): unknown step "bogus"' "start $testwin" bogus
expect 2 'usage: click ID' "click"
expect 2 'usage: elapsed [LABEL]' "elapsed a b"
expect 2 'usage: key NAME' "key Escape 1003"
expect 2 'unclosed quote' 'window title="x'
expect 2 'timeout= needs milliseconds' "exit 0 timeout=soon"
# The harness's start retry, with a loader that fails the first starts as
# Wine does on a loaded machine (FAILS of them, saying so or silent), then
# runs Wine's: a start that Wine failed is tried again at the step and said;
# a program that started is never run twice. Each row: FAILS HOW MODE
# EXPECTED_STATUS EXPECTED_STARTS EXPECTED_RETRIES STEP.
cat >"$E2E_SCRATCH/flaky-loader" <<'LOADER'
#!/usr/bin/env bash
n=$(cat "$FLAKY_COUNT" 2>/dev/null || echo 0)
echo $((n + 1)) >"$FLAKY_COUNT"
if [ "$n" -lt "$FLAKY_FAILS" ]; then
  if [ "$FLAKY_HOW" = lost ]; then  # the program started, its output lost
    : >"$ZEM_START_MARKER"
    exit 1
  fi
  if [ "$FLAKY_HOW" = says ]; then
    printf 'Application could not be started, or no application associated with the specified file.\r\n'
    printf 'ShellExecuteEx failed: Internal error.\r\n'
  fi
  exit 0
fi
exec /usr/lib/wine/wine64 "$@"
LOADER
chmod +x "$E2E_SCRATCH/flaky-loader"
start_retry_case() {
  local fails=$1 how=$2 mode=$3 want_status=$4 want_starts=$5 want_retries=$6 step=$7 got=0 retries
  rm -f "$E2E_SCRATCH/flaky-count" "$E2E_SCRATCH/flaky-steps"
  if [ "$mode" = drive ]; then
    ZEM_WINE_LOADER=$E2E_SCRATCH/flaky-loader FLAKY_COUNT=$E2E_SCRATCH/flaky-count FLAKY_FAILS=$fails \
      FLAKY_HOW=$how ZEM_RETRIED_STEPS=$E2E_SCRATCH/flaky-steps \
      e2e_drive "$step" >"$E2E_SCRATCH/out" 2>"$E2E_SCRATCH/err" || got=$?
  else
    ZEM_WINE_LOADER=$E2E_SCRATCH/flaky-loader FLAKY_COUNT=$E2E_SCRATCH/flaky-count FLAKY_FAILS=$fails \
      FLAKY_HOW=$how ZEM_RETRIED_STEPS=$E2E_SCRATCH/flaky-steps \
      e2e_run "$E2E_DRIVER" "$step" >"$E2E_SCRATCH/out" 2>"$E2E_SCRATCH/err" || got=$?
  fi
  retries=$(grep -c 'tried again' "$E2E_SCRATCH/flaky-steps" 2>/dev/null || true)
  if [ "$got" != "$want_status" ] || [ "$(cat "$E2E_SCRATCH/flaky-count")" != "$want_starts" ] ||
     [ "${retries:-0}" != "$want_retries" ]; then
    cat "$E2E_SCRATCH/out" "$E2E_SCRATCH/err" "$E2E_SCRATCH/flaky-steps" >&2 2>/dev/null || true
    e2e_fail "start retry [$*]: status $got, $(cat "$E2E_SCRATCH/flaky-count") starts, ${retries:-0} retries"
  fi
}
ok_step="wait-gone nothing.exe"
bad_step="wait-process nothing.exe timeout=100"
start_retry_case 2 says   drive 0 3 2 "$ok_step"    # Wine said so twice: the third start runs it
start_retry_case 1 silent drive 0 2 1 "$ok_step"    # the driver printed nothing: it never ran
start_retry_case 3 says   drive 1 3 2 "$ok_step"    # three failed starts: given up, a failure, and said
grep -q 'ShellExecuteEx failed' "$E2E_SCRATCH/err" && grep -q '(try 3).*given up' "$E2E_SCRATCH/err" &&
  grep -q 'named no failed step' "$E2E_SCRATCH/err" || e2e_fail "a start given up was not said"
start_retry_case 0 says   drive 1 1 0 "$bad_step"   # the program's own failure: never run twice
start_retry_case 1 lost   drive 1 1 0 "$ok_step"    # it started (its marker) but printed nothing: never run twice
grep -q 'its output was lost; not run again' "$E2E_SCRATCH/flaky-steps" &&
  grep -q 'named no failed step' "$E2E_SCRATCH/err" || e2e_fail "a run whose output was lost was not said"
start_retry_case 1 silent run   0 1 0 "$ok_step"    # a program that may print nothing: its silence stands
start_retry_case 1 says   run   0 2 1 "$ok_step"    # ... but Wine's words do not
# The harness: reg query in the test's prefix, and cleanup that ends every
# program left running in it (the failed cases above left dialogs open).
e2e_reg_query 'HKCU\Software\Wine\Drivers' /v Graphics | grep 'REG_SZ *null' >/dev/null ||
  e2e_fail "reg query did not show the null graphics driver"
if e2e_reg_query 'HKCU\Software\ZemNoSuchKey' >/dev/null 2>&1; then e2e_fail "reg query found a missing key"; fi
prefix=$E2E_PREFIX scratch=$E2E_SCRATCH
e2e_cleanup
[ ! -e "$scratch" ] || e2e_fail "the scratch folder is still there"
if grep -lsz "^WINEPREFIX=$prefix\$" /proc/[0-9]*/environ; then e2e_fail "programs still run in $prefix"; fi
echo "driver self-test passed"
