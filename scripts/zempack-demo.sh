#!/usr/bin/env bash
# A zempack demonstration: installs what is missing, builds, then packs a sample folder
# with zempack, lists the package, extracts it into a new folder, checks the
# result against the source and prints a short summary.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh" native >/dev/null

zempack=$root/build/native/tools/zempack/zempack
work=$root/build/sample
sample=$work/payload
bash "$root/bench/ensure_payload.sh" "$sample" small >/dev/null

package=$work/package
mkdir -p "$package"
echo "== pack $sample"
start=$(date +%s.%N)
"$zempack" pack "$sample" "$package/catalog.xml" "$package/data.bin"
pack_s=$(echo "$(date +%s.%N) - $start" | bc)

echo "== list (first and last lines)"
"$zempack" list "$package/catalog.xml" >"$work/listing.txt"
head -n 6 "$work/listing.txt"
echo "   ..."
tail -n 3 "$work/listing.txt"

out=$work/extracted-$(date +%Y%m%d-%H%M%S)
echo "== extract into $out"
start=$(date +%s.%N)
"$zempack" extract "$package/catalog.xml" "$package/data.bin" "$out"
extract_s=$(echo "$(date +%s.%N) - $start" | bc)

# Every non-empty file must come back byte for byte.
(cd "$sample" && find . -type f -size +0 -not -path '*/.*/*' | sort) >"$work/expected.txt"
(cd "$out" && find . -type f | sort) >"$work/actual.txt"
diff -q "$work/expected.txt" "$work/actual.txt" >/dev/null || { echo "file lists differ" >&2; exit 1; }
while read -r f; do cmp -s "$sample/$f" "$out/$f" || { echo "differs: $f" >&2; exit 1; }; done <"$work/expected.txt"

files=$(wc -l <"$work/expected.txt")
bytes=$(cd "$sample" && find . -type f -not -path '*/.*/*' -printf '%s\n' | awk '{s+=$1} END {print s}')
packed=$(stat -c %s "$package/data.bin")
echo
echo "summary: $files files, $bytes bytes -> $packed bytes (ratio $(echo "scale=3; $packed / $bytes" | bc)),"
echo "         pack ${pack_s}s, extract ${extract_s}s; extracted copy identical to the source"
# Keep only the newest few extractions.
ls -d "$work"/extracted-* 2>/dev/null | sort | head -n -3 | xargs -r rm -rf
