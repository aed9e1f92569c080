#!/usr/bin/env bash
# Benchmark: a whole silent install and removal of a product-like folder
# (the ~147 MB benchmark payload plus the demo product's programs and the
# real uninstaller) by ZEMSetup.exe, against Windows Installer installing an
# MSI of the same folder, under the same Wine, side by side (alternating,
# medians of several runs). Not a test: it reports ratios against the
# targets.
#   bench/install_bench.sh [RUNS]        (default 3)
# Figures:
#   install    ZEMSetup.exe NOSHOW       vs msiexec /quiet /i   target time ratio <= 0.60
#   uninstall  uninst.exe NOSHOW         vs msiexec /quiet /x   target time ratio <= 1.00
#   size       the installer .exe        vs the .msi            target ratio <= 0.50
#   and against an LZMA-solid installer of the same folder (NSIS, 64-bit,
#   /SOLID lzma, 32 MiB dictionary; it only copies the files), /S:
#   install    ZEMSetup.exe NOSHOW       vs its /S              target time ratio <= 0.45
#   size       the installer .exe        vs it                  target ratio <= 0.95
#   start-up   ZEMSetup.exe (no switch) to its visible welcome page   target <= 0.5 s
# The 32-bit installer (the release build) of the same product, with the
# 32-bit demo programs, is measured the same way beside the 64-bit one, on a
# machine that can run 32-bit code (scripts/probe-win32.sh; otherwise one
# loud line says why it is left out).
#              (beside it the same for the driver's small test dialog:
#              what any program's start costs under this Wine)
# Every measured run gets a fresh copy of the end-to-end template prefix
# (null graphics driver); the copy, and a warm-up that starts the prefix's
# wineserver and Wine's own system programs, come before the clock starts.
# The times are taken inside Wine by zemdrive.exe: from just before
# CreateProcess to the end being seen (polling every 10 ms; 5 ms for the
# welcome page):
#   install    the installer or msiexec exited with 0, and no regsvr32.exe
#              or msiexec.exe runs in the prefix any more
#   uninstall  the same, and for ours also no Au_.exe (the temporary copy
#              that does the removal) and no cmd.exe (its self-deletion)
# After each run the script checks what is on disk: every product file
# installed (the silent install deletes build.ini, as it should), and the
# install folder gone after the removal.
# ZEM_BENCH_LOG=1 makes ZEMSetup.exe and uninst.exe write their trace
# ("/LOG=") into build/bench/install/logs (slower: not for figures).
# ZEM_BENCH_NO_WIN32=1 leaves the 32-bit installer out (and unbuilt);
# ZEM_BENCH_NO_BUILD=1 takes the builds as they are (none is brought up to date).
# ZEM_BENCH_PREPARE_ONLY=1 only builds and makes the product folders, the
# installers and the MSI, then ends (bench/install_profile.sh uses it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}
if [ -n "${ZEM_BENCH_NO_BUILD:-}" ]; then
  :
elif [ -n "${ZEM_BENCH_NO_WIN32:-}" ]; then
  bash "$root/scripts/build.sh" native win64 >/dev/null
else
  bash "$root/scripts/build.sh" native win64 win32 >/dev/null
fi
source "$root/scripts/probe-win32.sh"
targets=(win64)
if [ -n "${ZEM_BENCH_NO_WIN32:-}" ]; then
  echo "!! SKIPPED: the 32-bit installer's figures: ZEM_BENCH_NO_WIN32 is set"
elif zem_probe_win32 "$root"; then
  targets+=(win32)
else
  echo "!! SKIPPED: the 32-bit installer's figures: $ZEM_WIN32_PROBE_WHY"
fi

export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=$root/build/win64
unset ZEM_WINE_GRAPHICS
# shellcheck source=../tests/e2e/e2e_prefix.sh
source "$root/tests/e2e/e2e_prefix.sh"

work=$root/build/bench/install
product=$work/product
msi=$work/product.msi
logs=$work/logs
mkdir -p "$work"
rm -rf "$logs"
if [ "${ZEM_BENCH_LOG:-0}" = 1 ]; then mkdir -p "$logs"; fi

fail() { echo "install bench: $*" >&2; exit 1; }

