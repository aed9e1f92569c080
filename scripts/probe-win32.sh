#!/usr/bin/env bash
# Can this machine run the 32-bit Windows build? Source this file, then
#   zem_probe_win32 ROOT    # 0 when a 32-bit program ran; otherwise 1 and
#                           # ZEM_WIN32_PROBE_WHY says why
# The probe runs the 32-bit zempack.exe --help under Wine in the win32
# build's own test prefix: not every kernel runs 32-bit code (IA-32
# emulation can be compiled out or switched off), and the 32-bit Wine loader
# may be missing.
#
# Where the kernel refuses 32-bit programs there is no fallback: Debian 12's
# qemu-user (7.2) does run Wine's 32-bit loader (qemu-i386, with
# WINELOADERNOEXEC=1 and an i386 binfmt_misc handler of one's own), but
# each 32-bit process then takes 2 to 2.5 minutes to start (the loader's
# address-space reservations, which qemu 7.2 answers elsewhere, retried
# some 130,000 times), against 0.06 s natively: the suite's few hundred
# process starts would take hours.

#   zem_probe_win32_loader  # 0 when Wine's 32-bit loader runs here (no
#                           # build needed); otherwise 1 and the reason

zem_probe_win32_loader() {
  local out
  ZEM_WIN32_PROBE_WHY=
  if [ ! -x /usr/lib/wine/wine ]; then
    ZEM_WIN32_PROBE_WHY="Wine's 32-bit loader /usr/lib/wine/wine is missing (package wine32:i386)"
    return 1
  fi
  if ! out=$(/usr/lib/wine/wine --version 2>&1); then
    ZEM_WIN32_PROBE_WHY="this machine's kernel cannot run 32-bit programs: Wine's 32-bit loader fails with '$(tr '\n' ' ' <<<"$out" | sed 's/^.*: //' | cut -c1-120)'"
    return 1
  fi
  return 0
}

zem_probe_win32() {
  local root=$1 exe out
  exe=$root/build/win32/tools/zempack/zempack.exe
  zem_probe_win32_loader || return 1
  if [ ! -f "$exe" ]; then
    ZEM_WIN32_PROBE_WHY="$exe is not built"
    return 1
  fi
  if ! out=$(timeout 120 bash "$root/scripts/wine-run.sh" --prefix="$root/build/wine-prefix-win32" \
               "$exe" --help 2>&1) || ! grep -q zempack <<<"$out"; then
    ZEM_WIN32_PROBE_WHY="this machine cannot run 32-bit programs under Wine (the 32-bit zempack.exe --help failed: $(tr '\n' ' ' <<<"$out" | cut -c1-200))"
    return 1
  fi
  return 0
}
