#!/usr/bin/env bash
# A run started by a plug-in ("PlugsMan"): the notice appears, counts 3, 2,
# 1 and closes by itself; then a silent install follows (exit code 0).
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

drive "timeout 60000" "start $SETUP_EXE PlugsMan" \
  "window class=ZemSkinWindow control=5021" "text 5021 3" "text 5021 2" "text 5021 1" \
  "exit 0 timeout=120000" ||
  fail "the plug-in run did not go as expected"
expect_log 'plug-in notice shown'
expect_log 'named call "NOSHOW" delivered'
expect_log 'welcome page hidden'
expect_product_in "$PROGRAM_FILES/ZEM"
expect_registered_install 'C:\Program Files\ZEM'
expect_client_running
# The notice's own time, from the trace: shown, then the welcome page's call.
stamp_ms() { date -d "$(grep -F -m1 -- "$1" "$SETUP_LOG" | cut -c1-23)" +%s%3N; }
shown=$(stamp_ms 'plug-in notice shown')
closed=$(stamp_ms 'named call "NOSHOW"')
elapsed_ms=$((closed - shown))
[ "$elapsed_ms" -ge 2500 ] && [ "$elapsed_ms" -le 6000 ] ||
  fail "the notice was up for ${elapsed_ms} ms, not about three seconds"