# --- the product folder, the installer and the MSI (remade when an input changed)
stamp=$(bash "$root/bench/ensure_payload.sh" "$root/build/bench/payload" full)
newer_than() { # FILE INPUT...: true when FILE is missing or an input is newer
  [ -e "$1" ] || return 0
  local file=$1
  shift
  [ -n "$(find "$@" -newer "$file" -print -quit)" ]
}
# product_folder TARGET: the payload plus that build's demo product (each
# build's programs have its bitness); setup_exe_of TARGET: its installer.
product_folder() { if [ "$1" = win64 ]; then echo "$product"; else echo "$work/product-$1"; fi; }
setup_exe_of() { if [ "$1" = win64 ]; then echo "$work/ZEMSetup-bench.exe"; else echo "$work/ZEMSetup-bench-$1.exe"; fi; }
for target in "${targets[@]}"; do
  folder=$(product_folder "$target")
  exe=$(setup_exe_of "$target")
  demo=$root/build/$target/app/product
  if newer_than "$folder/.made" "$stamp" "$demo"; then
    echo "install bench: making the product folder ($target)"
    rm -rf "$folder"
    mkdir -p "$folder"
    cp -a "$root/build/bench/payload/." "$folder/"
    # The demo product's programs, build.ini and the real uninstaller win
    # over payload files of the same name.
    cp -a "$demo/." "$folder/"
    touch "$folder/.made"
  fi
  if newer_than "$exe" "$folder/.made" "$root/build/$target/app/ZEMSetup.exe" "$root/build/$target/staged/setup_module"; then
    echo "install bench: building the installer ($target)"
    # .made would be packed too: keep it aside while packing.
    mv "$folder/.made" "$work/.made"
    if ! bash "$root/scripts/make-installer.sh" "$folder" "$exe" --target "$target" >"$work/make-installer.log" 2>&1; then
      mv "$work/.made" "$folder/.made"
      cat "$work/make-installer.log" >&2
      fail "make-installer.sh failed ($target)"
    fi
    mv "$work/.made" "$folder/.made"
  fi
done
product_files=$(find "$product" -type f ! -name .made | wc -l)
if [ "${ZEM_BENCH_PREPARE_ONLY:-0}" = 1 ]; then exit 0; fi

if newer_than "$msi" "$product/.made"; then
  echo "install bench: building the MSI (wixl)"
  (cd "$product" && find . -type f ! -name .made | sed 's|^\./||' | sort) |
    wixl-heat -p "" --component-group ProductFiles --directory-ref INSTALLDIR --var var.SourceDir --win64 \
      >"$work/files.wxs"
  cat >"$work/product.wxs" <<'WXS'
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{7F3B2C10-5A4D-4E8B-9C61-2D0E8A4B6F13}" Name="Nubiset (benchmark MSI)" Language="1033"
           Version="1.0.0.1" Manufacturer="Halvern" UpgradeCode="{0C5E9D27-3B81-4A6F-8E42-91D7C3A5B804}">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="The benchmark product as an MSI"/>
    <Media Id="1" Cabinet="product.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="ZEM"/>
      </Directory>
    </Directory>
    <Feature Id="Product" Level="1">
      <ComponentGroupRef Id="ProductFiles"/>
    </Feature>
  </Product>
</Wix>
WXS
  (cd "$product" && wixl -a x64 -D SourceDir=. -D Win64=yes -o "$msi.tmp" "$work/product.wxs" "$work/files.wxs") ||
    fail "wixl failed"
  mv "$msi.tmp" "$msi"
fi

# The LZMA-solid peer: an NSIS installer of the same folder, 64-bit, one
# solid LZMA stream with a 32 MiB dictionary, that only copies the files.
nsis=$work/product-nsis.exe
if newer_than "$nsis" "$product/.made"; then
  echo "install bench: building the LZMA-solid installer (makensis)"
  cat >"$work/product.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SetCompressorDictSize 32
Name "Nubiset (benchmark LZMA-solid installer)"
OutFile "$nsis.tmp"
RequestExecutionLevel admin
InstallDir "\$PROGRAMFILES64\\ZEM"
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r /x .made "$product/*"
SectionEnd
NSI
  makensis -V2 "$work/product.nsi" >"$work/makensis.log" 2>&1 || { cat "$work/makensis.log" >&2; fail "makensis failed"; }
  mv "$nsis.tmp" "$nsis"
fi

# --- measuring
results=$work/results.txt
: >"$results"
msi_win=$(e2e_winpath "$msi")
nsis_win=$(e2e_winpath "$nsis")
program_files='drive_c/Program Files/ZEM'
keeper_pid=

