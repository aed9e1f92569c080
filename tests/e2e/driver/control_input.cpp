/*
 * Operates controls of another process by two routes: input sent through the system, and messages
 * posted to a window's queue. The first route goes to whatever is in front, so its functions call
 * BringToForeground before SendInputs, and the key functions also wait for the focus to arrive.
 * Both kinds of click pass the Clickable check first. Key text goes through ParseKeyChord into a
 * KeyChord, which SendKeyChord plays back.
 */
#include "tests/e2e/driver/control_input.h"

#include <cwctype>

#include "tests/e2e/driver/child_process.h"

namespace zem::e2e {
namespace {

// Applies to one sent message, so Describe, which sends two, can take twice as long.
constexpr UINT kAnswerLimitMs = 2000;

// Success means queued, not handled. A null error is allowed, and the caller can then still read
// GetLastError.
bool Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam, std::wstring* error) {
  if (::PostMessageW(window, message, wparam, lparam)) return true;
  if (error) *error = L"PostMessage failed: " + DescribeError(::GetLastError());
  return false;
}

bool Clickable(HWND control, std::wstring* error) {
  // IsWindowVisible also takes the parents into account, so a control on a hidden page is refused
  // too.
  if (!::IsWindowVisible(control)) {
    *error = L"the control is hidden";
    return false;
  }
  if (!::IsWindowEnabled(control)) {
    *error = L"the control is disabled";
    return false;
  }
  // IsWindowEnabled looks at the control's own style only, while a modal dialog disables its owner
  // at the top level; that has to be asked separately.
  HWND root = ::GetAncestor(control, GA_ROOT);
  if (root && !::IsWindowEnabled(root)) {
    *error = L"its window is disabled (is a modal window open?)";
    return false;
  }
  return true;
}

std::wstring Describe(HWND window) {
  wchar_t class_name[128] = {};
  ::GetClassNameW(window, class_name, 128);
  std::wstring text;
  DWORD_PTR length = 0;
  // Text of 200 characters or more is left out and shows as empty quotes.
  if (::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerLimitMs, &length) && length < 200) {
    // WM_GETTEXT counts the terminator in the buffer size but not in its result: "OK" needs 3
    // characters, and copied is 2, which trims the null again. Without an answer copied stays 0
    // and the text ends up empty.
    text.resize(length + 1);
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                          kAnswerLimitMs, &copied);
    text.resize(copied < text.size() ? copied : 0);
  }
  return std::wstring(class_name) + L" \"" + text + L"\" (id " + std::to_wstring(::GetDlgCtrlID(window)) + L")";
}

bool SendInputs(INPUT* inputs, UINT count, std::wstring* error) {
  // A partly inserted batch counts as a failure.
  if (::SendInput(count, inputs, sizeof(INPUT)) == count) return true;
  *error = L"SendInput failed: " + DescribeError(::GetLastError());
  return false;
}

}  // namespace

bool BringToForeground(HWND window, DWORD timeout_ms, std::wstring* error) {
  HWND root = ::GetAncestor(window, GA_ROOT);
  if (!root) root = window;
  DWORD thread = ::GetWindowThreadProcessId(root, nullptr);
  ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (int round = 0;; ++round) {
    // Asked again every 500 ms: the program may have activated another
    // window of its own meanwhile.
    if (round % 25 == 0) ::SetForegroundWindow(root);
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    // The foreground window can change before its thread has processed the activation, so the
    // thread's own active window must agree as well.
    if (::GetForegroundWindow() == root && ::GetGUIThreadInfo(thread, &info) && info.hwndActive == root) return true;
    // Checked after the test, so even a timeout of 0 gets one try.
    if (::GetTickCount64() >= deadline) break;
    ::Sleep(20);
  }
  *error = L"the window " + Describe(root) + L" did not come to the foreground";
  return false;
}

