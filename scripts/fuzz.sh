#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) for the stream decoder, catalog parser, install configuration,
# string table file and named-call parser, and runs each for a bounded time:
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60)
# Seed corpora come from tests/fuzz/seeds/<target>; findings are written to
# build/fuzz/findings/<target>.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
bash "$root/scripts/install-packages.sh"
dir=$root/build/fuzz
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DZEM_FUZZ=ON -DZEM_BUILD_TESTS=ON \
    -DZEM_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target fuzz_stream_decoder fuzz_catalog_parser fuzz_install_config fuzz_string_table fuzz_named_call >/dev/null
status=0
for target in stream_decoder catalog_parser install_config string_table named_call; do
  corpus=$dir/corpus/$target
  findings=$dir/findings/$target
  mkdir -p "$corpus" "$findings"
  seeds=$root/tests/fuzz/seeds/$target
  echo "== fuzz_$target for ${seconds}s"
  if ! "$dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -rss_limit_mb=4096 -artifact_prefix="$findings/" -print_final_stats=1 \
      "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | grep -E '^(stat::|==|SUMMARY|INFO: Done|#[0-9]+ +DONE)' ; then
    :
  fi
  if ls "$findings"/crash-* "$findings"/timeout-* "$findings"/oom-* >/dev/null 2>&1; then
    echo "fuzz_$target: findings in $findings"
    status=1
  fi
done
exit $status