# A fresh prefix, warmed up: its wineserver and Wine's system programs run,
# kept alive by an idle driver until the prefix is ended.
prefix_up() {
  e2e_prefix_new
  e2e_drive "sleep 3600000" >/dev/null 2>&1 &
  keeper_pid=$!
  e2e_drive "sleep 1" >/dev/null || fail "Wine does not start in $E2E_PREFIX"
  sleep 1
}
prefix_down() {
  e2e_cleanup
  [ -z "$keeper_pid" ] || wait "$keeper_pid" 2>/dev/null || true
  keeper_pid=
}

# timed NAME STEP...: runs the steps in the current prefix and appends
# "NAME-LABEL ms" for each elapsed step. Under load, Wine now and then fails
# a CreateProcess with an internal error before the program runs at all:
# such a run is repeated (at most twice) and says so.
timed() {
  local name=$1 file out try
  shift
  file=$E2E_SCRATCH/steps-$name.txt
  out=$E2E_SCRATCH/out-$name.txt
  printf '%s\n' "timeout 600000" "$@" >"$file"
  for try in 1 2 3; do
    e2e_drive "@$(e2e_winpath "$file")" >"$out" 2>&1 && break
    if [ "$try" -lt 3 ] && grep -q 'failed: cannot start .*Internal error' "$out"; then
      echo "install bench: $name: Wine could not start the program ($(grep -o 'Internal error ([0-9]*)' "$out")); again"
      continue
    fi
    cat "$out" >&2
    fail "$name: the run failed"
  done
  tr -d '\r' <"$out" | sed -n "s/^elapsed \([^ ]*\) \([0-9.]*\) ms$/$name-\1 \2/p" >>"$results"
}

log_env() { # NAME: the log switch of the next run, when asked for
  if [ "${ZEM_BENCH_LOG:-0}" = 1 ]; then log_switch="/LOG=C:\\bench-$1.log"; else log_switch=; fi
}
keep_log() {
  if [ "${ZEM_BENCH_LOG:-0}" = 1 ] && [ -f "$E2E_PREFIX/drive_c/bench-$1.log" ]; then
    cp "$E2E_PREFIX/drive_c/bench-$1.log" "$logs/$1-run$2.log"
  fi
}

# check_installed KEEP_BUILD_INI [PRODUCT]: every product file is in the
# install folder with the right contents for a sample.
check_installed() {
  local folder=$E2E_PREFIX/$program_files missing name product=${2:-$product}
  [ -d "$folder" ] || fail "nothing installed in $folder"
  missing=$(comm -23 <(cd "$product" && find . -type f ! -name .made | sort) <(cd "$folder" && find . -type f | sort))
  if [ "$1" = no ]; then missing=$(grep -vx './build.ini' <<<"$missing" || true); fi
  [ -z "$missing" ] || fail "not installed: $(head -n 3 <<<"$missing" | tr '\n' ' ')"
  for name in ZEM.exe uninst.exe TalvoxPAx/TalvoxPAx.dll docs/topic0/page0000.txt \
              "$(cd "$product" && find . -type f -size +4M | sort | head -n 1)"; do
    cmp -s "$product/$name" "$folder/$name" || fail "$name differs from the product's"
  done
  find "$folder" -type f | wc -l
}
# check_removed NAME FOLDER_TOO: no file of the product is left; with
# FOLDER_TOO=yes the install folder is gone too (Wine's msiexec /x leaves
# the emptied folders behind).
check_removed() {
  local folder=$E2E_PREFIX/$program_files left
  [ -e "$folder" ] || return 0
  left=$(cd "$folder" && find . -type f | head -n 5 | tr '\n' ' ')
  [ -z "$left" ] || fail "$1: files are left in the install folder: $left"
  [ "$2" = no ] || fail "$1: the install folder is still there (empty)"
}

# The names of a target's figures: zem-… for the 64-bit installer, zem32-…
# for the 32-bit one.
figure() { if [ "$1" = win64 ]; then echo zem; else echo zem32; fi; }

