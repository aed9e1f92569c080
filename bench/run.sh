#!/usr/bin/env bash
# Benchmark: zempack against xz/tar and 7-Zip on the same product-like payload,
# single-threaded and two-threaded peers side by side in one run (alternating,
# medians of several runs), with their versions and peak memory. Not a test:
# it reports ratios against the targets.
#   bench/run.sh [RUNS]        (default 3; ZEM_BENCH_INSTALL=0 leaves out the
#                               install benchmark at the end)
# Peers: xz -6 -T1 and xz -6 -T2 on a tar of the payload, 7-Zip
# (7z a -m0=lzma2 -mx=6 -mmt=2) on the folder; extraction by tar -xJf,
# xz -dc -T2 | tar -x (of the two-threaded, multi-block .xz) and 7z x.
# Figures:
#   extract  zempack extract  vs  tar -xJf            target time ratio <= 0.70, peak <= 160 MB
#   pack     zempack pack     vs  the faster of xz -6 -T2 and 7z -mmt=2: target time ratio
#            <= 1.00, output <= 0.95 of xz -6 -T2's, at the default memory budget (a
#            quarter of the machine's memory), whose peak is printed beside; also
#            packed once with --memory 384 (one compression at a time, as on a small
#            machine) and once with --exact-filter-choice (every slice both ways), to
#            show what each costs in time and what the exact choice changes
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
[ "$work/payload-T2.tar.xz" -nt "$work/payload.tar" ] || xz -6 -T2 -c "$work/payload.tar" >"$work/payload-T2.tar.xz"
if ! [ "$work/payload.7z" -nt "$stamp" ]; then
  rm -f "$work/payload.7z"
  (cd "$payload" && 7z a -bd -m0=lzma2 -mx=6 -mmt=2 "$work/payload.7z" . >/dev/null)
fi
xz_version=$(xz --version | head -n 1)
sevenzip_version=$(7z 2>&1 | grep -m 1 -o '7-Zip[^:]*' | sed 's/ *$//')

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
  fresh "$work/x-xz2"; mkdir -p "$work/x-xz2"
  measure xz-T2-extract sh -c "xz -dc -T2 '$work/payload-T2.tar.xz' | tar -x -C '$work/x-xz2'"
  fresh "$work/x-7z"
  measure 7z-extract 7z x -bd -y -mmt=2 -o"$work/x-7z" "$work/payload.7z"
  measure xz-6 sh -c "xz -6 -T1 -c '$work/payload.tar' >'$work/out.xz'"
  measure xz-6-T2 sh -c "xz -6 -T2 -c '$work/payload.tar' >'$work/out-T2.xz'"
  rm -f "$work/out.7z"
  measure 7z-pack sh -c "cd '$payload' && 7z a -bd -m0=lzma2 -mx=6 -mmt=2 '$work/out.7z' ."
  measure zempack-pack "$zempack" pack "$payload" "$work/catalog.xml" "$work/data.bin"
  if [ "$r" = 1 ]; then
    measure zempack-pack-384 "$zempack" pack --memory 384 "$payload" "$work/catalog-384.xml" "$work/data-384.bin"
    measure zempack-pack-exact "$zempack" pack --exact-filter-choice "$payload" "$work/catalog-exact.xml" \
      "$work/data-exact.bin"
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
for x in x-zem x-xz2 x-7z; do
  if diff -rq "$payload" "$work/$x" >/dev/null 2>&1; then
    echo "extracted tree $x matches the payload"
  else
    echo "WARNING: the extracted tree $x differs from the payload"
  fi
done

median() { # NAME FIELD
  awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "nan"; else printf "%.3f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r != "nan" && r <= t) ? "meets" : "misses" }'; }
# chunk_filters CENSUS.bin EXACT.bin: each chunk's filter (0 none, 1 x86) in
# both streams, and how many differ and what that costs in bytes.
chunk_filters() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
def chunks(path):
    data, pos, out = open(path, "rb").read(), 0, []
    while pos < len(data):
        n = struct.unpack_from("<I", data, pos)[0]
        out.append((data[pos + 4], n))
        pos += 4 + n
    return out
census, exact = chunks(sys.argv[1]), chunks(sys.argv[2])
differ = [i for i, (a, b) in enumerate(zip(census, exact)) if a[0] != b[0]]
cost = sum(a[1] - b[1] for a, b in zip(census, exact))
print("filters by census %s, exact %s; %d of %d chunks differ, census costs %d bytes" % (
    "".join(str(f) for f, _ in census), "".join(str(f) for f, _ in exact), len(differ), len(exact), cost))
PY
}

