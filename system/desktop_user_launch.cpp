/*
 * Starts a program for the user at the desktop without handing it the installer's elevated rights.
 * StartForDesktopUser gives up when running as SYSTEM, then asks the desktop's shell to start the
 * program, and starts it directly only if the shell could not and this process is not elevated. It
 * puts its questions to a LaunchSurroundings object; RealSurroundings answers them from the
 * process token and through the shell's COM objects.
 */
#include "system/desktop_user_launch.h"

#include <windows.h>
#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "base/win/com_ptr.h"
#include "base/win/scoped_com_memory.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/environment.h"

namespace zem::system {
namespace {

using win::ComPtr;
using win::ScopedVariant;

// Fills a buffer of fixed size, so the query fails if the data does not fit. Callers get the same
// false for that as for a token that cannot be opened, and each decides what it means.
bool TokenInformation(TOKEN_INFORMATION_CLASS what, void* buffer, DWORD size) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  win::ScopedHandle token(raw);
  DWORD got = 0;
  return ::GetTokenInformation(token.Get(), what, buffer, size, &got) != FALSE;
}

// The desktop shell's automation object, or null when there is no desktop
// shell.
ComPtr<IShellDispatch2> DesktopShellDispatch() {
  ComPtr<IShellWindows> windows;
  // The local server here is the running shell, so what is reached through this object acts in the
  // shell's process and with its rights.
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                reinterpret_cast<void**>(windows.Receive()))) ||
      !windows) {
    return ComPtr<IShellDispatch2>();
  }
  ScopedVariant location(static_cast<LONG>(CSIDL_DESKTOP));
  ScopedVariant empty;
  long hwnd = 0;
  ComPtr<IDispatch> desktop;
  // Compared with S_OK because FindWindowSW returns S_FALSE when it finds no window, which
  // SUCCEEDED would let through.
  if (windows->FindWindowSW(location.Lend(), empty.Lend(), SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                            desktop.Receive()) != S_OK ||
      !desktop) {
    return ComPtr<IShellDispatch2>();
  }
  // From the desktop window the way leads to its browser, the active view, the view's background
  // object and finally the shell's Application object. A missing link anywhere counts as having no
  // desktop shell.
  ComPtr<IServiceProvider> provider = desktop.As<IServiceProvider>();
  ComPtr<IShellBrowser> browser;
  ComPtr<IShellView> view;
  ComPtr<IDispatch> background;
  if (!provider ||
      FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                    reinterpret_cast<void**>(browser.Receive()))) ||
      FAILED(browser->QueryActiveShellView(view.Receive())) || !view ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(background.Receive())))) {
    return ComPtr<IShellDispatch2>();
  }
  ComPtr<IShellFolderViewDual> folder_view = background.As<IShellFolderViewDual>();
  ComPtr<IDispatch> application;
  if (!folder_view || FAILED(folder_view->get_Application(application.Receive())) || !application) {
    return ComPtr<IShellDispatch2>();
  }
  return application.As<IShellDispatch2>();
}

class RealSurroundings : public LaunchSurroundings {
 public:
  bool RunsAsSystem() override {
    // The token query writes the SID behind the TOKEN_USER that points to it, so the buffer needs
    // room for both; the union also gives it the right alignment.
    union {
      TOKEN_USER user;
      BYTE bytes[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    } buffer = {};
    if (!TokenInformation(TokenUser, &buffer, sizeof(buffer))) return false;
    return ::IsWellKnownSid(buffer.user.User.Sid, WinLocalSystemSid) != FALSE;
  }

  bool RunsElevated() override {
    TOKEN_ELEVATION elevation = {};
    // Without the query (before Vista) every administrator runs with full rights.
    if (!TokenInformation(TokenElevation, &elevation, sizeof(elevation))) return true;
    return elevation.TokenIsElevated != 0;
  }

  bool ShellExecuteOnDesktop(const std::wstring& program, const std::wstring& folder) override {
    // A thread that has COM in another mode still makes the calls.
    win::ScopedComInit com;
    ComPtr<IShellDispatch2> shell = DesktopShellDispatch();
    if (!shell) return false;
    win::ScopedBstr file(::SysAllocString(program.c_str()));
    ScopedVariant arguments;  // none
    ScopedVariant directory(folder);
    ScopedVariant verb;  // the default one
    ScopedVariant show(static_cast<LONG>(SW_SHOWNORMAL));
    // Success means that the shell accepted the request. No process handle comes back, so whether
    // the program keeps running is not known here.
    return SUCCEEDED(shell->ShellExecute(file.Get(), arguments.Get(), directory.Get(), verb.Get(), show.Get()));
  }

  bool StartDirectly(const std::wstring& program, const std::wstring&) override {
    return LaunchProcess(program, L"", false);
  }
};

std::wstring FolderOf(const std::wstring& path) {
  // "C:\dir\app.exe" gives "C:\dir", and a bare file name gives an empty string.
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

LaunchSurroundings& RealLaunchSurroundings() {
  // Never deleted, so the reference stays valid until the process ends, even while other static
  // objects are being destroyed.
  static RealSurroundings* real = new RealSurroundings;
  return *real;
}

DesktopStart StartForDesktopUser(const std::wstring& program, LaunchSurroundings& surroundings) {
  const char* kFn = "StartForDesktopUser";
  if (surroundings.RunsAsSystem()) {
    win::Trace(kFn, program + L": not started: the installer runs as SYSTEM, with no user's desktop");
    return DesktopStart::kNotStartedAsSystem;
  }
  const std::wstring folder = FolderOf(program);
  // Tried before the elevation check, because a program started by the shell gets the shell's
  // rights even when the installer is elevated.
  if (surroundings.ShellExecuteOnDesktop(program, folder)) {
    win::Trace(kFn, program + L": started by the desktop's shell");
    return DesktopStart::kByDesktopShell;
  }
  // A child started directly would inherit this process's elevated token, so the program is left
  // unstarted instead.
  if (surroundings.RunsElevated()) {
    win::Trace(kFn, program + L": not started: no desktop shell, and the installer runs elevated");
    return DesktopStart::kNotStartedElevated;
  }
  bool started = surroundings.StartDirectly(program, folder);
  win::Trace(kFn, program + (started ? L": no desktop shell; started directly (not elevated)"
                                     : L": no desktop shell; the direct start failed"));
  return started ? DesktopStart::kDirectly : DesktopStart::kFailed;
}

DesktopStart StartForDesktopUser(const std::wstring& program) {
  return StartForDesktopUser(program, RealLaunchSurroundings());
}

}  // namespace zem::system
