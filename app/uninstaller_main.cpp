// uninst.exe: the product's uninstaller.
#include <windows.h>

#include "app/program_startup.h"
#include "app/uninstall_app.h"

// Restricts the library search before the uninstaller runs, and ends with its exit code.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  zem::app::RestrictLibrarySearch();
  return zem::app::RunUninstaller(instance, ::GetCommandLineW());
}
