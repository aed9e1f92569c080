#!/usr/bin/env bash
# The roll back of an update cut short puts back only the product's own
# links, and never through a link. The per-user link folders are the
# user's: before a roll back a user can put anything at a link's path and
# then turn that path into a link to a file of the machine. Here an update
# was cut short once swapped (a hand-made journal and snapshot in the
# update's work folder C:\Program Files\ZEM.zem-update, as the installer
# leaves them), the snapshot keeps the user's bytes for the program group's
# help link and the real client link, and the help link's path is a host
# symbolic link to a DLL in Program Files. The next silent run rolls the
# update back: the DLL stays as it was, the log says why, and the product's
# own link is put back byte for byte.
set -euo pipefail
source "${ZEM_SOURCE_DIR:-$(dirname "$0")/../../..}/tests/e2e/e2e_prefix.sh"
e2e_prefix_new
source "$ZEM_SOURCE_DIR/tests/e2e/installer/install_checks.sh"
source "$ZEM_SOURCE_DIR/tests/e2e/installer/update_products.sh"

hex() { xxd -p | tr -d '\n'; }
text_hex() { printf '%s' "$1" | hex; }

install_version_1
user=$(basename "$USER_FOLDER")
programs="Microsoft/Windows/Start Menu/Programs"
group=$USER_FOLDER/AppData/Roaming/$programs/Nubiset
win_group="C:\\users\\$user\\AppData\\Roaming\\${programs//\//\\}\\Nubiset"
client_link=$group/Nubiset.LNK
[ -f "$client_link" ] || fail "version 1 made no client link in its program group"
cp "$client_link" "$E2E_SCRATCH/client.lnk"

# The machine's DLL, and the help link's path turned into a link to it.
victim="$PROGRAM_FILES/ZEM Shared/GlyphMotion.dll"
mkdir -p "$(dirname "$victim")"
head -c 4096 /dev/urandom >"$victim"
cp "$victim" "$E2E_SCRATCH/victim.dll"
ln -s "$victim" "$group/帮助.LNK"

# The update's work folder as a run cut short after the swap leaves it.
work=$PROGRAM_FILES/ZEM.zem-update
mkdir -p "$work"
printf 'zem-update 1\nphase=swapped\nfolder=C:\\Program Files\\ZEM\nunregistered=GlyphMotion.dll\nend\n' \
  >"$work/journal"
{
  echo "zem-records 1"
  echo "folder $(text_hex 'C:\Program Files\ZEM')"
  echo "file $(text_hex "$win_group\\帮助.LNK") $(printf 'MZ\x90\x00 the user'"'"'s bytes' | hex)"
  echo "file $(text_hex "$win_group\\Nubiset.LNK") $(hex <"$E2E_SCRATCH/client.lnk")"
  echo "end"
} >"$work/records"
rm "$client_link"

drive "timeout 180000" "start $SETUP_EXE NOSHOW" "exit any" || fail "the installer did not end"
expect_log 'an update cut short was rolled back'
cmp -s "$victim" "$E2E_SCRATCH/victim.dll" || fail "the DLL behind the link was written"
[ -L "$group/帮助.LNK" ] || fail "the user's link is gone"
expect_log "$win_group\\帮助.LNK: not a link of the product: not restored"
expect_log "$win_group\\Nubiset.LNK: a link of the product: put back"
expect_no_file "$work"
echo "a link's path turned into a link to a DLL: the DLL untouched, the product's link put back"
