#!/usr/bin/env bash
# A run cut short at any moment is repaired by running the installer again.
#   kill_test.sh SCENARIO SEEDS [FIRST_SEED]
# For each seed (FIRST_SEED, FIRST_SEED+1, ...; default 1) a fresh prefix;
# the scenario's run is started and every process of the prefix is ended
# at a moment drawn from the seed, as a power cut or a deployment tool's
# time limit would (wineserver -k). Then the installer runs silently again
# and must end with 0 and leave exactly what an uninterrupted install
# leaves: every product file byte-equal, the records, links and start-up
# value; and the recorded QuietUninstallString must then remove it all.
# Scenarios:
#   install    a silent install is cut short
#   uninstall  a silent uninstall of a finished install is cut short
#   overwrite  a second silent install over a finished one is cut short
#              (an update in place: while it stages, swaps, or after)
#   update     version 2 of the product (tests/e2e/installer/update_products.sh)
#              over version 1 is cut short: right after the cut the folder
#              holds version 1 or version 2 whole, or the update's journal
#              is there to end it; the rerun (version 2 again) leaves
#              version 2 whole
#   update-inc the same with version 2 as an update (mode "1")
#   update-uninstall  version 2 over version 1 is cut short, then the
#              recorded QuietUninstallString ends the update and removes
#              the product, leaving nothing
# Every seed is printed with its moment, so that a failure can be replayed:
#   kill_test.sh install 1 SEED
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
scenario=${1:?scenario: install, uninstall or overwrite}
seeds=${2:-1}
first=${3:-1}
case "$scenario" in
  install | uninstall | overwrite | update | update-inc | update-uninstall) ;;
  *) e2e_fail "unknown scenario '$scenario'" ;;
esac

product=$ZEM_BUILD_DIR/app/product

# The moments: a silent install of the demo product takes 2-6 s here, a
# removal a little less; the window reaches a little past their ends.
# Version 2 carries 3,000 small files more, so that its staging lasts a
# few seconds: its runs take 3-8 s here, longer on a busy machine.
window_ms() { case "$1" in install) echo 6000 ;; uninstall) echo 5000 ;; overwrite) echo 8000 ;; *) echo 4500 ;; esac; }

# Ends every process of the prefix at once, with no chance to clean up. A
# cut in the first moments can come before the program has started the
# prefix's server: that server then starts after the kill, and waiting for
# its end would wait for ever (the installer starts the client). So the
# wait is bounded, and the kill repeated until the server is gone.
power_cut() {
  local try
  for try in 1 2 3 4 5 6; do
    WINEPREFIX=$E2E_PREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    if WINEPREFIX=$E2E_PREFIX timeout 10 /usr/lib/wine/wineserver -w 2>/dev/null; then
      return 0
    fi
  done
  e2e_fail "the prefix's server outlived six kills"
}

# start_then_cut MS PROGRAM ARGS...: starts the program in the prefix and
# cuts the power MS milliseconds later (or once it has ended by itself).
start_then_cut() {
  local ms=$1 pid
  shift
  # Started once: a run that the cut ends is never started again.
  e2e_run_once "$@" >/dev/null 2>&1 &
  pid=$!
  e2e_wait_until 10 prefix_server_up || true
  sleep "$(awk -v ms="$ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
  power_cut
  # A cut before the program had its server up cut nothing: the program
  # runs on. It gets a bounded while to end, then the power is cut again.
  if ! e2e_wait_until 30 program_ended "$pid"; then
    power_cut
    kill_prefix_clients
  fi
  wait "$pid" 2>/dev/null || true
  # The machine comes back up for the programs after the cut.
  e2e_server_up
}
program_ended() { ! kill -0 "$1" 2>/dev/null; }

# The moment of a cut counts from the prefix's server being up (the test's
# prefix starts with it up; after a cut the program starts it): a cut
# before that cuts nothing of the program's, only Wine's own start of the
# prefix, which no installer meets on Windows.
prefix_server_up() {
  local proc
  for proc in /proc/[0-9]*; do
    case "$(cat "$proc/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
    if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$E2E_PREFIX"; then
      return 0
    fi
  done
  return 1
}

# Wine's client processes of the prefix that outlived its server (one stuck
# in its start when the server went) never end by themselves.
kill_prefix_clients() {
  local proc
  for proc in /proc/[0-9]*; do
    if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$E2E_PREFIX"; then
      kill -9 "${proc#/proc/}" 2>/dev/null || true
    fi
  done
}

# Each install writes a log of its own (a log file is only ever made new).
silent_install() {
  remove_logs
  drive "timeout 180000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "$1"
}

# What an uninterrupted silent install leaves.
expect_complete_install() {
  local folder=$PROGRAM_FILES/ZEM name
  while IFS= read -r name; do
    [ "$name" = ./build.ini ] && continue  # a finished silent install deletes it
    cmp -s "$product/$name" "$folder/$name" || fail "$name is missing or differs from the product's"
  done < <(cd "$product" && find . -type f)
  expect_no_file "$folder/build.ini"
  # Nothing but the product's files (a half-written temporary or stray file
  # would show here).
  local extra
  extra=$(comm -13 <(cd "$product" && find . -type f | grep -vx './build.ini' | sort) \
                   <(cd "$folder" && find . -type f | sort) | grep -v '^\./uninst\.dat$' || true)
  [ -z "$extra" ] || fail "files the product does not have: $(head -n 3 <<<"$extra" | tr '\n' ' ')"
  expect_registered_install 'C:\Program Files\ZEM'
  expect_value "$RUN_KEY" ZEM '"C:\Program Files\ZEM\ZEM.exe"'
}

