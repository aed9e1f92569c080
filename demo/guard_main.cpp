// ZEM-Guard.exe of the demo product: a stand-in for the client's companion
// process. It does nothing until it is terminated.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  for (;;) ::Sleep(INFINITE);
}