run_ours() { # RUN TARGET
  local name setup_win
  name=$(figure "$2")
  setup_win=$(e2e_winpath "$(setup_exe_of "$2")")
  prefix_up
  log_env install
  timed "$name-install" "poll 10" "start $setup_win NOSHOW $log_switch" "exit 0" "elapsed exit" \
    "wait-gone regsvr32.exe" "wait-gone msiexec.exe" "elapsed settled"
  keep_log install "$1"
  echo "$name-files $(check_installed no "$(product_folder "$2")")" >>"$results"
  if [ "$2" = win64 ]; then
    # The same installer again over the installation: an update in place
    # (staged beside it, swapped in, the old files deleted at the end). Its
    # log tells the moment the new client is started.
    close_client
    timed "$name-update" "poll 10" "start $setup_win NOSHOW /LOG=C:\\update.log" \
      "file-has C:\\update.log \"RunActions: client started\" timeout=600000" "elapsed client" \
      "exit 0" "elapsed exit" "wait-gone regsvr32.exe" "wait-gone msiexec.exe" "elapsed settled"
    check_installed no "$(product_folder "$2")" >/dev/null
    [ ! -e "$E2E_PREFIX/$program_files.zem-update" ] || fail "the update left its work folder"
    rm -f "$E2E_PREFIX/drive_c/update.log"
  fi
  log_env uninstall
  timed "$name-uninstall" "poll 10" "start \"C:\\Program Files\\ZEM\\uninst.exe\" NOSHOW $log_switch" "exit 0" "elapsed exit" \
    "wait-gone Au_.exe" "elapsed copy-gone" "wait-gone cmd.exe" "wait-gone regsvr32.exe" "elapsed settled"
  keep_log uninstall "$1"
  check_removed "uninst.exe NOSHOW" yes
  prefix_down
}

# The client a silent install started, closed as a user would before an
# update (the update would close it itself, on the clock).
close_client() {
  e2e_drive "window title=ZEM class=ZemDemoClientWindow timeout=20000" "close" "wait-gone ZEM.exe" \
    >/dev/null 2>&1 || true
}

run_nsis() {
  prefix_up
  timed nsis-install "poll 10" "start $nsis_win /S" "exit 0" "elapsed exit" "elapsed settled"
  echo "nsis-files $(check_installed yes)" >>"$results"
  prefix_down
}

run_msi() {
  prefix_up
  timed msi-install "poll 10" "start C:\\windows\\system32\\msiexec.exe /quiet /i $msi_win" "exit 0" \
    "elapsed exit" "wait-gone msiexec.exe" "elapsed settled"
  echo "msi-files $(check_installed yes)" >>"$results"
  timed msi-uninstall "poll 10" "start C:\\windows\\system32\\msiexec.exe /quiet /x $msi_win" "exit 0" \
    "elapsed exit" "wait-gone msiexec.exe" "elapsed settled"
  check_removed "msiexec /x" no
  prefix_down
}

run_startup() {
  local target setup_win
  for target in "${targets[@]}"; do
    prefix_up
    if [ "$target" = win64 ]; then
      # Wine's own floor first: the driver's small test dialog, start to shown.
      timed floor-startup "poll 5" "start $(e2e_winpath "$ZEM_BUILD_DIR/tests/e2e/driver/zemdrive_testwin.exe")" \
        "window title=\"zemdrive test window\" class=#32770" "elapsed shown" "key Escape" "exit 3"
    fi
    # The welcome page (its one-click button 5007 shown); then the title-bar
    # close, and the prefix is ended with whatever still runs in it.
    setup_win=$(e2e_winpath "$(setup_exe_of "$target")")
    timed "$(figure "$target")-startup" "poll 5" "start $setup_win" \
      "window class=ZemSkinWindow control=5007 timeout=60000" "elapsed welcome" "close"
    [ ! -e "$E2E_PREFIX/$program_files" ] || fail "start-up run: something was installed"
    prefix_down
  done
}

