#!/usr/bin/env bash
# The build's zempack.exe (the 32-bit one in the win32 build) packs a
# product-like folder whose stream spans two chunks under Wine, within its
# own address space, into exactly the bytes the native packer writes, and
# extracts that package back into the same tree.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new

native=$ZEM_SOURCE_DIR/build/native/tools/zempack/zempack
exe=$ZEM_BUILD_DIR/tools/zempack/zempack.exe
[ -x "$native" ] || e2e_fail "no native zempack at $native (build the native build)"

payload=$E2E_SCRATCH/payload
python3 "$ZEM_SOURCE_DIR/bench/make_payload.py" "$payload" --scale small >/dev/null ||
  e2e_fail "cannot make the payload"
# One large file takes the stream past the first 50,000,000-byte chunk:
# text-like records, then a block of random bytes over and over. Each
# chunk's filter follows the census of its x86 calls, which both builds must
# take alike (the PE files of the payload give it calls to count); the
# repeated block keeps the encoder quick (text-like records all the way
# took most of the test's time in the 32-bit packer, which runs one
# compression at a time).
python3 - "$payload/media/recordings.log" <<'PY'
import random, sys, os
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
rng = random.Random(20261216)
words = "call video chat group status invite transfer contact history".split()
with open(sys.argv[1], "wb") as out:
    size = 0
    while size < 4_000_000:
        line = ("%08d %s %s\n" % (rng.randrange(10**8), rng.choice(words),
                                  "-".join(rng.choice(words) for _ in range(8)))).encode()
        out.write(line)
        size += len(line)
    block = rng.randbytes(4096)
    while size < 46_000_000:
        out.write(block)
        size += len(block)
PY

"$native" pack "$payload" "$E2E_SCRATCH/native.xml" "$E2E_SCRATCH/native.bin" >/dev/null ||
  e2e_fail "the native pack failed"
[ "$(stat -c %s "$E2E_SCRATCH/native.bin")" -gt 0 ] || e2e_fail "the native pack is empty"
e2e_run "$exe" pack "$(e2e_winpath "$payload")" "$(e2e_winpath "$E2E_SCRATCH/wine.xml")" \
  "$(e2e_winpath "$E2E_SCRATCH/wine.bin")" >/dev/null || e2e_fail "zempack.exe pack failed"
cmp "$E2E_SCRATCH/native.xml" "$E2E_SCRATCH/wine.xml" || e2e_fail "the catalogs differ"
cmp "$E2E_SCRATCH/native.bin" "$E2E_SCRATCH/wine.bin" || e2e_fail "the data streams differ"

e2e_run "$exe" extract "$(e2e_winpath "$E2E_SCRATCH/wine.xml")" "$(e2e_winpath "$E2E_SCRATCH/wine.bin")" \
  "$(e2e_winpath "$E2E_SCRATCH/out")" >/dev/null || e2e_fail "zempack.exe extract failed"
diff -r "$payload" "$E2E_SCRATCH/out" >/dev/null || e2e_fail "the extracted tree differs from the payload"
echo "zempack.exe (${ZEM_TARGET_BITS}-bit): $(stat -c %s "$E2E_SCRATCH/wine.bin") bytes, identical to the native pack"
