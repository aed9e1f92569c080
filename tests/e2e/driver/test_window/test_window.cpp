// zemdrive_testwin.exe: a small dialog for zemdrive's self-test. Every
// reaction shows in the status line and the exit code tells how it ended:
//   Press          status "pressed N"
//   Agree          status "agree on" / "agree off"; Next enabled while ticked
//   edit box       status "name NAME" on each change
//   IDC_LATE       shown 300 ms after start (for waits on visibility)
//   IDC_FOLDER     the current folder at start
//   Next (IDOK)    exit code 10 + presses (Enter does the same)
//   Escape         exit code 3 (IDCANCEL)
//   title-bar close exit code 4
// Beside the dialog it makes a hidden top-level window titled "zemdrive
// hidden window" (class ZemDriveHidden), for searches of hidden windows.
//   zemdrive_testwin.exe [TITLE]   (default title "zemdrive test window")
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/win/scoped_resource.h"
#include "tests/e2e/driver/test_window/test_window_ids.h"

namespace {

constexpr UINT_PTR kLateTimer = 1;
int g_presses = 0;
std::wstring g_title;

void SetStatus(HWND dialog, const std::wstring& text) { ::SetDlgItemTextW(dialog, IDC_STATUS, text.c_str()); }

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!g_title.empty()) ::SetWindowTextW(dialog, g_title.c_str());
      ::SetTimer(dialog, kLateTimer, 300, nullptr);
      {
        wchar_t folder[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, folder);
        ::SetDlgItemTextW(dialog, IDC_FOLDER, folder);
      }
      return TRUE;
    case WM_TIMER:
      if (wparam == kLateTimer) {
        ::KillTimer(dialog, kLateTimer);
        ::ShowWindow(::GetDlgItem(dialog, IDC_LATE), SW_SHOW);
      }
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      int code = HIWORD(wparam);
      if (id == IDC_PRESS && code == BN_CLICKED) {
        SetStatus(dialog, L"pressed " + std::to_wstring(++g_presses));
      } else if (id == IDC_AGREE && code == BN_CLICKED) {
        bool on = ::IsDlgButtonChecked(dialog, IDC_AGREE) == BST_CHECKED;
        SetStatus(dialog, on ? L"agree on" : L"agree off");
        ::EnableWindow(::GetDlgItem(dialog, IDOK), on);
      } else if (id == IDC_NAME && code == EN_CHANGE) {
        wchar_t name[256] = {};
        ::GetDlgItemTextW(dialog, IDC_NAME, name, 256);
        SetStatus(dialog, std::wstring(L"name ") + name);
      } else if (id == IDOK) {
        // Enter reaches here even while Next is disabled.
        if (::IsWindowEnabled(::GetDlgItem(dialog, IDOK))) ::EndDialog(dialog, 10 + g_presses);
      } else if (id == IDCANCEL) {
        ::EndDialog(dialog, 3);
      }
      return TRUE;
    }
    case WM_CLOSE:
      ::EndDialog(dialog, 4);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv && argc > 1) g_title = argv[1];
  if (argv) ::LocalFree(argv);
  WNDCLASSW hidden_class = {};
  hidden_class.lpfnWndProc = ::DefWindowProcW;
  hidden_class.hInstance = instance;
  hidden_class.lpszClassName = L"ZemDriveHidden";
  ::RegisterClassW(&hidden_class);
  zem::win::ScopedWindow hidden(::CreateWindowW(L"ZemDriveHidden", L"zemdrive hidden window", WS_OVERLAPPEDWINDOW, 0,
                                                0, 100, 100, nullptr, nullptr, instance, nullptr));
  INT_PTR result = ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TEST_WINDOW), nullptr, DialogProc, 0);
  return result < 0 ? 1 : static_cast<int>(result);
}
