#!/usr/bin/env bash
# Profile: where the time of a silent install of the install benchmark's
# product goes, phase by phase, for the 64-bit and the 32-bit installer (where this
# machine runs 32-bit code), medians of several runs. Not a test.
#   bench/install_profile.sh [RUNS]      (default 3)
# The product and the installers are bench/install_bench.sh's (made by it
# when missing or out of date). Each run installs with "NOSHOW /LOG=" into a
# fresh, warmed-up copy of the end-to-end template prefix, timed by
# zemdrive.exe as install_bench.sh times it (start to exit, and to no
# regsvr32.exe or msiexec.exe running any more: "settled"); beside it the
# same install without a log, for what the log itself costs.
# The phases come from the trace: the installer writes a timing mark at
# each phase's start ("mark NAME MS", MS counted from the process's
# creation: base/win/trace.h), and after the product's extraction its sums
# of the interleaved work ("ExtractTimings": the walk waiting for decoded
# bytes, writing files, progress reports; the decoding threads' decoding and
# contents-file writes, summed over both threads). A phase lasts from its
# mark to the next; "exit" from the last mark to the driver seeing the
# process gone. "unaccounted" is the median total less the sum of the
# phases' medians (the driver starts its clock just before CreateProcess,
# the marks at the process's creation; and medians do not add up exactly).
# ZEM_BENCH_NO_WIN32=1 leaves the 32-bit installer out.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}
ZEM_BENCH_PREPARE_ONLY=1 bash "$root/bench/install_bench.sh" | { grep -v '^!! SKIPPED' || true; }
source "$root/scripts/probe-win32.sh"
targets=(win64)
if [ -n "${ZEM_BENCH_NO_WIN32:-}" ]; then
  echo "!! SKIPPED: the 32-bit installer's profile: ZEM_BENCH_NO_WIN32 is set"
elif zem_probe_win32 "$root"; then
  targets+=(win32)
else
  echo "!! SKIPPED: the 32-bit installer's profile: $ZEM_WIN32_PROBE_WHY"
fi

export ZEM_SOURCE_DIR=$root ZEM_BUILD_DIR=$root/build/win64
unset ZEM_WINE_GRAPHICS
# shellcheck source=../tests/e2e/e2e_prefix.sh
source "$root/tests/e2e/e2e_prefix.sh"

work=$root/build/bench/install
out=$root/build/bench/profile
rm -rf "$out"
mkdir -p "$out/logs"
results=$out/results.txt
: >"$results"
keeper_pid=

fail() { echo "install profile: $*" >&2; exit 1; }
setup_exe_of() { if [ "$1" = win64 ]; then echo "$work/ZEMSetup-bench.exe"; else echo "$work/ZEMSetup-bench-$1.exe"; fi; }

prefix_up() {
  e2e_prefix_new
  e2e_drive "sleep 3600000" >/dev/null 2>&1 &
  keeper_pid=$!
  e2e_drive "sleep 1" >/dev/null || fail "Wine does not start in $E2E_PREFIX"
  sleep 1
}
prefix_down() {
  e2e_cleanup
  [ -z "$keeper_pid" ] || wait "$keeper_pid" 2>/dev/null || true
  keeper_pid=
}

# install TARGET RUN LOGGED: one silent install; appends "TARGET RUN LOGGED
# exit|settled MS" to the results and keeps the log.
install() {
  local target=$1 run=$2 logged=$3 steps output log_switch= try
  [ "$logged" = 0 ] || log_switch='/LOG=C:\profile.log'
  steps=$E2E_SCRATCH/steps.txt
  output=$E2E_SCRATCH/out.txt
  printf '%s\n' "timeout 600000" "poll 10" "start $(e2e_winpath "$(setup_exe_of "$target")") NOSHOW $log_switch" \
    "exit 0" "elapsed exit" "wait-gone regsvr32.exe" "wait-gone msiexec.exe" "elapsed settled" >"$steps"
  for try in 1 2 3; do
    e2e_drive "@$(e2e_winpath "$steps")" >"$output" 2>&1 && break
    if [ "$try" -lt 3 ] && grep -q 'failed: cannot start .*Internal error' "$output"; then
      echo "install profile: Wine could not start the installer; again"
      continue
    fi
    cat "$output" >&2
    fail "$target run $run: the install failed"
  done
  tr -d '\r' <"$output" | sed -n "s/^elapsed \([^ ]*\) \([0-9.]*\) ms$/$target $run $logged \1 \2/p" >>"$results"
  [ -f "$E2E_PREFIX/drive_c/Program Files/ZEM/ZEM.exe" ] || fail "$target run $run: nothing installed"
  if [ "$logged" = 1 ]; then
    cp "$E2E_PREFIX/drive_c/profile.log" "$out/logs/$target-run$run.log" || fail "$target run $run: no log"
  fi
}

echo "install profile: $runs runs of each installer, with and without a log"
for ((r = 1; r <= runs; r++)); do
  for target in "${targets[@]}"; do
    # Alternate which goes first, so that a slow spell of the machine does
    # not always fall on the same one.
    for logged in $( ((r % 2)) && echo 1 0 || echo 0 1); do
      prefix_up
      install "$target" "$r" "$logged"
      prefix_down
    done
  done
