// A library named bcrypt.dll that is not the system's, as anyone could
// leave it in a Downloads folder beside a downloaded installer. It exports
// the seven functions the programs take from bcrypt.dll, each failing, and
// when it is loaded it writes "planted-bcrypt-loaded.txt" beside itself:
// code that would run with the installer's rights.
#include <windows.h>

namespace {

constexpr LONG kNotSupported = static_cast<LONG>(0xC00000BBL);  // STATUS_NOT_SUPPORTED

void MarkLoaded(HMODULE self) {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (!slash || (slash - path) + 32 >= MAX_PATH) return;
  lstrcpyW(slash + 1, L"planted-bcrypt-loaded.txt");
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, "loaded", 6, &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) MarkLoaded(self);
  return TRUE;
}

extern "C" {
LONG WINAPI BCryptOpenAlgorithmProvider(void**, LPCWSTR, LPCWSTR, ULONG) { return kNotSupported; }
LONG WINAPI BCryptCloseAlgorithmProvider(void*, ULONG) { return kNotSupported; }
LONG WINAPI BCryptCreateHash(void*, void**, PUCHAR, ULONG, PUCHAR, ULONG, ULONG) { return kNotSupported; }
LONG WINAPI BCryptHashData(void*, PUCHAR, ULONG, ULONG) { return kNotSupported; }
LONG WINAPI BCryptFinishHash(void*, PUCHAR, ULONG, ULONG) { return kNotSupported; }
LONG WINAPI BCryptDestroyHash(void*) { return kNotSupported; }
LONG WINAPI BCryptGenRandom(void*, PUCHAR, ULONG, ULONG) { return kNotSupported; }
}
