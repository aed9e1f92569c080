#!/usr/bin/env bash
# End-to-end test harness: a fresh Wine prefix for each test, in a second.
#
# A template prefix is made once per graphics driver (build/e2e/template-null,
# by scripts/wine-run.sh --prepare, so with the project's usual settings:
# null graphics driver, no crash dialog, quiet Wine, no Mono/Gecko); each
# test gets a copy of it (cp -a) in a scratch folder of its own, which is
# removed, with the prefix's wineserver and every program still running in
# it, when the test script exits.
#
# Use from a test script (bash):
#   source "$ZEM_SOURCE_DIR/tests/e2e/e2e_prefix.sh"
#   e2e_prefix_new               # sets E2E_PREFIX, E2E_SCRATCH; cleans up on exit
#                                # (an EXIT trap: a script with a trap of its own
#                                # calls e2e_cleanup from it)
#   e2e_run PROGRAM.exe ARGS...  # runs a Windows program in the prefix, waits for it
#   e2e_run_once PROGRAM.exe ARGS... # the same, never started twice (a run the
#                                # test itself cuts short: see below)
#   e2e_drive STEP...            # runs zemdrive.exe with these steps (see its README section)
#   e2e_reg_query KEY [ARGS...]  # "reg query" in the prefix, output without CRs, in
#                                # the registry view of the programs under test
#   e2e_reg_query_view 32|64 KEY [ARGS...]  # the same in the 32-bit or 64-bit view
#   e2e_wait_until SECONDS COMMAND...  # polls COMMAND until it succeeds, for at
#                                # most SECONDS by the clock; COMMAND's last status
#   e2e_winpath LINUX_PATH       # the path as programs in the prefix see it (Z:\...)
#   e2e_fail MESSAGE             # one line on stderr, exit 1
# Wine on a loaded machine now and then fails to start a program at all.
# e2e_run, e2e_drive and e2e_reg_query try such a start again at that step
# (scripts/wine-run.sh --start-retry: at most three tries, only when Wine
# said so or a program that always prints printed nothing), and every retry
# is said on stderr and listed in the test command's summary. A program
# that started is never run twice: its failure is the test's.
#
# Each prefix's wineserver is started with the prefix and kept running
# until the test ends, as Windows keeps running between programs: Wine
# would otherwise end it a few seconds after each last program and start
# it again with the next, and a program started while it shuts down may
# fail to start. A test that cuts the power (wineserver -k) starts it
# again with e2e_server_up.
# Environment (ctest sets both through zem_add_e2e_test):
#   ZEM_SOURCE_DIR  the source tree (default: two folders above this file)
#   ZEM_BUILD_DIR   the Windows build folder (default: $ZEM_SOURCE_DIR/build/win64)
#   ZEM_TARGET_BITS 64 (default) or 32: the bitness of that build's programs.
#                   A 32-bit program on 64-bit Windows sees the 32-bit view of
#                   HKLM\Software (Wow6432Node), so the checks read that view;
#                   E2E_TARGET is the build's name (win64, win32) and
#                   E2E_REG_VIEW the reg.exe switch (/reg:64, /reg:32).
#   ZEM_WINE_GRAPHICS  null (default) or x11, as for scripts/wine-run.sh
#   ZEM_E2E_KEEP=1  keep the scratch folder (its path is printed) for a look
#
# Run directly, "e2e_prefix.sh template" only makes the template.

