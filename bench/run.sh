#!/usr/bin/env bash
# Benchmark: zempack against xz/tar on the same product-like payload,
# measured side by side in one run (alternating, medians of several runs),
# with peak memory. Not a test: it reports ratios against the targets.
#   bench/run.sh [RUNS]        (default 3)
# Figures:
#   extract  zempack extract  vs  tar -xJf            target time ratio <= 0.70, peak <= 160 MB
#   pack     zempack pack     vs  xz -6 -T1 on a tar  target time ratio <= 1.10 and output no
#            larger, at the default memory budget (a quarter of the machine's memory),
#            whose peak is printed beside; also packed once with --memory 384 (one
#            compression at a time, as on a small machine) to show the output is
#            the same and what a small budget costs in time
#   wine     zempack.exe extract under Wine vs native zempack extract   target <= 1.5
#            (when the win64 build has zempack.exe). The prefix's wineserver is
#            kept running meanwhile (wineserver -p), so Wine's own boot is not
#            counted; starting the process is.
#   wine32   the 32-bit zempack.exe (the release build's) packs and extracts the
#            payload once within its address space under Wine, on a machine that
#            can run 32-bit code: its output must be byte-identical to the
#            native pack, its tree to the payload
# Then bench/install_bench.sh RUNS: the whole install and removal against
# msiexec, and the installer's start-up (see there).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}
bash "$root/scripts/build.sh" native >/dev/null
zempack=$root/build/native/tools/zempack/zempack
zempack_exe=$root/build/win64/tools/zempack/zempack.exe
zempack_exe32=$root/build/win32/tools/zempack/zempack.exe

work=$root/build/bench
payload=$work/payload
stamp=$(bash "$root/bench/ensure_payload.sh" "$payload" full)
[ "$work/payload.tar" -nt "$stamp" ] || tar -cf "$work/payload.tar" -C "$payload" .
[ "$work/payload.tar.xz" -nt "$work/payload.tar" ] || xz -6 -T1 -c "$work/payload.tar" >"$work/payload.tar.xz"

results=$work/results.txt
: >"$results"
# measure NAME COMMAND...: appends "NAME seconds peak_kb" for one run.
measure() {
  local name=$1
  shift
  if ! /usr/bin/time -f '%e %M' -o "$work/.time" "$@" >/dev/null 2>"$work/.stderr"; then
    echo "bench: $name failed:" >&2
    cat "$work/.stderr" >&2
    exit 1
  fi
  echo "$name $(tail -n 1 "$work/.time")" >>"$results"
}
fresh() { rm -rf "$1"; }

# One untimed pack first, so that every extraction run has a package
# (kept from an earlier run when neither the payload nor zempack changed).
if ! [ "$work/data.bin" -nt "$stamp" ] || ! [ "$work/data.bin" -nt "$zempack" ]; then
  "$zempack" pack "$payload" "$work/catalog.xml" "$work/data.bin" >/dev/null
fi
echo "payload: $(find "$payload" -type f | wc -l) files, $(du -sb "$payload" | cut -f1) bytes; $runs runs each"
wine_prefix=$root/build/wine-prefix
if [ -x "$zempack_exe" ]; then
  bash "$root/scripts/wine-run.sh" --prepare
  WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -p || true  # fails when one runs already
  trap 'WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
fi
for ((r = 1; r <= runs; r++)); do
  echo "run $r/$runs"
  fresh "$work/x-tar"; mkdir -p "$work/x-tar"
  measure tar-xJf tar -xJf "$work/payload.tar.xz" -C "$work/x-tar"
  fresh "$work/x-zem"
  measure zempack-extract "$zempack" extract "$work/catalog.xml" "$work/data.bin" "$work/x-zem"
  measure xz-6 sh -c "xz -6 -T1 -c '$work/payload.tar' >'$work/out.xz'"
  measure zempack-pack "$zempack" pack "$payload" "$work/catalog.xml" "$work/data.bin"
  if [ "$r" = 1 ]; then
    measure zempack-pack-384 "$zempack" pack --memory 384 "$payload" "$work/catalog-384.xml" "$work/data-384.bin"
  fi
  if [ -x "$zempack_exe" ]; then
    fresh "$work/x-wine"
    measure zempack.exe-extract "$root/scripts/wine-run.sh" "$zempack_exe" extract \
      "Z:${work//\//\\}\\catalog.xml" "Z:${work//\//\\}\\data.bin" "Z:${work//\//\\}\\x-wine"
    fresh "$work/x-zem"
    measure zempack-extract-2 "$zempack" extract "$work/catalog.xml" "$work/data.bin" "$work/x-zem"
  fi
