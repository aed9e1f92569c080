#!/usr/bin/env bash
# Benchmark: how the costs grow with the product's shape. For generated
# products (each with the demo product's programs and real uninstaller):
#   files-1000, files-10000, files-50000   that many small files (1-8 KB)
#   large                                  four 256 MiB files (1 GiB, beyond one chunk)
#   deep                                   a tree 64 folders deep (3 files in each)
#   huge                                   one file of 4 GiB + 1 MiB + 3 bytes (zeros
#                                          and a few words: packs to about 600 KB);
#                                          installed with its size and SHA-256 checked
#                                          (tests/e2e/installer/big_file_test.sh also
#                                          updates it, in either build: ctest -L bench)
# it builds the win64 installer with make-installer.sh and installs and
# removes it silently under Wine, in a fresh copy of the end-to-end template
# prefix, and reports per case:
#   make-installer time (packing the product), and the packer's peak memory
#   installer bytes
#   silent install and silent removal time (zemdrive's clock, as in
#   bench/install_bench.sh: until the program and what it started ended)
#   the installer process's peak private memory (the highest RssAnon of its
#   Wine process, sampled every 100 ms: the embedded package is read through
#   a file mapping, which VmHWM would count whole)
#   per-file and per-MB costs of the install
# then prints a table and draws build/bench/scale/scale.png (time against
# files and against bytes). Not a test: costs should grow linearly, and the
# installer's peak memory should not grow with the product.
#   bench/scale.sh [CASE...]          (default: every case)
# A run replaces the figures of the cases it runs and keeps the others', so
# that the table and plot show every case measured so far.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
all_cases=(files-1000 files-10000 files-50000 large deep huge)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${all_cases[@]}")
bash "$root/scripts/build.sh" native win64 >/dev/null

export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=$root/build/win64
unset ZEM_WINE_GRAPHICS
# shellcheck source=../tests/e2e/e2e_prefix.sh
source "$root/tests/e2e/e2e_prefix.sh"

work=$root/build/bench/scale
demo=$ZEM_BUILD_DIR/app/product
mkdir -p "$work"
results=$work/results.txt
touch "$results"
for case in "${cases[@]}"; do
  awk -v c="$case" '$1 != c && index($1, c "-") != 1' "$results" >"$results.new"
  mv "$results.new" "$results"
done
fail() { echo "scale bench: $*" >&2; exit 1; }

# make_product CASE FOLDER: the generated files (seeded, so every run packs
# the same bytes) under data/, and the demo product's files.
make_product() {
  local case=$1 folder=$2
  rm -rf "$folder"
  mkdir -p "$folder/data"
  case "$case" in
    files-*)
      python3 - "$folder/data" "${case#files-}" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(count)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(4000)]
for i in range(count):
    folder = os.path.join(root, "d%03d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(folder)
    size = rng.randint(1024, 8192)
    # Text-like contents: compressible as real small files are.
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    with open(os.path.join(folder, "f%05d.txt" % i), "wb") as f:
        f.write(out[:size])
PY
      ;;
    large)
      local i
      for i in 1 2 3 4; do
        # Half random (incompressible), half repeated: a packed program's mix.
        # (yes ends on the closed pipe: not a failure.)
        { head -c $((128 << 20)) /dev/urandom; yes "large file $i line" | head -c $((128 << 20)) || true; } \
          >"$folder/data/large$i.bin"
      done
      ;;
    huge)
      # Sparse zeros, with words across 2^31 and 2^32 so that a misplaced
      # byte changes the hash.
      local size=$(( (1 << 32) + (1 << 20) + 3 )) at
      truncate -s "$size" "$folder/data/huge.bin"
      for at in 0 $(( (1 << 31) - 5 )) $(( (1 << 32) - 5 )) $(( size - 12 )); do
        printf 'huge@%07d' $(( at % 10000000 )) | dd of="$folder/data/huge.bin" bs=1 seek="$at" conv=notrunc status=none
      done
      ;;
    deep)
      local at=$folder/data level
      for ((level = 1; level <= 64; level++)); do
        at=$at/l$level
        mkdir -p "$at"
        for i in 1 2 3; do head -c $((2048 * i)) /dev/urandom >"$at/f$i.bin"; done
      done
      ;;
    *) fail "unknown case $case" ;;
  esac
  cp -a "$demo/." "$folder/"
}

# sample_peak NAME_PART OUT: until killed, writes the highest RssAnon (KB) of
# any process whose command line holds NAME_PART into OUT.
sample_peak() {
  local part=$1 out=$2 peak=0 pid hwm
  while :; do
    for pid in $(pgrep -f "$part" || true); do
      hwm=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      if [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ]; then peak=$hwm; echo "$peak" >"$out"; fi
    done
    sleep 0.1
  done
}

timed() { # NAME STEP...: the steps in the current prefix; "NAME-LABEL ms" per elapsed step
  local name=$1 file out
  shift
  file=$E2E_SCRATCH/steps-$name.txt
  out=$E2E_SCRATCH/out-$name.txt
  printf '%s\n' "timeout 3600000" "$@" >"$file"
  e2e_drive "@$(e2e_winpath "$file")" >"$out" 2>&1 || { cat "$out" >&2; fail "$name: the run failed"; }
  tr -d '\r' <"$out" | sed -n "s/^elapsed \([^ ]*\) \([0-9.]*\) ms$/$name-\1 \2/p" >>"$results"
}

