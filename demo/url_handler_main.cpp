// Rovik.exe of the demo product: the stand-in target of the "ZEM" URL
// protocol. It appends the command line it was started with to
// "Rovik-args.txt" beside itself and exits.
#include <windows.h>

#include "demo/demo_product.h"
#include "demo/stand_in_util.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  zem::demo::AppendLine(zem::demo::ModuleFolder(nullptr) + L"\\" + zem::demo::kUrlHandlerLog,
                        ::GetCommandLineW());
  return 0;
}
