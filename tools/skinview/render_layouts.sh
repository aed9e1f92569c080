#!/bin/sh
# Renders every layout of the setup module's skin, each view of the paged
# layouts, to PNG pictures (needs Xvfb, Wine and ImageMagick):
#   tools/skinview/render_layouts.sh BUILD_DIR OUT_DIR
set -eu
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
skin="Z:$(echo "$build/staged/setup_module/skin/default" | tr / '\\')"
exe=$build/tools/skinview/skinview.exe
long='C:\Program Files\ZEM\plugins\messaging\resources\translations\zh_CN\a_rather_long_file_name_for_testing.qm'

render() {  # name layout options...
  name=$1; shift
  layout=$1; shift
  ZEM_WINE_GRAPHICS=x11 "$root/scripts/wine-run.sh" "$exe" "$skin" "$layout" "Z:$(echo "$out/$name.bmp" | tr / '\\')" "$@"
  convert "$out/$name.bmp" "$out/$name.png"
  rm -f "$out/$name.bmp"
}

  render index CEDSetupIndex
  render index_unticked CEDSetupIndex --untick 5010 --disable 5007 --disable 5008
  render onekey_progress CEDSetupOneKey --text "15009=抽取：$long" --progress 15010=42 --text 15011=42%
  render onekey_finish CEDSetupOneKey --hide 15007 --show 15014
  render guide_folder CEDSetupGuide --insert '5017=C:\Program Files\ZEM'
  render guide_progress CEDSetupGuide --hide 5013 --show 5032 --text "5034=抽取：$long" --progress 5035=67 --text 5036=67%
  render guide_finish CEDSetupGuide --hide 5013 --show 5039
  render uninstall_confirm CEDSetupUninstall
  render uninstall_progress CEDSetupUninstall --hide 5011 --show 5019 --text "5021=$long" --progress 5022=35 --text 5070=35%
  render uninstall_done CEDSetupUninstall --hide 5011 --show 5024 --text "10001=您成功卸载Nubiset,谢谢使用！"
  render retry_running CEDSetupRetry
  render retry_file CEDSetupRetry --text "5007=替换的目标文件$long" --text "5009=被占用，安装无法继续，请稍后再试"
  render cancel CEDSetupCancel
  render failure CEDSetupFailure
  render agreement CEDSetupProrocl --insert-string 7001=692
  render plugin_notice CEDUpdateInstallAutomatically
  for corner in lt lb rt rb; do
    render "tooltip_$corner" CEDToolTips --tooltip $corner --text 1002=输入错误 --text 1003=您输入的路径有误，请检查后重新输入！
  done
