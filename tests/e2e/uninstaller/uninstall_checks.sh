# Shared steps of the uninstaller's end-to-end tests: source after
# e2e_prefix.sh, e2e_prefix_new and ../installer/install_checks.sh.

UNINST='C:\Program Files\ZEM\uninst.exe'
# The user's profile of the client (what "delete user information" removes)
# and the rest of the product's data folder (kept either way).
PROFILE_FOLDER="$USER_FOLDER/AppData/Roaming/ZEM/userhome"
DATA_FOLDER="$USER_FOLDER/AppData/Roaming/ZEM"
GLYPH='HKCU\Software\Classes\CLSID\{5D1E7C3A-8B42-4F6E-9A1D-2C7B3E9F0A51}'
TALVOX='HKCU\Software\Classes\CLSID\{A3F08E21-6C5D-4B97-8E2A-71D4C9B05E62}'

# A finished silent install, its client closed again, and a file in the
# user's profile folder.
install_product() {
  drive "timeout 120000" "start $SETUP_EXE NOSHOW" "exit 0" || fail "the install failed"
  # The silent install started the client; close it as a user would (the
  # start itself is the install tests' business).
  if client_running; then
    drive "window title=ZEM class=ZemDemoClientWindow process=ZEM.exe timeout=20000" "close" \
      "wait-gone ZEM.exe" || fail "cannot close the client"
  fi
  mkdir -p "$PROFILE_FOLDER"
  printf 'settings' >"$PROFILE_FOLDER/profile.txt"
  mkdir -p "$DATA_FOLDER/Application Data"
  printf 'kept' >"$DATA_FOLDER/Application Data/cache.txt"
  wait_for_regsvr32
}

# Everything of the product is gone but (when asked) the profile folder.
expect_product_removed() {
  expect_no_file "$PROGRAM_FILES/ZEM"
  expect_no_key "$UNINSTALL_KEY"
  expect_no_key 'HKCR\ZEM'
  expect_no_value "$RUN_KEY" ZEM
  expect_no_file "$USER_FOLDER/Desktop/Nubiset.LNK"
  expect_no_file "$USER_FOLDER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nubiset"
  wait_for_regsvr32
  expect_no_key "$GLYPH"
  expect_no_key "$TALVOX"
}

# The temporary copy has ended, and its clean-up has removed the copy, its
# setup module and their work folders: nothing of ours is left in the
# temporary folder (nor under the old fixed names).
expect_uninstaller_gone() {
  drive "wait-gone Au_.exe timeout=60000" >/dev/null || fail "Au_.exe still runs"
  no_work_folders() { [ -z "$(work_folders_left)" ]; }
  e2e_wait_until 60 no_work_folders || true
  expect_temp_clean
  expect_no_file "$TEMP_FOLDER/Au_.exe"
  expect_no_file "$TEMP_FOLDER/Au_cleanup.cmd"
  expect_no_file "$TEMP_FOLDER/uninstsetupmodule"
}