ze=$(median zempack-extract 2); te=$(median tar-xJf 2); zem_peak=$(median zempack-extract 3)
x2e=$(median xz-T2-extract 2); se=$(median 7z-extract 2)
zp=$(median zempack-pack 2); xp=$(median xz-6 2); x2p=$(median xz-6-T2 2); sp=$(median 7z-pack 2)
zsize=$(stat -c %s "$work/data.bin"); xsize=$(stat -c %s "$work/out.xz")
x2size=$(stat -c %s "$work/out-T2.xz"); ssize=$(stat -c %s "$work/out.7z")
echo
echo "peers: $xz_version; $sevenzip_version (Debian p7zip-full $(dpkg-query -W -f='${Version}' p7zip-full 2>/dev/null))"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
printf '%-22s %12s %12s %12s %14s\n' "" zempack "xz -6 -T1" "xz -6 -T2" "7z -mx6 -mmt2"
printf '%-22s %11ss %11ss %11ss %13ss\n' "pack time" "$zp" "$xp" "$x2p" "$sp"
printf '%-22s %12s %12s %12s %14s\n' "packed bytes" "$zsize" "$xsize" "$x2size" "$ssize"
printf '%-22s %11ss %11ss %11ss %13ss\n' "extract time" "$ze" "$te" "$x2e" "$se"
printf '%-22s %12s %12s %12s %14s\n' "" "" "(tar -xJf)" "(xz -dc -T2)" "(7z x)"
printf '%-22s %12s %12s %12s %14s\n' "zempack / peer:" "" "" "" ""
printf '%-22s %12s %12s %12s %14s\n' "  pack time" "" "$(ratio "$zp" "$xp")" "$(ratio "$zp" "$x2p")" "$(ratio "$zp" "$sp")"
printf '%-22s %12s %12s %12s %14s\n' "  packed bytes" "" "$(ratio "$zsize" "$xsize")" "$(ratio "$zsize" "$x2size")" \
  "$(ratio "$zsize" "$ssize")"
printf '%-22s %12s %12s %12s %14s\n' "  extract time" "" "$(ratio "$ze" "$te")" "$(ratio "$ze" "$x2e")" "$(ratio "$ze" "$se")"
echo
faster=$(awk -v a="$x2p" -v b="$sp" 'BEGIN { print (a + 0 <= b + 0) ? a : b }')
faster_name=$(awk -v a="$x2p" -v b="$sp" 'BEGIN { print (a + 0 <= b + 0) ? "xz -6 -T2" : "7z -mmt=2" }')
printf '%-34s %10s %10s %8s %s\n' target zempack peer ratio ""
r=$(ratio "$zp" "$faster"); printf '%-34s %9ss %9ss %8s <= 1.00 %s\n' "pack time (vs $faster_name)" "$zp" "$faster" "$r" "$(verdict "$r" 1.00)"
r=$(ratio "$zsize" "$x2size"); printf '%-34s %10s %10s %8s <= 0.95 %s\n' "packed bytes (vs xz -6 -T2)" "$zsize" "$x2size" "$r" "$(verdict "$r" 0.95)"
r=$(ratio "$ze" "$te"); printf '%-34s %9ss %9ss %8s <= 0.70 %s\n' "extract time (vs tar -xJf)" "$ze" "$te" "$r" "$(verdict "$r" 0.70)"
printf '%-34s %8sMB %10s %8s <= 160 MB %s\n' "extract peak memory" "$((zem_peak / 1024))" "-" "-" \
  "$(verdict "$((zem_peak / 1024))" 160)"
pack_peak=$(($(median zempack-pack 3) / 1024))
phys_mb=$(awk '/^MemTotal:/ { printf "%d", $2 / 1024 }' /proc/meminfo)
printf '%-34s %8sMB %8sMB %8s (xz -T2 %s MB, 7z %s MB; default budget: a quarter of %s MB)\n' \
  "pack / xz -T1 peak memory" "$pack_peak" "$(($(median xz-6 3) / 1024))" "-" \
  "$(($(median xz-6-T2 3) / 1024))" "$(($(median 7z-pack 3) / 1024))" "$phys_mb"
if [ -f "$work/data-384.bin" ]; then
  same=$(cmp -s "$work/data.bin" "$work/data-384.bin" && echo "same output" || echo "OUTPUT DIFFERS")
  r=$(ratio "$(median zempack-pack-384 2)" "$faster")
  printf '%-34s %9ss %8sMB %8s (one run; %s)\n' "pack --memory 384 (small machine)" "$(median zempack-pack-384 2)" \
    "$(($(median zempack-pack-384 3) / 1024))" "$r" "$same"
fi
if [ -f "$work/data-exact.bin" ]; then
  exact_size=$(stat -c %s "$work/data-exact.bin")
  r=$(ratio "$(median zempack-pack-exact 2)" "$faster")
  printf '%-34s %9ss %10s %8s (one run; %s bytes, %s)\n' "pack --exact-filter-choice" "$(median zempack-pack-exact 2)" "" \
    "$r" "$exact_size" "$(chunk_filters "$work/data.bin" "$work/data-exact.bin")"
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
[ "${ZEM_BENCH_INSTALL:-1}" != 0 ] || exit 0
echo
echo "== install benchmark (bench/install_bench.sh $runs)"
bash "$root/bench/install_bench.sh" "$runs"
