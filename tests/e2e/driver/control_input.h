// Acting on the windows of another process the way a user does.
//
// Input (clicks, keys, the title-bar close) is posted, as the system queues
// real input: the driver never waits for the program to handle it, so a
// click that opens a modal prompt cannot block the driver. Steps that read
// state afterwards poll for it with a time limit. Reads and BM_GETCHECK /
// WM_SETTEXT are sent with a time limit of 2 s.
#pragma once

#include <windows.h>

#include <string>

namespace zem::e2e {

// A mouse click in the middle of |control|: WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP at its centre in client coordinates. False with |error| when
// the control is hidden or disabled (a user could not click it either).
bool ClickControl(HWND control, std::wstring* error);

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

// The window inside |window| (itself or a descendant) that has the keyboard
// focus in its thread, else |window|.
HWND FocusedWindowIn(HWND window);

// WM_KEYDOWN then WM_KEYUP of |virtual_key| posted to |target|.
bool PostKey(HWND target, UINT virtual_key);

// WM_SYSCOMMAND SC_CLOSE posted to a top-level window: the title-bar close.
bool PostTitleBarClose(HWND window);

}  // namespace zem::e2e