echo "install bench: product $product_files files, $(du -sb --exclude=.made "$product" | cut -f1) bytes; $runs runs each"
for ((r = 1; r <= runs; r++)); do
  echo "install bench: run $r/$runs"
  # Alternate which side goes first, so that a slow spell of the machine
  # does not always fall on the same one.
  if ((r % 2)); then run_ours "$r" win64; run_msi; run_nsis; else run_nsis; run_msi; run_ours "$r" win64; fi
  if [ ${#targets[@]} -gt 1 ]; then run_ours "$r" win32; fi
  run_startup
done

median() { # NAME: the median of the values recorded as NAME, in seconds
  awk -v n="$1" '$1 == n { print $2 }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else printf "%.2f", v[int((NR + 1) / 2)] / 1000 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "nan" || b + 0 == 0) print "nan"; else printf "%.3f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r != "nan" && r <= t) ? "meets" : "misses" }'; }

zi=$(median zem-install-settled); mi=$(median msi-install-settled)
zu=$(median zem-uninstall-settled); mu=$(median msi-uninstall-settled)
zw=$(median zem-startup-welcome)
zsize=$(stat -c %s "$(setup_exe_of win64)"); msize=$(stat -c %s "$msi")
echo
printf '%-40s %10s %10s %8s %s\n' measure ZEMSetup msiexec ratio target
r=$(ratio "$zi" "$mi"); printf '%-40s %9ss %9ss %8s <= 0.60 %s\n' "install (NOSHOW vs /quiet /i)" "$zi" "$mi" "$r" "$(verdict "$r" 0.60)"
r=$(ratio "$zu" "$mu"); printf '%-40s %9ss %9ss %8s <= 1.00 %s\n' "uninstall (uninst NOSHOW vs /quiet /x)" "$zu" "$mu" "$r" "$(verdict "$r" 1.00)"
r=$(ratio "$zsize" "$msize"); printf '%-40s %10s %10s %8s <= 0.50 %s\n' "installer bytes (.exe vs .msi)" "$zsize" "$msize" "$r" "$(verdict "$r" 0.50)"
ni=$(median nsis-install-settled); nsize=$(stat -c %s "$nsis")
r=$(ratio "$zi" "$ni"); printf '%-40s %9ss %9ss %8s <= 0.45 %s\n' "install vs the LZMA-solid installer /S" "$zi" "$ni" "$r" "$(verdict "$r" 0.45)"
r=$(ratio "$zsize" "$nsize"); printf '%-40s %10s %10s %8s <= 0.95 %s\n' "installer bytes vs the LZMA-solid one" "$zsize" "$nsize" "$r" "$(verdict "$r" 0.95)"
printf '%-40s %9ss %10s %8s <= 0.5 s %s\n' "start to visible welcome page" "$zw" "-" "-" "$(verdict "$zw" 0.5)"
printf '%-40s %9ss %10s   (a small dialog program, start to shown)\n' "  Wine's start-up floor" "$(median floor-startup-shown)" "-"
printf '%-40s %9ss %9ss\n' "  install, until the program exited" "$(median zem-install-exit)" "$(median msi-install-exit)"
printf '%-40s %9ss %9ss\n' "  uninstall, until the program exited" "$(median zem-uninstall-exit)" "$(median msi-uninstall-exit)"
printf '%-40s %9ss %10s\n' "  uninstall, until Au_.exe ended" "$(median zem-uninstall-copy-gone)" "-"
zx=$(median zem-install-exit); zc=$(median zem-update-client); zd=$(median zem-update-settled)
printf '%-40s %10s %10s %8s\n' "an update in place beside a fresh install" update fresh ratio
r=$(ratio "$zc" "$zx"); printf '%-40s %9ss %9ss %8s <= 1.20 %s\n' "  start to the new client / to exit" "$zc" "$zx" "$r" "$(verdict "$r" 1.20)"
printf '%-40s %9ss %9ss %8s\n' "  until settled" "$zd" "$zi" "$(ratio "$zd" "$zi")"
printf '%-40s %10s %10s   (product: %s)\n' "  files installed" "$(awk '$1 == "zem-files" { print $2; exit }' "$results")" \
  "$(awk '$1 == "msi-files" { print $2; exit }' "$results")" "$product_files"
if [ ${#targets[@]} -gt 1 ]; then
  echo
  printf '%-40s %10s %10s %8s\n' "the 32-bit installer beside the 64-bit" "32-bit" "64-bit" ratio
  for m in install-settled uninstall-settled startup-welcome; do
    a=$(median "zem32-$m"); b=$(median "zem-$m")
    printf '%-40s %9ss %9ss %8s\n' "$m" "$a" "$b" "$(ratio "$a" "$b")"
  done
  a=$(stat -c %s "$(setup_exe_of win32)"); b=$zsize
  printf '%-40s %10s %10s %8s\n' "installer bytes" "$a" "$b" "$(ratio "$a" "$b")"
  printf '%-40s %10s\n' "files installed (32-bit)" "$(awk '$1 == "zem32-files" { print $2; exit }' "$results")"
fi
echo "raw runs (ms): $results"
