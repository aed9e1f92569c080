// uninst.exe of the demo product: a minimal stand-in for the product's own
// uninstaller. It appends its command line to "uninst-args.txt" beside
// itself and exits; it removes nothing.
#include <windows.h>

#include "demo/demo_product.h"
#include "demo/stand_in_util.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  zem::demo::AppendLine(zem::demo::ModuleFolder(nullptr) + L"\\" + zem::demo::kUninstallerLog,
                        ::GetCommandLineW());
  return 0;
}
