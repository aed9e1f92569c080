// Acting on the windows of another process the way a user does.
//
// Real input (SendInput, after bringing the window to the foreground and
// putting the cursor on the control) goes through the system's hit-testing,
// activation and focus exactly as a user's mouse and keyboard do; Wine's
// null graphics driver delivers it too. Posted input (messages put straight
// into the control's queue) serves windows that cannot be brought to the
// foreground. Neither waits for the program to handle the input, so a click
// that opens a modal prompt cannot block the driver; steps that read state
// afterwards poll for it with a time limit. Reads and BM_GETCHECK /
// WM_SETTEXT are sent with a time limit of 2 s.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zem::e2e {

// Makes |window|'s top-level window the foreground window and waits (up to
// |timeout_ms|) until its thread has activated it.
bool BringToForeground(HWND window, DWORD timeout_ms, std::wstring* error);

// A real left click in the middle of |control|: the top-level window comes
// to the foreground, the cursor moves to the control's centre, and a
// button press and release are sent as input. False with |error| when the
// control is hidden, disabled, or covered at that point by another window
// (a user could not click it either).
bool ClickControl(HWND control, std::wstring* error);

// The same click posted: WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP at the
// control's centre in client coordinates (no activation, no hit-testing).
bool PostClickControl(HWND control, std::wstring* error);

// BM_CLICK posted to a button (what the dialog manager does for Enter).
bool PressButton(HWND control, std::wstring* error);

// BST_CHECKED / BST_UNCHECKED / BST_INDETERMINATE; false when the control
// did not answer.
bool ReadCheckState(HWND control, LRESULT* state);

// Replaces the control's text with WM_SETTEXT (edit boxes notify their
// parent with EN_CHANGE themselves; rich edits when ENM_CHANGE is set).
bool SetControlText(HWND control, const std::wstring& text, std::wstring* error);

// Virtual-key code for a key name: Escape (Esc), Enter (Return), Tab, Space,
// Up/Down/Left/Right, F1..F12, a single letter or digit, or a decimal code.
bool ParseKeyName(const std::wstring& name, UINT* virtual_key);
// A key with modifiers held: "alt+f4", "shift+tab", "ctrl+a" (modifiers
// Alt, Shift, Ctrl, in any order, before the key's name).
struct KeyChord {
  std::vector<UINT> modifiers;  // virtual keys, pressed in this order
  UINT key = 0;
};
bool ParseKeyChord(const std::wstring& text, KeyChord* chord);

// The window inside |window| (itself or a descendant) that has the keyboard
// focus in its thread, else |window|.
HWND FocusedWindowIn(HWND window);

// WM_KEYDOWN then WM_KEYUP of |virtual_key| posted to |target|. True also
// when |target| is gone before the key up (the key down ended it).
bool PostKey(HWND target, UINT virtual_key);

// A real key press and release, after bringing |window| to the foreground:
// it reaches the focused control as a typed key does.
bool SendKey(HWND window, UINT virtual_key, std::wstring* error);
// The same with the chord's modifiers held around the key.
bool SendKeyChord(HWND window, const KeyChord& chord, std::wstring* error);

// WM_SYSCOMMAND SC_CLOSE posted to a top-level window: the title-bar close.
bool PostTitleBarClose(HWND window);

}  // namespace zem::e2e