ZEM_SOURCE_DIR=${ZEM_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
ZEM_BUILD_DIR=${ZEM_BUILD_DIR:-$ZEM_SOURCE_DIR/build/win64}
E2E_DRIVER=${E2E_DRIVER:-$ZEM_BUILD_DIR/tests/e2e/driver/zemdrive.exe}
ZEM_TARGET_BITS=${ZEM_TARGET_BITS:-64}
E2E_TARGET=win$ZEM_TARGET_BITS
E2E_REG_VIEW=/reg:$ZEM_TARGET_BITS
E2E_PREFIX=
E2E_SCRATCH=

e2e_fail() {
  echo "e2e: $*" >&2
  exit 1
}

# The template prefix for the current graphics driver, made when missing.
e2e_template() {
  local template=$ZEM_SOURCE_DIR/build/e2e/template-${ZEM_WINE_GRAPHICS:-null} stamp
  # After a Wine upgrade every copy would update itself on first start
  # (many seconds each): make the template again instead, under its lock.
  if [ -f "$template/.zem-ready" ] && [ -f /usr/share/wine/wine.inf ]; then
    stamp=$(tr -dc 0-9 <"$template/.update-timestamp" 2>/dev/null || true)
    if [ "$stamp" != "$(stat -c %Y /usr/share/wine/wine.inf)" ]; then
      flock "$template.lock" rm -f "$template/.zem-ready"
    fi
  fi
  ZEM_WINEPREFIX=$template bash "$ZEM_SOURCE_DIR/scripts/wine-run.sh" --prepare >&2 ||
    e2e_fail "cannot make the template prefix $template"
  echo "$template"
}

# Makes a scratch folder holding a copy of the template prefix
# ($E2E_SCRATCH/prefix) and arranges for its removal when the script exits.
e2e_prefix_new() {
  local template scratch_root=$ZEM_SOURCE_DIR/build/e2e/scratch old
  template=$(e2e_template) || exit 1
  mkdir -p "$scratch_root"
  # A test killed by its time limit leaves its folder behind; remove those
  # older than any test may run.
  while IFS= read -r old; do
    WINEPREFIX=$old/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$old"
  done < <(find "$scratch_root" -mindepth 1 -maxdepth 1 -type d -mmin +120)
  E2E_SCRATCH=$(mktemp -d "$scratch_root/$(basename "$0" .sh).XXXXXX")
  E2E_PREFIX=$E2E_SCRATCH/prefix
  trap e2e_cleanup EXIT
  cp -a "$template" "$E2E_PREFIX" || e2e_fail "cannot copy the template prefix"
  e2e_server_up
}

# Starts the prefix's wineserver to run until it is killed (a test that cut
# the power calls this again before its next programs).
e2e_server_up() {
  WINEPREFIX=$E2E_PREFIX /usr/lib/wine/wineserver -p ||
    e2e_fail "cannot start the wineserver of $E2E_PREFIX"
}

# Ends the prefix's wineserver (and every program left in the prefix) and
# removes the scratch folder. Safe to call twice.
e2e_cleanup() {
  local status=$?
  if [ -n "$E2E_PREFIX" ] && [ -d "$E2E_PREFIX" ]; then
    WINEPREFIX=$E2E_PREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    WINEPREFIX=$E2E_PREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
  if [ -n "$E2E_SCRATCH" ]; then
    if [ "${ZEM_E2E_KEEP:-0}" = 1 ]; then
      echo "e2e: kept $E2E_SCRATCH" >&2
    else
      rm -rf "$E2E_SCRATCH"
    fi
  fi
  E2E_PREFIX=
  E2E_SCRATCH=
  return $status
}

e2e_run() {
  [ -n "$E2E_PREFIX" ] || e2e_fail "e2e_run before e2e_prefix_new"
  ZEM_WINEPREFIX=$E2E_PREFIX bash "$ZEM_SOURCE_DIR/scripts/wine-run.sh" --start-retry=quiet "$@"
}

# A run that the test cuts short (a power cut, a kill) is started once: a
# run ended from outside may end looking like a failed start.
e2e_run_once() {
  [ -n "$E2E_PREFIX" ] || e2e_fail "e2e_run_once before e2e_prefix_new"
  ZEM_WINEPREFIX=$E2E_PREFIX bash "$ZEM_SOURCE_DIR/scripts/wine-run.sh" "$@"
}

# zemdrive prints each step as it begins it and names the step that failed;
# a run that ends with a failure and names none says so here.
e2e_drive() {
  [ -f "$E2E_DRIVER" ] || e2e_fail "no driver at $E2E_DRIVER (build the $E2E_TARGET build)"
  [ -n "$E2E_PREFIX" ] || e2e_fail "e2e_drive before e2e_prefix_new"
  local err rc=0
  err=$(mktemp "$E2E_SCRATCH/drive-err.XXXXXX")
  # The driver makes the runner's start marker first thing: a silent run
  # without it never started, one with it lost its output.
  ZEM_WINEPREFIX=$E2E_PREFIX bash "$ZEM_SOURCE_DIR/scripts/wine-run.sh" --start-retry=talks \
    "$E2E_DRIVER" "$@" 2>"$err" || rc=$?
  cat "$err" >&2
  if [ "$rc" != 0 ] && ! grep -q '^zemdrive: ' "$err"; then
    echo "e2e: zemdrive ended with exit $rc and named no failed step (steps: $(printf '[%s] ' "$@" | head -c 400))" >&2
  fi
  rm -f "$err"
  return "$rc"
}

e2e_reg_query() {
  e2e_reg_query_view "$ZEM_TARGET_BITS" "$@"
}

# reg query in the given view: reg's own answers (the key's listing, or
# "reg: Unable to find ...", exit 1) stand; a start that Wine failed (it
# says so) is tried again by the runner. An empty answer is one of reg's:
# "/s" on a key with no values and no subkeys prints nothing.
e2e_reg_query_view() {
  local bits=$1 out rc=0
  shift
  out=$(e2e_run reg query "$@" "/reg:$bits") || rc=$?
  [ -z "$out" ] || printf '%s\n' "$out" | tr -d '\r'
  return "$rc"
}

# e2e_wait_until SECONDS COMMAND...: polls until COMMAND succeeds; fails
# with COMMAND's last status once SECONDS have passed by the clock.
e2e_wait_until() {
  local limit=$1 end rc=0
  shift
  end=$(( $(date +%s) + limit ))
  while true; do
    rc=0
    "$@" && return 0 || rc=$?
    [ "$(date +%s)" -lt "$end" ] || return "$rc"
    sleep 0.2
  done
}

# /abs/path -> Z:\abs\path (Wine maps Z: to the root of the Linux file system).
e2e_winpath() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case "${1:-}" in
    template) e2e_template ;;
    *) echo "usage: e2e_prefix.sh template   (test scripts source this file)" >&2; exit 2 ;;
  esac
fi
