// The accessible tree of a window as a screen reader reads it: oleacc's
// AccessibleObjectFromWindow (OBJID_CLIENT), then the children
// (AccessibleChildren), and of each object its name, role, state, value,
// default action and location.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "base/win/com_ptr.h"

namespace zem::e2e {

struct AccessibleItem {
  int depth = 0;  // 0: the window's own object
  std::wstring name;
  LONG role = 0;
  LONG state = 0;
  std::wstring value;
  std::wstring action;  // default action
  RECT location = {};
  // How to reach it again: the object, and a child ID when the child is
  // no object of its own (CHILDID_SELF otherwise).
  win::ComPtr<IAccessible> object;
  LONG child = CHILDID_SELF;
};

// Reads the tree below |window| in document order (depth-first), at most
// |max_depth| levels of children. False with |error| when the window has no
// accessible object.
bool ReadAccessibleTree(HWND window, int max_depth, std::vector<AccessibleItem>* items, std::wstring* error);

// "push button", "check box", ... (the driver's own role words; see
// RoleByWord). Unknown roles as their number.
std::wstring RoleWord(LONG role);
// The role named |word|; false when there is no such word.
bool RoleByWord(const std::wstring& word, LONG* role);
// "focused checked unavailable invisible ..." for the state bits the
// steps name.
std::wstring StateWords(LONG state);
// The state bit named |word| (focused, checked, unavailable, invisible,
// focusable, default, readonly, linked); false when unknown.
bool StateByWord(const std::wstring& word, LONG* bit);

// One line describing |item| for listings: indentation, role, quoted name,
// state words, value, default action, location.
std::wstring DescribeItem(const AccessibleItem& item);

}  // namespace zem::e2e
