// ZEMSetup.exe: the installer program.
#include <windows.h>

#include "app/install_app.h"
#include "app/program_startup.h"
#include "system/link_scope.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The library search is restricted first, so that the restriction stands before RunInstaller
  // loads anything.
  zem::app::RestrictLibrarySearch();
  return zem::app::RunInstaller(instance, ::GetCommandLineW(), zem::system::LinkScopeOfThisRun());
}