for case in "${cases[@]}"; do
  folder=$work/$case
  exe=$work/ZEMSetup-$case.exe
  echo "scale bench: $case: making the product"
  make_product "$case" "$folder"
  files=$(find "$folder" -type f | wc -l)
  bytes=$(du -sb "$folder" | cut -f1)
  echo "$case files $files" >>"$results"
  echo "$case bytes $bytes" >>"$results"

  echo "scale bench: $case: $files files, $bytes bytes: building the installer"
  /usr/bin/time -f '%e %M' -o "$work/.time" \
    bash "$root/scripts/make-installer.sh" "$folder" "$exe" --target win64 >"$work/make-$case.log" 2>&1 ||
    { cat "$work/make-$case.log" >&2; fail "$case: make-installer.sh failed"; }
  read -r secs peak_kb <"$work/.time"
  echo "$case pack-ms $(awk -v s="$secs" 'BEGIN { printf "%d", s * 1000 }')" >>"$results"
  echo "$case pack-peak-kb $peak_kb" >>"$results"
  echo "$case size $(stat -c %s "$exe")" >>"$results"

  echo "scale bench: $case: installing and removing under Wine"
  e2e_prefix_new
  e2e_drive "sleep 1" >/dev/null || fail "Wine does not start in $E2E_PREFIX"
  peak_file=$work/.peak-$case
  echo 0 >"$peak_file"
  sample_peak "ZEMSetup-$case.exe" "$peak_file" &
  sampler=$!
  timed "$case-install" "poll 10" "start $(e2e_winpath "$exe") NOSHOW" "exit 0" "elapsed exit" \
    "wait-gone regsvr32.exe" "wait-gone msiexec.exe" "elapsed settled"
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  echo "$case install-peak-kb $(cat "$peak_file")" >>"$results"
  installed=$(find "$E2E_PREFIX/drive_c/Program Files/ZEM" -type f | wc -l)
  # The silent install deletes build.ini and adds uninst.dat.
  [ "$installed" = "$files" ] || fail "$case: $installed files installed of $files"
  if [ "$case" = huge ]; then
    cmp -s "$folder/data/huge.bin" "$E2E_PREFIX/drive_c/Program Files/ZEM/data/huge.bin" ||
      fail "$case: the installed huge.bin differs"
  fi
  timed "$case-uninstall" "poll 10" "start \"C:\\Program Files\\ZEM\\uninst.exe\" NOSHOW" "exit 0" \
    "wait-gone Au_.exe" "wait-gone cmd.exe" "wait-gone regsvr32.exe" "elapsed settled"
  [ ! -e "$E2E_PREFIX/drive_c/Program Files/ZEM" ] || fail "$case: the install folder is still there"
  e2e_cleanup
  rm -rf "$folder" "$exe"
done

value() { awk -v n="$1" -v k="$2" '$1 == n && $2 == k { print $3; exit }' "$results"; }
elapsed() { awk -v n="$1" '$1 == n { print $2; exit }' "$results"; }
echo
printf '%-12s %7s %9s %9s %9s %10s %9s %9s %9s %9s %9s\n' case files MB pack-s pack-MB installer-MB \
  install-s remove-s inst-MB us/file ms/MB
: >"$work/scale.dat"
for case in "${all_cases[@]}"; do
  [ -n "$(elapsed "$case-uninstall-settled")" ] || continue  # not measured (yet)
  f=$(value "$case" files); b=$(value "$case" bytes)
  i=$(elapsed "$case-install-settled"); u=$(elapsed "$case-uninstall-settled")
  awk -v c="$case" -v f="$f" -v b="$b" -v p="$(value "$case" pack-ms)" -v pk="$(value "$case" pack-peak-kb)" \
      -v s="$(value "$case" size)" -v i="$i" -v u="$u" -v ik="$(value "$case" install-peak-kb)" 'BEGIN {
    mb = b / 1048576
    printf "%-12s %7d %9.1f %9.1f %9d %10.1f %9.1f %9.1f %9d %9.0f %9.1f\n", c, f, mb, p / 1000, pk / 1024,
           s / 1048576, i / 1000, u / 1000, ik / 1024, i * 1000 / f, i / mb
  }'
  echo "$case $f $b $i $u" >>"$work/scale.dat"
done
echo "(us/file and ms/MB: the silent install's time divided by the product's files and by its megabytes)"
gnuplot <<GP
set terminal png size 1200,500
set output "$work/scale.png"
set multiplot layout 1,2 title "silent install and removal under Wine, by product"
set key outside bottom center horizontal
set xtics rotate by -30
set xlabel "files"
set ylabel "seconds"
plot "$work/scale.dat" using 2:(\$4/1000) with points pt 7 title "install", \
     "" using 2:(\$5/1000) with points pt 5 title "removal", \
     "" using 2:(\$4/1000):1 with labels offset 0,1 notitle
set xlabel "MB"
plot "$work/scale.dat" using (\$3/1048576):(\$4/1000) with points pt 7 title "install", \
     "" using (\$3/1048576):(\$5/1000) with points pt 5 title "removal", \
     "" using (\$3/1048576):(\$4/1000):1 with labels offset 0,1 notitle
unset multiplot
GP
echo "plot: $work/scale.png; raw figures: $results"
