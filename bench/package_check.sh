#!/usr/bin/env bash
# Benchmark: what the installer's check of its own packages costs at start.
# Every run hashes both embedded packages (SHA-256 of catalog and data)
# before anything is unpacked and traces "packages checked in N ms". For
# the demo installer and for an installer of the ~147 MB benchmark payload
# (bench/ensure_payload.sh, plus the demo product), under Wine (win64):
#   check      the check's own time, from the run's trace (/LOG)
#   welcome    start to the visible welcome page (zemdrive's clock)
# medians of RUNS runs (default 5), each in a prefix kept warm (its
# wineserver running), the welcome page then closed. Not a test.
#   bench/package_check.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
bash "$root/scripts/build.sh" native win64 >/dev/null
export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=$root/build/win64
unset ZEM_WINE_GRAPHICS
# shellcheck source=../tests/e2e/e2e_prefix.sh
source "$root/tests/e2e/e2e_prefix.sh"
fail() { echo "package check bench: $*" >&2; exit 1; }

work=$root/build/bench/package_check
mkdir -p "$work"
stamp=$(bash "$root/bench/ensure_payload.sh" "$root/build/bench/payload" full)
product=$work/product
if [ ! -f "$product/ZEM.exe" ] || [ "$stamp" -nt "$product/ZEM.exe" ]; then
  rm -rf "$product"
  mkdir -p "$product"
  cp -a "$root/build/bench/payload/." "$product/"
  cp -a "$ZEM_BUILD_DIR/app/product/." "$product/"
fi
echo "package check bench: building the payload installer"
bash "$root/scripts/make-installer.sh" "$product" "$work/payload.exe" --target win64 >"$work/make.log" 2>&1 ||
  { cat "$work/make.log" >&2; fail "make-installer.sh failed"; }
cp "$ZEM_BUILD_DIR/app/ZEMSetup.exe" "$work/demo.exe"

results=$work/results.txt
: >"$results"
e2e_prefix_new
e2e_drive "sleep 3600000" >/dev/null 2>&1 &
keeper=$!
trap 'e2e_cleanup; kill "$keeper" 2>/dev/null || true' EXIT
e2e_drive "sleep 1" >/dev/null || fail "Wine does not start"
log=$E2E_PREFIX/drive_c/check.log
for ((r = 1; r <= runs; r++)); do
  for name in demo payload; do
    rm -f "$log"
    out=$(e2e_drive "timeout 600000" "poll 5" "start $(e2e_winpath "$work/$name.exe") /LOG=C:\\check.log" \
      "window class=ZemSkinWindow control=5007 timeout=60000" "elapsed welcome" "close" 2>&1) ||
      { echo "$out" >&2; fail "$name: the run failed"; }
    e2e_drive "wait-gone $name.exe timeout=30000" >/dev/null 2>&1 || true
    welcome=$(tr -d '\r' <<<"$out" | sed -n 's/^elapsed welcome \([0-9.]*\) ms$/\1/p')
    check=$(sed -n 's/.*packages checked in \([0-9]*\) ms.*/\1/p' "$log" | head -n 1)
    [ -n "$welcome" ] && [ -n "$check" ] || fail "$name: no figures (welcome '$welcome', check '$check')"
    echo "$name $check $welcome" >>"$results"
  done
done
median() { # NAME COLUMN
  awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }'
}
printf '%-8s %14s %14s %10s %8s\n' installer "package bytes" "check (ms)" "welcome (ms)" share
for name in demo payload; do
  bytes=$(( $(stat -c %s "$work/$name.exe") ))
  c=$(median "$name" 2)
  w=$(median "$name" 3)
  printf '%-8s %14s %14s %10s %7s%%\n' "$name" "$bytes" "$c" "$w" "$(awk -v c="$c" -v w="$w" 'BEGIN { printf "%.0f", 100 * c / w }')"
done
