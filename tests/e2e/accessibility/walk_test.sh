#!/usr/bin/env bash
# A screen reader's walk through a normal install and a removal: on every
# page, view and prompt that opens, every shown object of the accessible
# tree has a name and a role (acc-named), and the key controls are there
# with the role, state and value a reader announces: the welcome page, the
# agreement and cancel prompts, the wizard's folder view, its progress view
# (the bar's value rises during the extraction) and finish view, then the
# uninstall page's confirm, progress and done views. The installer is
# driven by clicks here; the other tests of this folder drive it by default
# actions and by keys alone. The product is the demo product plus 3000
# small files, so that the progress views last long enough to be read.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/uninstaller/uninstall_checks.sh"

product=$E2E_SCRATCH/product
cp -a "$ZEM_BUILD_DIR/app/product" "$product"
for d in $(seq 1 30); do
  mkdir -p "$product/data/d$d"
  for f in $(seq 1 100); do printf 'file %d of folder %d\n' "$f" "$d" >"$product/data/d$d/f$f.txt"; done
done
bash "$ZEM_SOURCE_DIR/scripts/make-installer.sh" "$product" "$E2E_SCRATCH/setup.exe" --target "$E2E_TARGET" \
  >/dev/null || fail "make-installer failed"

drive "timeout 60000" "start $(e2e_winpath "$E2E_SCRATCH/setup.exe") /LOG=C:\\setup.log" \
  "window class=ZemSkinWindow control=5007" \
  "acc-list" "acc-named" \
  "acc-wait role=dialog name=安装Nubiset" \
  "acc-wait role=button name=最小化 state=-invisible" \
  "acc-wait role=button name=关闭 state=-invisible" \
  "acc-wait role=text name=欢迎使用Nubiset" \
  "acc-wait role=button name=一键安装 state=default,focusable,-unavailable" \
  "acc-wait role=checkbox name=我已阅读并同意 state=checked" \
  "acc-wait role=link name=《Nubiset用户许可协议》" \
  "acc-wait role=button name-has=自定义安装" \
  "click 5011" \
  "window class=ZemSkinWindow control=7001" \
  "acc-named" \
  "acc-wait role=dialog name=Nubiset用户许可协议" \
  "acc-wait role=edit state=readonly value-has=Nubiset" \
  "acc-wait role=button name=我知道了" \
  "acc-do role=button name=我知道了" \
  "window-gone" \
  "window class=ZemSkinWindow control=5007" \
  "click 5056" \
  "window class=ZemSkinWindow control=4010" \
  "acc-named" \
  "acc-wait role=dialog name=Nubiset提示" \
  "acc-wait role=text name=确定要退出安装吗？" \
  "acc-wait role=button name=确定" \
  "acc-wait role=button name=继续安装 state=focused" \
  "click 4011" \
  "window-gone" \
  "window class=ZemSkinWindow control=5007" \
  "untick 5010" \
  "acc-wait role=checkbox name=我已阅读并同意 state=-checked" \
  "acc-wait role=button name=一键安装 state=unavailable" \
  "tick 5010" \
  "click 5008" \
  "window class=ZemSkinWindow control=5017" \
  "acc-named" \
  "acc-wait role=edit name=安装目录: state=focusable,-readonly" \
  "set-text 5017 \"C:\\Program Files\"" \
  "acc-wait role=edit name=安装目录: value=\"C:\\Program Files\"" \
  "acc-wait role=button name=浏览" \
  "acc-wait role=button name=安装 state=default" \
  "click 5026" \
  "acc-wait role=progress name=安装进度 state=-invisible" \
  "acc-named" \
  "poll 200" \
  "acc-rises role=progress name=安装进度 timeout=120000" \
  "poll 50" \
  "window class=ZemSkinWindow control=5045 timeout=240000" \
  "acc-named" \
  "acc-wait role=text name=安装完成" \
  "acc-wait role=checkbox name=开机自动启动Nubiset state=checked" \
  "acc-wait role=button name=立即体验" \
  "acc-wait role=progress state=invisible" \
  "close" "exit 0" >"$E2E_SCRATCH/install.out" ||
  { cat "$E2E_SCRATCH/install.out"; fail "the install's accessible tree is incomplete"; }
expect_product_in "$PROGRAM_FILES/ZEM"

drive "timeout 60000" "start \"$UNINST\" $UNINSTALL_LOG_SWITCH" \
  "window class=ZemSkinWindow control=5017 process=Au_.exe" \
  "acc-named" \
  "acc-wait role=dialog name=卸载Nubiset" \
  "acc-wait role=text name=即将开始卸载您计算机上的Nubiset" \
  "acc-wait role=checkbox name=删除用户信息 state=-checked" \
  "acc-wait role=button name=取消" \
  "acc-wait role=button name=确定 state=default" \
  "click 5017" \
  "acc-wait role=progress name=卸载进度 state=-invisible timeout=20000" \
  "acc-named" \
  "window class=ZemSkinWindow control=5027 process=Au_.exe timeout=240000" \
  "acc-named" \
  "acc-wait role=text name=卸载完成" \
  "acc-wait role=button name=完成" \
  "click 5027" \
  "exit 0" "wait-gone Au_.exe timeout=120000" >"$E2E_SCRATCH/remove.out" ||
  { cat "$E2E_SCRATCH/remove.out"; fail "the removal's accessible tree is incomplete"; }
expect_product_removed
