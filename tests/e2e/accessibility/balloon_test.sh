#!/usr/bin/env bash
# The wizard's input-error balloon as a screen reader finds it: a tooltip
# object whose name is the balloon's text (title and message), read at
# once (the balloon closes by itself after two seconds); the folder view
# behind it keeps its named tree.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"

drive "timeout 60000" "start $SETUP_EXE" \
  "window class=ZemSkinWindow control=5008" \
  "click 5008" \
  "window class=ZemSkinWindow control=5017" \
  "set-text 5017 \"\"" \
  "click 5026" \
  "window class=ZemSkinWindow control=1003 timeout=5000" \
  "acc-wait role=tooltip name=\"输入错误 您输入的路径有误，请检查后重新输入！\" timeout=1500" \
  "window class=ZemSkinWindow control=5017" \
  "acc-named" \
  "close" \
  "window class=ZemSkinWindow control=4010" \
  "click 4010" \
  "exit 1602" >"$E2E_SCRATCH/out" ||
  { cat "$E2E_SCRATCH/out"; fail "the balloon is not read as its text"; }
