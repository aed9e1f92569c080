// Finding windows of any process: top-level windows by title, class,
// visibility and owner process; controls of a window by their ID.
//
// Everything here works across processes (EnumWindows, EnumChildWindows,
// GetWindowThreadProcessId, and WM_GETTEXT sent with a time limit so that a
// hung program cannot hang the driver).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zem::e2e {

struct WindowInfo {
  HWND hwnd = nullptr;
  DWORD process_id = 0;
  int id = 0;  // control ID (GetDlgCtrlID); 0 for top-level windows
  bool visible = false;
  bool enabled = false;
  std::wstring class_name;
  std::wstring text;
};

enum class Visibility { kVisible, kHidden, kAny };

struct WindowQuery {
  std::wstring title;        // exact title; empty: any
  std::wstring title_part;   // title contains this; empty: any
  std::wstring class_name;   // exact class (case-insensitive); empty: any
  Visibility visibility = Visibility::kVisible;
  // Holds a descendant with this control ID, not hidden itself; 0: any window. Tells
  // apart windows that share a title and class (a page that closes and
  // the page that replaces it).
  int control_id = 0;
  // Accepts the owning process; empty: any process.
  std::function<bool(DWORD process_id)> process_filter;
};

// The first top-level window that matches, or null.
HWND FindTopLevelWindow(const WindowQuery& query);

// Every top-level window, in Z order.
std::vector<WindowInfo> ListTopLevelWindows();

// Every descendant of |window|, parents before their children.
std::vector<WindowInfo> ListControls(HWND window);

// The descendant of |window| whose control ID is |id|: the first visible
// one when several share it, else the first; null when none has it.
HWND FindControl(HWND window, int id);

// The window's text as WM_GETTEXT gives it (waits at most 2 s for a
// program that does not answer); false when it did not answer.
bool ReadWindowText(HWND window, std::wstring* text);

WindowInfo DescribeWindow(HWND window);

// One line for a listing: "0x00010040 pid 32 id 1001 visible enabled BUTTON \"OK\"".
std::wstring FormatWindowInfo(const WindowInfo& info);

}  // namespace zem::e2e
