#!/usr/bin/env bash
# The test command: installs what is missing, builds all three builds and
# runs every test, native and under Wine (the i686 build is compiled and
# linked only: nothing 32-bit runs on these machines).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh" native win64 win32

status=0
echo "== native tests"
ctest --test-dir "$root/build/native" -L native -j"$(nproc)" --output-on-failure --timeout 900 || status=1
echo "== Windows tests under Wine"
ctest --test-dir "$root/build/win64" -L wine -j"$(nproc)" --output-on-failure --timeout 900 || status=1
exit $status
