#!/usr/bin/env bash
# Runs a Windows program under Wine (Debian's wine64) in the project's own
# prefix inside the build tree, creating the prefix on first use. CMake uses
# this as the cross-compiling emulator, so ctest in the win64 build runs the
# Windows tests like native ones.
#   ZEM_WINE_GRAPHICS=null (default) headless; =x11 for a real X display
#   (Xvfb) with the X11 driver, in a prefix of its own.
#   ZEM_WINEPREFIX overrides the prefix folder; so does a first argument
#   --prefix=DIR (the Windows builds' test runner names a prefix per build).
# "wine-run.sh --prepare" only makes the prefix (when missing) and returns.
# 64-bit and 32-bit programs alike: Debian's wine64 loader hands a 32-bit
# program to the 32-bit loader (wine32:i386) in the same 64-bit prefix.
#
# --start-retry=talks|quiet (after --prefix=): Wine on a loaded machine now
# and then fails to start a program at all. With this option such a start
# is tried again, at most three times; a program that did start is never
# run twice, whatever it did. What tells the two apart:
#   talks  the program always prints something of its own (a test program,
#          zemdrive): a run that printed nothing but Wine's own
#          start-failure lines, or nothing at all, never ran;
#   quiet  the program may print nothing (a GUI program; reg, whose "/s" on
#          an empty key prints nothing): only a run that
#          printed Wine's start-failure lines and nothing else never ran.
# With talks, the program is also given a marker to make first thing: its
# Windows path in ZEM_STARTED_FILE (zemdrive and the test programs make it).
# A run that printed nothing but made the marker did start: it lost its
# output, is said so, and is never run again.
# The program's output is then passed on when it has ended (stdout and
# stderr each whole, in order). Every retried start is said on stderr and,
# when ZEM_RETRIED_STEPS names a file, added to it as one line, so that the
# test command's summary can list it.
#
# ZEM_WINE_LOADER names another loader in place of Wine's own (the harness's
# self-test gives one that fails the way Wine fails).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
graphics=${ZEM_WINE_GRAPHICS:-null}
if [ "$graphics" = null ]; then
  default_prefix=$root/build/wine-prefix
  unset DISPLAY
else
  default_prefix=$root/build/wine-prefix-$graphics
fi
if [ "${1:-}" != "${1#--prefix=}" ]; then
  ZEM_WINEPREFIX=${1#--prefix=}
  shift
fi
start_retry=
if [ "${1:-}" != "${1#--start-retry=}" ]; then
  start_retry=${1#--start-retry=}
  shift
  case "$start_retry" in
    talks | quiet) ;;
    *) echo "wine-run: --start-retry= takes talks or quiet, not '$start_retry'" >&2; exit 2 ;;
  esac
fi
export WINEPREFIX=${ZEM_WINEPREFIX:-$default_prefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
if [ "$(cat "$WINEPREFIX/.zem-ready" 2>/dev/null)" != 3 ]; then  # see wine-prefix.sh
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" bash "$root/scripts/wine-prefix.sh" "$graphics"
fi
[ "${1:-}" = --prepare ] && exit 0
loader=${ZEM_WINE_LOADER:-/usr/lib/wine/wine64}
[ -n "$start_retry" ] || exec "$loader" "$@"

# What Wine itself prints when it could not start a program: start.exe's
# answer when the loader handed the start to it, the loader's and the
# client's own failures. A crash of the program ("starting debugger") is
# the program's, and not among them.
wine_start_failure='Application could not be started|ShellExecuteEx failed|^wine: failed to|^wine: could not (load|find)|^wine client error|^[^ ]* failed to initialize, aborting|a wine server seems to be running|the wine server failed to run|init_first_thread failed'

out=$(mktemp "${TMPDIR:-/tmp}/wine-run-out.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/wine-run-err.XXXXXX")
trap 'rm -f "$out" "$err" ${marker:+"$marker"}' EXIT
marker=
if [ "$start_retry" = talks ]; then
  marker=$(mktemp -u "${TMPDIR:-/tmp}/wine-run-started.XXXXXX")
  export ZEM_START_MARKER=$marker ZEM_STARTED_FILE="Z:${marker//\//\\}"
fi
# note LINE: said on stderr and kept for the test command's summary.
note() {
  echo "wine-run: $1" >&2
  if [ -n "${ZEM_RETRIED_STEPS:-}" ]; then
    flock "$ZEM_RETRIED_STEPS.lock" bash -c 'printf "%s\n" "$1" >>"$2"' _ "$1" "$ZEM_RETRIED_STEPS"
  fi
}
program=$(basename "${1//\\//}")
args="${*:2}"
for try in 1 2 3; do
  rc=0
  [ -z "$marker" ] || rm -f "$marker"
  "$loader" "$@" >"$out" 2>"$err" || rc=$?
  wine_said=$(cat "$out" "$err" | tr -d '\r' | grep -E "$wine_start_failure" | head -n 2 | tr '\n' ' ' || true)
  own=$(cat "$out" "$err" | tr -d '\r' | grep -vE "$wine_start_failure" | grep -c '[^[:space:]]' || true)
  if [ "$own" != 0 ]; then break; fi
  if [ -n "$marker" ] && [ -e "$marker" ]; then
    note "${ZEM_TEST_NAME:-$program}: $program ${args:0:160} started (its start marker is there) but printed nothing, exit $rc: its output was lost; not run again"
    break
  fi
  # No such program: nothing to try again.
  if grep -qE '^wine: failed to open .*: c0000(034|03a|135)' <<<"$wine_said"; then break; fi
  if [ -n "$wine_said" ]; then
    cause="Wine printed: ${wine_said% }"
  elif [ "$start_retry" = talks ]; then
    cause="the program printed nothing (exit $rc)"
  else
    break
  fi
  line="${ZEM_TEST_NAME:-$program}: start of $program ${args:0:160} (try $try): $cause"
  if [ "$try" = 3 ]; then line+="; given up"; else line+="; tried again"; fi
  note "$line"
  # Given up: a program that never started has not succeeded.
  if [ "$try" = 3 ]; then [ "$rc" != 0 ] || rc=1; break; fi
  sleep 1
done
cat "$out"
cat "$err" >&2
exit "$rc"
