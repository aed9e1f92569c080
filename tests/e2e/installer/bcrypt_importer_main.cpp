// The control case of the planted-library test: a program that imports
// bcrypt.dll statically, as the installer did before it loaded bcrypt.dll
// from the system folder. Run beside a planted bcrypt.dll, it loads the
// plant. Exit code 0 when the system's random source answered.
#include <windows.h>
#include <bcrypt.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  UCHAR bytes[8];
  return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG)) ? 0 : 1;
}
