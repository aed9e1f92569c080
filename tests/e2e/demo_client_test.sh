#!/usr/bin/env bash
# The demo product's ZEM.exe in a fresh prefix: its window "ZEM" appears, the
# title-bar close ends it with exit code 0, and no ZEM.exe is left.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

client=$(e2e_winpath "$ZEM_BUILD_DIR/demo/product/ZEM.exe")
e2e_drive "start $client" "window title=ZEM class=ZemDemoClientWindow" \
  "close" "exit 0" "wait-gone ZEM.exe"
