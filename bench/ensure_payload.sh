#!/usr/bin/env bash
# Makes the payload folder OUT_DIR at SCALE (full|small) unless the one
# there was already made by the current make_payload.py at that scale.
# Prints the stamp file that marks it, so callers can tell whether files
# derived from the payload are older than it.
#   bench/ensure_payload.sh OUT_DIR SCALE
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$1
scale=$2
parent=$(dirname "$out")
mkdir -p "$parent"
stamp=$parent/.payload-$scale-$(sha1sum "$root/bench/make_payload.py" | cut -c1-12)
if [ ! -f "$stamp" ]; then
  rm -f "$parent"/.payload-*
  python3 "$root/bench/make_payload.py" "$out" --scale "$scale" >&2
  touch "$stamp"
fi
echo "$stamp"