bool ClickControl(HWND control, std::wstring* error) {
  // A control that cannot be clicked is refused before the foreground changes. The rectangle is
  // read afterwards, so it reflects a move caused by the activation.
  if (!Clickable(control, error) || !BringToForeground(control, 2000, error)) return false;
  RECT rect = {};
  ::GetWindowRect(control, &rect);
  POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // Another window in the way gets the click instead. A static text of
  // the same window does not count: it is transparent to the mouse unless
  // it asks for clicks, and the system's own hit-test sees through it.
  HWND hit = ::WindowFromPoint(centre);
  // A hit on a child of the control counts as the control. No window at the point counts as
  // covered.
  bool covered = hit != control && !::IsChild(control, hit);
  if (covered && hit && ::GetAncestor(hit, GA_ROOT) == ::GetAncestor(control, GA_ROOT)) {
    // A class name too long for this buffer is cut off and cannot compare equal to Static.
    wchar_t class_name[16] = {};
    ::GetClassNameW(hit, class_name, 16);
    if (::lstrcmpiW(class_name, L"Static") == 0 && !(::GetWindowLongPtrW(hit, GWL_STYLE) & SS_NOTIFY)) covered = false;
  }
  if (covered) {
    *error = L"the control's centre is covered by " + (hit ? Describe(hit) : std::wstring(L"no window"));
    return false;
  }
  // The button events below carry no position and land wherever the cursor is.
  if (!::SetCursorPos(centre.x, centre.y)) {
    *error = L"SetCursorPos failed: " + DescribeError(::GetLastError());
    return false;
  }
  // Press and release go in one SendInput call, so no other input can come between them.
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInputs(inputs, 2, error);
}

bool PostClickControl(HWND control, std::wstring* error) {
  if (!Clickable(control, error)) return false;
  RECT client = {};
  ::GetClientRect(control, &client);
  // Relative to the client area, x in the low word and y in the high word: a control of 80 by 24
  // is clicked at 40,12.
  LPARAM centre = MAKELPARAM((client.right - client.left) / 2, (client.bottom - client.top) / 2);
  return Post(control, WM_MOUSEMOVE, 0, centre, error) && Post(control, WM_LBUTTONDOWN, MK_LBUTTON, centre, error) &&
         Post(control, WM_LBUTTONUP, 0, centre, error);
}

bool PressButton(HWND control, std::wstring* error) { return Post(control, BM_CLICK, 0, 0, error); }

bool ReadCheckState(HWND control, LRESULT* state) {
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kAnswerLimitMs, &result)) return false;
  *state = static_cast<LRESULT>(result);
  return true;
}

bool SetControlText(HWND control, const std::wstring& text, std::wstring* error) {
  DWORD_PTR result = 0;
  // WM_SETTEXT is a system message whose text Windows copies across processes, so a pointer into
  // this process works. A timeout and a result of 0 both count as a refusal.
  if (!::SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                             kAnswerLimitMs, &result) ||
      !result) {
    *error = L"the control refused WM_SETTEXT";
    return false;
  }
  return true;
}

// The order of the tests settles what is ambiguous: "f" is the letter and "f5" the function key,
// "5" is the digit key, while "65" is a decimal code and gives the A key. The output is written
// only on success.
bool ParseKeyName(const std::wstring& name, UINT* virtual_key) {
  struct Named {
    const wchar_t* name;
    UINT key;
  };
  static const Named kKeys[] = {
      {L"escape", VK_ESCAPE}, {L"esc", VK_ESCAPE}, {L"enter", VK_RETURN}, {L"return", VK_RETURN},
      {L"tab", VK_TAB},       {L"space", VK_SPACE}, {L"up", VK_UP},        {L"down", VK_DOWN},
      {L"left", VK_LEFT},     {L"right", VK_RIGHT}, {L"back", VK_BACK},    {L"delete", VK_DELETE},
  };
  for (const Named& k : kKeys) {
    if (::lstrcmpiW(name.c_str(), k.name) == 0) {
      *virtual_key = k.key;
      return true;
    }
  }
  if ((name.size() == 2 || name.size() == 3) && (name[0] == L'F' || name[0] == L'f') && std::iswdigit(name[1])) {
    int n = _wtoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) {
      *virtual_key = VK_F1 + n - 1;
      return true;
    }
  }
  // The virtual-key codes of letters and digits equal their uppercase ASCII codes, hence towupper.
  if (name.size() == 1 && std::iswalnum(name[0])) {
    *virtual_key = static_cast<UINT>(std::towupper(name[0]));
    return true;
  }
  if (!name.empty() && name.find_first_not_of(L"0123456789") == std::wstring::npos) {
    int code = _wtoi(name.c_str());
    if (code > 0 && code < 256) {
      *virtual_key = static_cast<UINT>(code);
      return true;
    }
  }
  return false;
}

