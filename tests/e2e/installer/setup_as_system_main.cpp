// ZEMSetup-as-system.exe: the installer program as a deployment tool runs
// it, as SYSTEM, for the end-to-end tests. Wine runs every process with
// the prefix user's token, so this build hands the run the scope that
// running as SYSTEM decides (all users' links and start-up value); all
// else is ZEMSetup.exe's own start-up.
#include <windows.h>

#include "app/install_app.h"
#include "app/program_startup.h"
#include "system/link_scope.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  zem::app::RestrictLibrarySearch();
  return zem::app::RunInstaller(instance, ::GetCommandLineW(), zem::system::LinkScope::kAllUsers);
}