done
wine32=
if [ -f "$zempack_exe32" ]; then
  source "$root/scripts/probe-win32.sh"
  if zem_probe_win32 "$root"; then
    w=Z:${work//\//\\}
    measure zempack32-pack "$root/scripts/wine-run.sh" "$zempack_exe32" pack "Z:${payload//\//\\}" \
      "$w\\catalog-32.xml" "$w\\data-32.bin"
    fresh "$work/x-wine32"
    measure zempack32-extract "$root/scripts/wine-run.sh" "$zempack_exe32" extract \
      "$w\\catalog-32.xml" "$w\\data-32.bin" "$w\\x-wine32"
    wine32=$(cmp -s "$work/data.bin" "$work/data-32.bin" && cmp -s "$work/catalog.xml" "$work/catalog-32.xml" &&
             echo "package byte-identical to the native pack" || echo "PACKAGE DIFFERS from the native pack")
    wine32="$wine32; $(diff -rq "$payload" "$work/x-wine32" >/dev/null 2>&1 && echo "extracted tree matches" ||
                       echo "EXTRACTED TREE DIFFERS")"
  else
    wine32="skipped: $ZEM_WIN32_PROBE_WHY"
    echo "!! SKIPPED: the 32-bit zempack.exe figures: $ZEM_WIN32_PROBE_WHY"
  fi
fi
if diff -rq "$payload" "$work/x-zem" >/dev/null 2>&1; then
  echo "extracted tree matches the payload"
else
  echo "WARNING: the extracted tree differs from the payload"
fi

median() { # NAME FIELD
  awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "nan"; else printf "%.3f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r != "nan" && r <= t) ? "meets" : "misses" }'; }

ze=$(median zempack-extract 2); te=$(median tar-xJf 2); zem_peak=$(median zempack-extract 3)
zp=$(median zempack-pack 2); xp=$(median xz-6 2)
zsize=$(stat -c %s "$work/data.bin"); xsize=$(stat -c %s "$work/out.xz")
echo
printf '%-34s %10s %10s %8s %s\n' measure zempack baseline ratio target
r=$(ratio "$ze" "$te"); printf '%-34s %9ss %9ss %8s <= 0.70 %s\n' "extract time (vs tar -xJf)" "$ze" "$te" "$r" "$(verdict "$r" 0.70)"
printf '%-34s %8sMB %10s %8s <= 160 MB %s\n' "extract peak memory" "$((zem_peak / 1024))" "-" "-" \
  "$(verdict "$((zem_peak / 1024))" 160)"
r=$(ratio "$zp" "$xp"); printf '%-34s %9ss %9ss %8s <= 1.10 %s\n' "pack time (vs xz -6 -T1 on tar)" "$zp" "$xp" "$r" "$(verdict "$r" 1.10)"
r=$(ratio "$zsize" "$xsize"); printf '%-34s %10s %10s %8s <= 1.00 %s\n' "pack output bytes" "$zsize" "$xsize" "$r" "$(verdict "$r" 1.00)"
pack_peak=$(($(median zempack-pack 3) / 1024))
phys_mb=$(awk '/^MemTotal:/ { printf "%d", $2 / 1024 }' /proc/meminfo)
printf '%-34s %8sMB %8sMB %8s (default budget: a quarter of %s MB)\n' "pack / xz peak memory" "$pack_peak" \
  "$(($(median xz-6 3) / 1024))" "-" "$phys_mb"
if [ -f "$work/data-384.bin" ]; then
  same=$(cmp -s "$work/data.bin" "$work/data-384.bin" && echo "same output" || echo "OUTPUT DIFFERS")
  r=$(ratio "$(median zempack-pack-384 2)" "$xp")
  printf '%-34s %9ss %8sMB %8s (one run; %s)\n' "pack --memory 384 (small machine)" "$(median zempack-pack-384 2)" \
    "$(($(median zempack-pack-384 3) / 1024))" "$r" "$same"
fi
if [ -x "$zempack_exe" ]; then
  we=$(median zempack.exe-extract 2); ne=$(median zempack-extract-2 2)
  r=$(ratio "$we" "$ne"); printf '%-34s %9ss %9ss %8s <= 1.50 %s\n' "zempack.exe under Wine (vs native)" "$we" "$ne" "$r" "$(verdict "$r" 1.50)"
fi
if [ -n "$wine32" ]; then
  if [ -f "$work/data-32.bin" ] && grep -q '^zempack32-pack ' "$results"; then
    printf '%-34s %9ss %8sMB  (one run)\n' "32-bit zempack.exe pack (Wine)" "$(median zempack32-pack 2)" \
      "$(($(median zempack32-pack 3) / 1024))"
    printf '%-34s %9ss %8sMB  (one run)\n' "32-bit zempack.exe extract (Wine)" "$(median zempack32-extract 2)" \
      "$(($(median zempack32-extract 3) / 1024))"
  fi
  echo "32-bit zempack.exe: $wine32"
fi
echo "raw runs: $results"
WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
echo
echo "== install benchmark (bench/install_bench.sh $runs)"
bash "$root/bench/install_bench.sh" "$runs"