done

python3 - "$results" "$out/logs" "${targets[@]}" <<'PY'
import re, statistics, sys
results, logs, targets = sys.argv[1], sys.argv[2], sys.argv[3:]

# Rows: (label, how the value is found). A mark's phase lasts until the
# next mark; the extraction's parts are its sums.
ROWS = [
    ("start-up (process creation to the run's start)", "start-up"),
    ("self-check (SHA-256 of both packages)", "self-check"),
    ("unpacking the setup module, loading it", "setup-module"),
    ("preparation (configuration, plan, pages)", "preparation"),
    ("extraction, of which (sums on the walk's thread):", "extraction"),
    ("  decoding (waiting for the decoding threads)", "x:walk waiting"),
    ("  writing files (copied from the contents file)", "x:walk writing"),
    ("  progress reports", "x:walk reports"),
    ("  the rest (folders, the last chunks, clean-up)", "x:rest"),
    ("after the extraction", "extraction-end"),
    ("runtime (VC runtime MSI)", "runtime"),
    ("records (registry)", "records"),
    ("COM registration (regsvr32)", "com"),
    ("links, to the finish view", "links"),
    ("finish actions, closing the pages", "finish"),
    ("ending (setup module, update end)", "ending"),
    ("exit (last mark to the process gone)", "exit"),
    ("helpers ending (regsvr32, msiexec)", "settle"),
]
INFO = [
    ("decoding threads: decoding (sum over them)", "x:threads decoding"),
    ("decoding threads: contents file (sum)", "x:threads contents file"),
]

mark_re = re.compile(r"TraceMark: mark (\S+) ([0-9.]+)")
x_re = re.compile(r"ExtractTimings: files \d+, bytes \d+; walk: ([^;]*); decoding threads: ([^\r\n]*)")
pair_re = re.compile(r"([a-z][a-z ]*?) (\d+) ms")

times = {}  # (target, run, logged, what) -> ms
for line in open(results):
    target, run, logged, what, ms = line.split()
    times[(target, run, logged, what)] = float(ms)

def phases(target, run):
    text = open(f"{logs}/{target}-run{run}.log", encoding="utf-8", errors="replace").read()
    marks = [(float(t), name) for name, t in mark_re.findall(text)]
    marks.sort()
    p = {}
    if marks and marks[0][1] == "start":
        p["start-up"] = marks[0][0]
    for (t, name), (t2, _) in zip(marks, marks[1:]):
        p[name] = p.get(name, 0) + t2 - t
    ended = times.get((target, run, "1", "exit"))
    settled = times.get((target, run, "1", "settled"))
    if marks and ended is not None:
        p[marks[-1][1]] = p.get(marks[-1][1], 0) + max(0.0, ended - marks[-1][0])
    if ended is not None and settled is not None:
        p["settle"] = settled - ended
    found = x_re.findall(text)
    if found and "extraction" in p:
        walk, threads = found[-1]
        rest = p["extraction"]
        for name, ms in pair_re.findall(walk):
            p["x:walk " + name] = float(ms)
            rest -= float(ms)
        p["x:rest"] = rest
        for name, ms in pair_re.findall(threads):
            p["x:threads " + name] = float(ms)
    return p

def median(values):
    return statistics.median(values) if values else None

runs = sorted({k[1] for k in times}, key=int)
table = {}
for target in targets:
    per_run = [phases(target, r) for r in runs]
    col = {key: median([p[key] for p in per_run if key in p]) for _, key in ROWS + INFO}
    col["total"] = median([times[(target, r, "1", "settled")] for r in runs if (target, r, "1", "settled") in times])
    col["total-nolog"] = median([times[(target, r, "0", "settled")] for r in runs if (target, r, "0", "settled") in times])
    parts = [col[key] for label, key in ROWS if not key.startswith("x:") and col[key] is not None]
    col["unaccounted"] = col["total"] - sum(parts) if col["total"] is not None else None
    table[target] = col

def cell(v, total=None):
    if v is None:
        return f"{'-':>16}"
    share = f" {100 * v / total:4.1f}%" if total else "      "
    return f"{v / 1000:9.3f}s{share}"

print()
print(f"{'phase (medians of ' + str(len(runs)) + ' runs, silent install, with /LOG)':<52}" + "".join(f"{t:>16}" for t in targets))
for label, key in ROWS + [("unaccounted (total less the phases)", "unaccounted")]:
    print(f"{label:<52}" + "".join(cell(table[t][key], table[t]["total"]) for t in targets))
print(f"{'total, start to settled (with /LOG)':<52}" + "".join(cell(table[t]["total"]) for t in targets))
print(f"{'total, start to settled (the same without a log)':<52}" + "".join(cell(table[t]["total-nolog"]) for t in targets))
for label, key in INFO:
    print(f"{label:<52}" + "".join(cell(table[t][key]) for t in targets))
PY
echo "raw runs (ms): $results; logs: $out/logs"
