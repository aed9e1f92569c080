/*
 * Searches and lists windows by enumerating handles and asking each for its properties. A search
 * stops at the first window that passes the whole query, while listings collect the handles first
 * and describe them afterwards. Windows may vanish between calls, so a result holds only for its
 * moment. Control text is asked for by message with a time limit, so a hung program cannot block
 * the caller for good.
 */
#include "tests/e2e/driver/window_search.h"

#include <cstdio>

namespace zem::e2e {
namespace {

// The limit holds for each message; reading one text sends two, so it can take about 4 seconds.
constexpr UINT kAnswerLimitMs = 2000;

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  int n = ::GetClassNameW(window, name, 256);
  return std::wstring(name, n > 0 ? n : 0);
}

// For a window of another process GetWindowTextW reads the stored caption without sending a
// message, so a hung program cannot stall it. Titles are cut to 511 characters, and matching sees
// the cut form.
std::wstring TitleOf(HWND window) {
  wchar_t title[512] = {};
  int n = ::GetWindowTextW(window, title, 512);
  return std::wstring(title, n > 0 ? n : 0);
}

// Empty or zero query fields are not tested. The control lookup comes last, so descendants are
// enumerated only for windows that passed the other tests.
bool Matches(const WindowQuery& query, HWND window) {
  bool visible = ::IsWindowVisible(window) != FALSE;
  if (query.visibility == Visibility::kVisible && !visible) return false;
  if (query.visibility == Visibility::kHidden && visible) return false;
  if (query.process_filter) {
    DWORD process_id = 0;
    ::GetWindowThreadProcessId(window, &process_id);
    if (!query.process_filter(process_id)) return false;
  }
  if (!query.class_name.empty() && ::lstrcmpiW(ClassOf(window).c_str(), query.class_name.c_str()) != 0) return false;
  if (!query.title.empty() || !query.title_part.empty()) {
    std::wstring title = TitleOf(window);
    if (!query.title.empty() && title != query.title) return false;
    if (!query.title_part.empty() && title.find(query.title_part) == std::wstring::npos) return false;
  }
  if (query.control_id) {
    // The control's own visibility: a hidden window may be asked for too.
    HWND control = FindControl(window, query.control_id);
    if (!control || (::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0) return false;
  }
  return true;
}

struct FindState {
  const WindowQuery* query;
  HWND found;
};

// Returning FALSE ends the enumeration, so the first match in its order wins.
BOOL CALLBACK FindProc(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<FindState*>(param);
  if (!Matches(*state->query, window)) return TRUE;
  state->found = window;
  return FALSE;
}

BOOL CALLBACK CollectProc(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

}  // namespace

HWND FindTopLevelWindow(const WindowQuery& query) {
  FindState state = {&query, nullptr};
  ::EnumWindows(FindProc, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

// Sends WM_GETTEXT itself because GetWindowTextW cannot fetch a control's text from another
// process. |text| changes only on success.
bool ReadWindowText(HWND window, std::wstring* text) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerLimitMs, &length))
    return false;
  std::wstring buffer(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(&buffer[0]),
                             SMTO_ABORTIFHUNG, kAnswerLimitMs, &copied))
    return false;
  // The reply leaves out the null: for "Next" the buffer has 5 places and copied is 4. A larger
  // reply is capped at the buffer less its null.
  buffer.resize(copied < buffer.size() ? copied : buffer.size() - 1);
  *text = buffer;
  return true;
}

WindowInfo DescribeWindow(HWND window) {
  WindowInfo info;
  info.hwnd = window;
  ::GetWindowThreadProcessId(window, &info.process_id);
  info.visible = ::IsWindowVisible(window) != FALSE;
  info.enabled = ::IsWindowEnabled(window) != FALSE;
  info.class_name = ClassOf(window);
  if (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
    info.id = ::GetDlgCtrlID(window);
    if (!ReadWindowText(window, &info.text)) info.text = L"<no answer>";
  } else {
    info.text = TitleOf(window);
  }
  return info;
}

std::vector<WindowInfo> ListTopLevelWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(CollectProc, reinterpret_cast<LPARAM>(&windows));
  std::vector<WindowInfo> infos;
  for (HWND window : windows) infos.push_back(DescribeWindow(window));
  return infos;
}

std::vector<WindowInfo> ListControls(HWND window) {
  std::vector<HWND> children;
  ::EnumChildWindows(window, CollectProc, reinterpret_cast<LPARAM>(&children));
  std::vector<WindowInfo> infos;
  for (HWND child : children) infos.push_back(DescribeWindow(child));
  return infos;
}

// Several descendants may share an id, so a visible one is preferred and the first hidden one is
// the fallback; null when none has the id.
HWND FindControl(HWND window, int id) {
  std::vector<HWND> children;
  ::EnumChildWindows(window, CollectProc, reinterpret_cast<LPARAM>(&children));
  HWND first = nullptr;
  for (HWND child : children) {
    if (::GetDlgCtrlID(child) != id) continue;
    if (::IsWindowVisible(child)) return child;
    if (!first) first = child;
  }
  return first;
}

std::wstring FormatWindowInfo(const WindowInfo& info) {
  wchar_t head[96];
  // Needs at most 33 characters before the null: 0x, 16 hex digits, " pid " and 10 decimal digits.
  std::swprintf(head, 96, L"0x%08llx pid %lu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(info.hwnd)),
                static_cast<unsigned long>(info.process_id));
  std::wstring line = head;
  if (info.id) line += L" id " + std::to_wstring(info.id);
  line += info.visible ? L" visible" : L" hidden";
  line += info.enabled ? L" enabled " : L" disabled ";
  line += info.class_name + L" \"" + info.text + L"\"";
  return line;
}

}  // namespace zem::e2e
