#!/usr/bin/env bash
# Screenshots of real runs of the installer and the uninstaller under Xvfb
# with Wine's X11 driver (needs the win64 build, Xvfb and ImageMagick):
#   tools/screenshots/real_run_shots.sh OUT_DIR
# Each run happens in a fresh prefix of its own and is driven as a user
# would drive it; a picture is taken at each view and prompt the flows open.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=$root/build/win64 ZEM_WINE_GRAPHICS=x11
source "$root/tests/e2e/e2e_prefix.sh"

shot() {  # NAME [SECONDS]: the part of the screen the windows are in
  sleep "${2:-0.7}"
  import -window root -crop 1000x560+140+120 +repage "$out/$1.png"
  echo "shot $1"
}

# A product big enough to be caught in the middle of its extraction.
big=$root/build/screenshots/product
if [ ! -f "$root/build/screenshots/setup.exe" ]; then
  rm -rf "$big" && mkdir -p "$big" && cp -a "$ZEM_BUILD_DIR/app/product/." "$big"
  for d in $(seq 1 30); do
    mkdir -p "$big/data/d$d"
    for f in $(seq 1 100); do printf 'file %d of %d\n' "$f" "$d" >"$big/data/d$d/f$f.txt"; done
  done
  bash "$root/scripts/make-installer.sh" "$big" "$root/build/screenshots/setup.exe" --target win64 >/dev/null
fi

new_run() {
  e2e_cleanup >/dev/null 2>&1 || true
  e2e_prefix_new
  source "$root/tests/e2e/installer/install_checks.sh"
  source "$root/tests/e2e/uninstaller/uninstall_checks.sh"
}
in_background() { e2e_run "$@" >/dev/null 2>&1 & }
setup_window() { drive "window class=ZemSkinWindow control=$1 process=${2:-ZEMSetup.exe} timeout=${3:-30000}" "${@:4}"; }

# 1. A normal install: welcome, agreement, progress, cancel prompt, finish.
new_run
in_background "$(e2e_winpath "$root/build/screenshots/setup.exe")"
setup_window 5007 setup.exe; shot 01_welcome
setup_window 5011 setup.exe 30000 "click 5011"
drive "window class=ZemSkinWindow control=7001 process=setup.exe"; shot 02_agreement
drive "window class=ZemSkinWindow control=7001 process=setup.exe" "key Escape"
setup_window 5007 setup.exe 30000 "tick 5010" "click 5007"
setup_window 15012 setup.exe 30000 "text 15009 f"; shot 03_one_click_progress 0.2
setup_window 15012 setup.exe 30000 "click 15012"
drive "window class=ZemSkinWindow control=4011 process=setup.exe"; shot 04_cancel_prompt
drive "window class=ZemSkinWindow control=4011 process=setup.exe" "click 4011"
setup_window 15019 setup.exe 120000; shot 05_one_click_finish
setup_window 15019 setup.exe 30000 "untick 15018" "close"

# 2. The client runs: the running-client prompt; then a product file in use.
new_run
in_background "$(e2e_winpath "$ZEM_BUILD_DIR/demo/product/ZEM.exe")"
drive "wait-process ZEM.exe"
in_background $SETUP_EXE
setup_window 5013; shot 06_prompt_client_running
setup_window 5013 ZEMSetup.exe 30000 "click 5014"
drive "wait-gone ZEMSetup.exe timeout=30000"
new_run
mkdir -p "$PROGRAM_FILES/ZEM"
(drive "hold \"C:\\Program Files\\ZEM\\ZEM-Guard.exe\"" "start $SETUP_EXE" \
   "window class=ZemSkinWindow control=5007" "tick 5010" "click 5007" \
   "window class=ZemSkinWindow control=5013 timeout=60000" "sleep 6000" "release" "click 5013" \
   "window class=ZemSkinWindow control=15019 timeout=60000" "close" "exit 0" >/dev/null) &
sleep 1; setup_window 5013 ZEMSetup.exe 60000; shot 07_prompt_file_in_use
wait

# 3. A plug-in run: the notice.
new_run
in_background $SETUP_EXE PlugsMan
setup_window 5021 ZEMSetup.exe 30000 "text 5021 3"; shot 08_plugin_notice
drive "wait-gone ZEMSetup.exe timeout=120000"

# 4. The wizard: folder view and the error balloon (taken while the click
#    that raised it is still inside the balloon's own loop).
new_run
in_background $SETUP_EXE
setup_window 5008 ZEMSetup.exe 60000 "click 5008"
setup_window 5026; shot 09_wizard_folder
(setup_window 5026 ZEMSetup.exe 30000 "set-text 5017 \"\"" "click 5026" >/dev/null) &
shot 10_wizard_error_balloon 1.2
wait
sleep 3  # the balloon closes by itself after two seconds
setup_window 5026 ZEMSetup.exe 30000 "close"
setup_window 4010 ZEMSetup.exe 30000 "click 4010"
drive "wait-gone ZEMSetup.exe timeout=60000" || true

# 5. The uninstaller: confirm, progress (the big product), done.
new_run
drive "timeout 180000" "start $(e2e_winpath "$root/build/screenshots/setup.exe") NOSHOW" "exit 0" >/dev/null
drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=20000" "close" >/dev/null
in_background "C:\\Program Files\\ZEM\\uninst.exe"
setup_window 5017 Au_.exe; shot 12_uninstall_confirm
setup_window 5017 Au_.exe 30000 "click 5017"
setup_window 5021 Au_.exe 30000 "sleep 700"; shot 13_uninstall_progress
setup_window 5027 Au_.exe 120000; shot 14_uninstall_done
setup_window 5027 Au_.exe 30000 "click 5027"
drive "wait-gone Au_.exe timeout=60000"
e2e_cleanup
echo "pictures in $out"
