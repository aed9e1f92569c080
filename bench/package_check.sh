#!/usr/bin/env bash
# Benchmark: what the installer's check of its own packages costs at start.
# A run with windows hashes the setup module (SHA-256 of catalog and data)
# before anything is unpacked, on the path to the welcome page, and the
# product on a thread of its own while the welcome page comes up; a silent
# run hashes both before anything is unpacked. Each traces its time ("...
# checked in N ms"). For the demo installer and an installer of the
# ~147 MB benchmark payload (bench/ensure_payload.sh, plus the demo
# product), under Wine (win64):
#   setup module   its check's time, on the path to the welcome page
#   product        its check's time, on its own thread, off that path (the
#                  time a silent run spends on it before it unpacks)
#   welcome        start to the visible welcome page (zemdrive's clock)
# medians of RUNS runs (default 5), each in a fresh prefix whose
# wineserver is already up. Not a test.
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
keeper=
trap 'e2e_cleanup; [ -z "$keeper" ] || kill "$keeper" 2>/dev/null || true' EXIT
for ((r = 1; r <= runs; r++)); do
  for name in demo payload; do
    # A fresh prefix each run, its wineserver already up (Wine's own start
    # is not counted); the closed welcome page leaves a prompt behind, which
    # goes with the prefix.
    e2e_prefix_new
    e2e_drive "sleep 3600000" >/dev/null 2>&1 &
    keeper=$!
    e2e_drive "sleep 1" >/dev/null || fail "Wine does not start"
    log=$E2E_PREFIX/drive_c/check.log
    # Into a file: the installer inherits the driver's output, and a pipe
    # would stay open while it runs.
    out=$E2E_SCRATCH/out.txt
    e2e_drive "timeout 600000" "poll 5" "start $(e2e_winpath "$work/$name.exe") /LOG=C:\\check.log" \
      "window class=ZemSkinWindow control=5007 timeout=60000" "elapsed welcome" "sleep 3000" >"$out" 2>&1 ||
      { cat "$out" >&2; fail "$name: the run failed"; }
    welcome=$(tr -d '\r' <"$out" | sed -n 's/^elapsed welcome \([0-9.]*\) ms$/\1/p')
    setup=$(sed -n 's/.*setup module checked in \([0-9]*\) ms.*/\1/p' "$log" | head -n 1)
    product_ms=$(sed -n 's/.*product checked in \([0-9]*\) ms.*/\1/p' "$log" | head -n 1)
    [ -n "$welcome" ] && [ -n "$setup" ] && [ -n "$product_ms" ] ||
      fail "$name: no figures (welcome '$welcome', setup module '$setup', product '$product_ms')"
    echo "$name $setup $product_ms $welcome" >>"$results"
    echo "run $r $name: setup module $setup ms, product $product_ms ms, welcome $welcome ms"
    e2e_cleanup
    wait "$keeper" 2>/dev/null || true
    keeper=
  done
done
median() { # NAME COLUMN
  awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }'
}
printf '%-8s %12s %18s %18s %14s\n' installer "exe bytes" "setup module (ms)" "product (ms)" "welcome (ms)"
for name in demo payload; do
  printf '%-8s %12s %18s %18s %14s\n' "$name" "$(stat -c %s "$work/$name.exe")" "$(median "$name" 2)" \
    "$(median "$name" 3)" "$(median "$name" 4)"
done
