#!/usr/bin/env bash
# The test command: installs what is missing, builds all three builds and
# runs every test: the native tests, then the two Windows builds' suites
# under Wine side by side (x86-64, and i686, the 32-bit release build, under
# Wine's 32-bit loader in a 64-bit prefix, as on 64-bit Windows).
#
# A machine whose kernel cannot run 32-bit code cannot run the i686 suite:
# it is then skipped with a loud line that says why, and the run's result is
# that of the other suites. ZEM_TEST_BUILDS="win64" (or "win32") runs one
# Windows suite only.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh" native win64 win32
source "$root/scripts/probe-win32.sh"

status=0
echo "== native tests"
ctest --test-dir "$root/build/native" -L native -j"$(nproc)" --output-on-failure --timeout 900 || status=1

suites=()
for b in ${ZEM_TEST_BUILDS:-win64 win32}; do
  if [ "$b" = win32 ] && ! zem_probe_win32 "$root"; then
    echo "!! SKIPPED: the 32-bit (win32) Wine and end-to-end tests: $ZEM_WIN32_PROBE_WHY" >&2
    echo "!! SKIPPED: the 32-bit (win32) Wine and end-to-end tests: $ZEM_WIN32_PROBE_WHY"
    continue
  fi
  suites+=("$b")
done

# The suites run side by side, each in prefixes of its own; each one's
# output is printed whole when it ends, so the two do not interleave.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
start=$(date +%s)
declare -A pids=()
# A suite: every test once; then each failed test named in
# tests/wine-retry.txt (the tests that cut Wine off) once more. Any other
# failure stands; every retried test is named with both outcomes.
run_suite() {
  local b=$1 dir=$root/build/$1 failed retry=() name kept=0
  # Starts that Wine failed and the runner tried again (scripts/wine-run.sh
  # --start-retry), one line each, for the summary.
  export ZEM_RETRIED_STEPS=$logs/steps-$b
  : >"$ZEM_RETRIED_STEPS"
  ctest --test-dir "$dir" -L wine -j"$(nproc)" --output-on-failure --timeout 900 && return 0
  failed=$(sed -n 's/^[0-9]*://p' "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  for name in $failed; do
    if grep -qx -- "$name" <(sed 's/#.*//; s/[[:space:]]*$//' "$root/tests/wine-retry.txt"); then
      retry+=("$name")
    else
      kept=1
    fi
  done
  [ ${#retry[@]} -gt 0 ] || return 1
  echo "== retrying in $b (tests that cut Wine off, tests/wine-retry.txt): ${retry[*]}"
  local pattern second
  pattern="^($(IFS='|'; echo "${retry[*]}"))$"
  second=0
  ctest --test-dir "$dir" -L wine -R "$pattern" --output-on-failure --timeout 900 || second=1
  failed=$(sed -n 's/^[0-9]*://p' "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  for name in "${retry[@]}"; do
    if [ "$second" = 1 ] && grep -qx -- "$name" <<<"$failed"; then
      echo "RETRIED $b $name: failed twice" >>"$logs/retried"
      kept=1
    else
      echo "RETRIED $b $name: failed, then passed" >>"$logs/retried"
    fi
  done
  return $kept
}

for b in "${suites[@]}"; do
  echo "== Windows tests under Wine: $b (started)"
  run_suite "$b" >"$logs/$b.log" 2>&1 &
  pids[$b]=$!
done
for b in "${suites[@]}"; do
  suite_status=0
  wait "${pids[$b]}" || suite_status=$?
  echo "== Windows tests under Wine: $b (exit $suite_status)"
  cat "$logs/$b.log"
  [ "$suite_status" = 0 ] || status=1
done
if [ -s "$logs/retried" ]; then
  echo "== tests run twice:"
  cat "$logs/retried"
else
  echo "== no test was run twice"
fi
for b in "${suites[@]}"; do
  if [ -s "$logs/steps-$b" ]; then
    echo "== starts Wine failed in $b (tried again at the step), and runs whose output was lost:"
    sed 's/^/  /' "$logs/steps-$b"
  else
    echo "== no start was tried again in $b, and no run lost its output"
  fi
done
echo "== Windows suites (${suites[*]}) took $(( $(date +%s) - start )) s"
exit $status
