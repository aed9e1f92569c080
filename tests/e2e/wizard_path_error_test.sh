#!/usr/bin/env bash
# The wizard with an empty folder box on the real ZEMSetup.exe: Install
# shows the error balloon (strings 397 "输入错误" and 739) and the page
# stays in the folder view; the balloon is still up a second later and
# gone by itself within a few more; shown again, a key press closes it at
# once. Then the window's close button and the cancel prompt end the run
# with 1602. A folder a user filled beforehand (a planted DLL in
# C:\Planted\ZEM) gets the refusal balloon (string 791) and is left as it
# was; the user can still choose another folder.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

setup=$(e2e_winpath "$ZEM_BUILD_DIR/app/ZEMSetup.exe")
cat >"$E2E_SCRATCH/steps.txt" <<STEPS
start $setup
window title=安装Nubiset control=5008 timeout=60000
click 5008
window title=安装Nubiset control=5017
set-text 5017 ""
click 5026
window class=ZemSkinWindow control=1003 timeout=5000
text 1002 输入错误
text 1003 您输入的路径有误，请检查后重新输入！
window-stays 800
window-gone timeout=3000
window title=安装Nubiset control=5017 timeout=0
click 5026
window class=ZemSkinWindow control=1003 timeout=5000
key A
window-gone timeout=1000
window title=安装Nubiset control=5026
close
window class=ZemSkinWindow control=4010
click 4010
exit 1602
STEPS
e2e_drive "@$(e2e_winpath "$E2E_SCRATCH/steps.txt")" >"$E2E_SCRATCH/out" ||
  { cat "$E2E_SCRATCH/out"; e2e_fail "the error balloon did not behave"; }

mkdir -p "$E2E_PREFIX/drive_c/Planted/ZEM"
printf 'planted' >"$E2E_PREFIX/drive_c/Planted/ZEM/version.dll"
cat >"$E2E_SCRATCH/planted.txt" <<STEPS
start $setup
window title=安装Nubiset control=5008 timeout=60000
click 5008
window title=安装Nubiset control=5017
set-text 5017 C:\\Planted
click 5026
window class=ZemSkinWindow control=1003 timeout=5000
text 1002 输入错误
text 1003 该文件夹中已有其他文件，或是一个链接，请选择一个空文件夹！
key A
window-gone timeout=1000
window title=安装Nubiset control=5026
close
window class=ZemSkinWindow control=4010
click 4010
exit 1602
STEPS
e2e_drive "@$(e2e_winpath "$E2E_SCRATCH/planted.txt")" >"$E2E_SCRATCH/out" ||
  { cat "$E2E_SCRATCH/out"; e2e_fail "the refusal balloon did not behave"; }
[ "$(ls -A "$E2E_PREFIX/drive_c/Planted/ZEM")" = "version.dll" ] || e2e_fail "the planted folder changed"