// "ctrl+shift+a" yields VK_CONTROL and VK_SHIFT, then "a" goes to ParseKeyName. On false the chord
// may be partly filled and must not be used.
bool ParseKeyChord(const std::wstring& text, KeyChord* chord) {
  struct Modifier {
    const wchar_t* name;
    UINT key;
  };
  static const Modifier kModifiers[] = {{L"alt", VK_MENU}, {L"shift", VK_SHIFT}, {L"ctrl", VK_CONTROL}};
  chord->modifiers.clear();
  size_t start = 0;
  // A plus at the very end separates nothing; it stays in the remainder, which ParseKeyName then
  // rejects.
  for (size_t plus = text.find(L'+'); plus != std::wstring::npos && plus + 1 < text.size();
       plus = text.find(L'+', start)) {
    const std::wstring part = text.substr(start, plus - start);
    bool known = false;
    for (const Modifier& m : kModifiers) {
      if (::lstrcmpiW(part.c_str(), m.name) == 0) {
        chord->modifiers.push_back(m.key);
        known = true;
      }
    }
    if (!known) return false;
    start = plus + 1;
  }
  return ParseKeyName(text.substr(start), &chord->key);
}

HWND FocusedWindowIn(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  // Focus in another window of the same thread is ignored, and the caller gets the window it
  // passed.
  if (thread && ::GetGUIThreadInfo(thread, &info) && info.hwndFocus &&
      (info.hwndFocus == window || ::IsChild(window, info.hwndFocus)))
    return info.hwndFocus;
  return window;
}

bool PostKey(HWND target, UINT virtual_key) {
  UINT scan = ::MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
  // Repeat count 1 in the low word, scan code in bits 16 to 23. The key up adds bit 30 (was down)
  // and bit 31 (released): Escape, scan code 1, gives 0x00010001 and 0xC0010001.
  LPARAM down = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  LPARAM up = down | (1u << 30) | (1u << 31);
  if (!Post(target, WM_KEYDOWN, virtual_key, down, nullptr)) return false;
  // The key down alone may end the window (Escape in a dialog): a window
  // gone before its key up is a key delivered.
  if (Post(target, WM_KEYUP, virtual_key, up, nullptr)) return true;
  // The error code is still that of PostMessage, since Post makes no further call when error is
  // null. IsWindow confirms that the target itself is gone.
  if (::GetLastError() == ERROR_INVALID_WINDOW_HANDLE && !::IsWindow(target)) return true;
  return false;
}

// After an activation the window's thread moves the focus into it: a key
// typed before that would reach the window that had it. Waits up to
// |timeout_ms| for the focus to be inside |window|'s top-level window.
void WaitForFocusInside(HWND window, DWORD timeout_ms) {
  HWND root = ::GetAncestor(window, GA_ROOT);
  if (!root) root = window;
  DWORD thread = ::GetWindowThreadProcessId(root, nullptr);
  ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (true) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (::GetGUIThreadInfo(thread, &info) && info.hwndFocus &&
        (info.hwndFocus == root || ::IsChild(root, info.hwndFocus)))
      return;
    // Running out of time is not reported: the callers send their keys anyway.
    if (::GetTickCount64() >= deadline) return;
    ::Sleep(20);
  }
}

bool SendKey(HWND window, UINT virtual_key, std::wstring* error) {
  if (!BringToForeground(window, 2000, error)) return false;
  WaitForFocusInside(window, 1000);
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = static_cast<WORD>(virtual_key);
  // Both codes are filled in, for programs that read the scan code rather than the virtual key.
  inputs[0].ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
  inputs[1] = inputs[0];
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  return SendInputs(inputs, 2, error);
}

bool SendKeyChord(HWND window, const KeyChord& chord, std::wstring* error) {
  if (chord.modifiers.empty()) return SendKey(window, chord.key, error);
  if (!BringToForeground(window, 2000, error)) return false;
  WaitForFocusInside(window, 1000);
  auto input = [](UINT key, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = static_cast<WORD>(key);
    in.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    if (up) in.ki.dwFlags = KEYEVENTF_KEYUP;
    return in;
  };
  std::vector<INPUT> inputs;
  // Modifiers go down in order and come up in reverse around the key. For "alt+f4": Alt down, F4
  // down, F4 up, Alt up. Sending them as one batch keeps other input from slipping in while a
  // modifier is held.
  for (UINT m : chord.modifiers) inputs.push_back(input(m, false));
  inputs.push_back(input(chord.key, false));
  inputs.push_back(input(chord.key, true));
  for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it) inputs.push_back(input(*it, true));
  return SendInputs(inputs.data(), static_cast<UINT>(inputs.size()), error);
}

// True means only that the request was queued; the program may still ask the user or stay open.
bool PostTitleBarClose(HWND window) { return Post(window, WM_SYSCOMMAND, SC_CLOSE, 0, nullptr); }

}  // namespace zem::e2e
