// The control of the engine search test: loads the library named on the
// command line the way a program would without restricting the search
// (LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH: the library's own
// folder first), then tells whether its msimg32.dll import came from a
// planted library (exit 0), from elsewhere (1), or could not load (2).
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HMODULE engine = ::LoadLibraryExW(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!engine) return 2;
  HMODULE import = ::GetModuleHandleW(L"msimg32.dll");
  if (!import) return 2;
  return ::GetProcAddress(import, "zem_planted_library") != nullptr ? 0 : 1;
}