remove_with_quiet_string() {
  local quiet
  quiet=$(e2e_reg_query "$UNINSTALL_KEY" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
  [ -n "$quiet" ] || fail "no QuietUninstallString"
  remove_logs
  drive "timeout 120000" "start $quiet $UNINSTALL_LOG_SWITCH" "exit 0" "wait-gone Au_.exe timeout=120000" ||
    fail "the silent uninstall did not end with 0"
  expect_no_file "$PROGRAM_FILES/ZEM/ZEM.exe"
  expect_no_key "$UNINSTALL_KEY"
  expect_no_value "$RUN_KEY" ZEM
  expect_no_file "$USER_FOLDER/Desktop/Nubiset.LNK"
  expect_no_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset"
}

# What the driver said, and the windows there are, go to the log when
# the client cannot be closed.
close_client() {
  local said
  if client_running; then
    said=$(drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=20000" "close" \
      "wait-gone ZEM.exe" 2>&1) || {
      printf '%s\n' "$said" >&2
      drive "windows" >&2 || true
      fail "cannot close the client"
    }
  fi
}

# Version 2 for the update scenarios, made once; it outlives each seed's
# prefix.
products=
case "$scenario" in
  update*)
    products=$(mktemp -d "$ZEM_BUILD_DIR/kill-products.XXXXXX")
    trap 'rm -rf "$products"' EXIT
    e2e_prefix_new
    source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
    source "$ZEM_SOURCE_DIR/tests/e2e/installer/update_products.sh"
    make_update_products big
    cp -a "$E2E_SCRATCH"/v2* "$products/"
    e2e_cleanup
    ;;
esac
update_exe() { e2e_winpath "$products/$([ "$scenario" = update-inc ] && echo v2-update.exe || echo v2.exe)"; }
update_tree() { [ "$scenario" = update-inc ] && echo "$products/v2-update-tree" || echo "$products/v2"; }

# Right after a cut: the folder holds one version whole, or the journal
# of the update that ends it is there.
expect_one_version_or_journal() {
  local folder=$PROGRAM_FILES/ZEM tree
  if [ -e "$folder.zem-update/journal" ]; then
    echo "kill test: after the cut: the update's journal, $(grep '^phase=' "$folder.zem-update/journal")"
    return 0
  fi
  for tree in "$ZEM_BUILD_DIR/app/product" "$(update_tree)"; do
    if diff -q <(cd "$tree" && find . -type f | grep -vx './build.ini' | sort) \
               <(cd "$folder" 2>/dev/null && find . -type f | grep -vx './build.ini' | grep -vx './uninst.dat' | sort) \
               >/dev/null 2>&1; then
      local name same=1
      while IFS= read -r name; do
        [ "$name" = ./build.ini ] && continue
        cmp -s "$tree/$name" "$folder/$name" || same=0
      done < <(cd "$tree" && find . -type f)
      if [ $same = 1 ]; then
        echo "kill test: after the cut: $([ "$tree" = "$(update_tree)" ] && echo "version 2" || echo "version 1") whole"
        return 0
      fi
    fi
  done
  fail "after the cut the folder holds neither version whole, and no journal is there"
}

for ((seed = first; seed < first + seeds; seed++)); do
  RANDOM=$seed
  ms=$(( (RANDOM * 32768 + RANDOM) % $(window_ms "$scenario") ))
  echo "kill test: $scenario seed $seed: the power is cut after $ms ms"
  e2e_prefix_new
  [ -n "$products" ] && trap 'rm -rf "$products"; e2e_cleanup' EXIT
  source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
  fail() { show_log; e2e_fail "$scenario seed $seed ($ms ms): $*"; }
  case "$scenario" in
    install)
      start_then_cut "$ms" "$ZEM_BUILD_DIR/app/ZEMSetup.exe" NOSHOW
      ;;
    uninstall)
      silent_install "the first install failed"
      close_client
      start_then_cut "$ms" "$PROGRAM_FILES/ZEM/uninst.exe" NOSHOW
      ;;
    overwrite)
      silent_install "the first install failed"
      close_client
      start_then_cut "$ms" "$ZEM_BUILD_DIR/app/ZEMSetup.exe" NOSHOW
      ;;
    update*)
      source "$ZEM_SOURCE_DIR/tests/e2e/installer/update_products.sh"
      silent_install "the first install failed"
      close_client
      start_then_cut "$ms" "$products/$([ "$scenario" = update-inc ] && echo v2-update.exe || echo v2.exe)" NOSHOW
      expect_one_version_or_journal
      ;;
  esac
  case "$scenario" in
    update-uninstall)
      close_client
      remove_with_quiet_string
      expect_no_file "$PROGRAM_FILES/ZEM"
      expect_no_file "$PROGRAM_FILES/ZEM.zem-update"
      ;;
    update | update-inc)
      remove_logs
      drive "timeout 180000" "start $(update_exe) NOSHOW /LOG=C:\\setup.log" "exit 0" ||
        fail "version 2 after the cut did not end with 0"
      close_client
      expect_whole_version "$(update_tree)" "$([ "$scenario" = update-inc ] && echo 1.0.0.1 || echo 2.0.0.7)"
      close_client
      remove_with_quiet_string
      ;;
    *)
      silent_install "the install after the cut did not end with 0"
      expect_complete_install
      close_client
      remove_with_quiet_string
      ;;
  esac
  e2e_cleanup
  echo "kill test: $scenario seed $seed: repaired, then removed"
done
