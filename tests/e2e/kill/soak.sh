#!/usr/bin/env bash
# The kill tests as a longer soak, outside ctest:
#   tests/e2e/kill/soak.sh SEEDS [FIRST_SEED] [SCENARIO...]
# runs kill_test.sh for SEEDS seeds from FIRST_SEED (default 1000, above the
# seeds CI runs) in each scenario (default: install uninstall overwrite;
# also update, update-inc, update-uninstall),
# two scenarios at a time, against the win64 build (ZEM_BUILD_DIR and
# ZEM_TARGET_BITS choose another). Prints every seed, and at the end how
# many runs passed; a failed run's output is kept in build/e2e/soak/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
seeds=${1:?usage: soak.sh SEEDS [FIRST_SEED] [SCENARIO...]}
first=${2:-1000}
shift $(( $# >= 2 ? 2 : 1 ))
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(install uninstall overwrite)
export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=${ZEM_BUILD_DIR:-$root/build/win64}
export ZEM_TARGET_BITS=${ZEM_TARGET_BITS:-64}
export E2E_DRIVER=$ZEM_BUILD_DIR/tests/e2e/driver/zemdrive.exe
out=$root/build/e2e/soak
mkdir -p "$out"

passed=0 failed=0
run_one() { # SCENARIO SEED: one seed, its output in a file of its own
  local log=$out/$1-$2.log
  if bash "$root/tests/e2e/kill/kill_test.sh" "$1" 1 "$2" >"$log" 2>&1; then
    rm -f "$log"
    echo "pass $1 $2"
  else
    echo "FAIL $1 $2 (see $log)"
  fi
}
results=$(mktemp)
for ((seed = first; seed < first + seeds; seed++)); do
  for scenario in "${scenarios[@]}"; do
    # Two at a time: the machine has two cores.
    while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n || true; done
    run_one "$scenario" "$seed" | tee -a "$results" &
  done
done
wait
passed=$(grep -c '^pass' "$results" || true)
failed=$(grep -c '^FAIL' "$results" || true)
rm -f "$results"
echo "kill soak: $passed passed, $failed failed"
[ "$failed" = 0 ]
