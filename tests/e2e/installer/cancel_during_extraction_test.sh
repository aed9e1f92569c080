#!/usr/bin/env bash
# Cancel during the extraction of a normal install: the cancel prompt
# pauses the extraction; confirming quits with 1602 and leaves only what was
# there before (no program folder, nothing in the temporary folder, no
# records). The product is the demo product plus 3000 small files, so that
# the extraction lasts long enough to be cancelled.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

product=$E2E_SCRATCH/product
cp -a "$ZEM_BUILD_DIR/demo/product" "$product"
for d in $(seq 1 30); do
  mkdir -p "$product/data/d$d"
  for f in $(seq 1 100); do printf 'file %d of folder %d\n' "$f" "$d" >"$product/data/d$d/f$f.txt"; done
done
bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$product" "$E2E_SCRATCH/setup.exe" --target "$E2E_TARGET" \
  >/dev/null || fail "make-installer failed"
mkdir -p "$E2E_PREFIX/drive_c/Program Files/Common Files/kept"

drive "timeout 60000" "start $(e2e_winpath "$E2E_SCRATCH/setup.exe") /LOG=C:\\setup.log" \
  "window class=ZemSkinWindow control=5007" "tick 5010" "click 5007" \
  "window class=ZemSkinWindow control=15012" "click 15012" \
  "window class=ZemSkinWindow control=4010" "file-has C:\\setup.log \"OnSetupCommand: pause\"" \
  "click 4010" "exit 1602" ||
  fail "cancelling did not go as a user would see it"
expect_log 'OnSetupCommand: pause'
expect_log 'reason 117'
expect_log 'stopping the extraction'
expect_no_file "$PROGRAM_FILES/ZEM"
expect_file "$PROGRAM_FILES/Common Files/kept"
expect_no_key "$UNINSTALL_KEY"
expect_no_value "$RUN_KEY" ZEM
expect_temp_clean
