/*
 * Turns a link scope into its recorded text and back, and picks the running process's scope by
 * whether it runs as SYSTEM.
 */
#include "system/link_scope.h"

#include "system/desktop_user_launch.h"

namespace zem::system {
namespace {

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringAsciiCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  // Both texts must end together: "AllUser" stops with b[i] still 's', "AllUsersX" with one
  // character of |a| left.
  return i == a.size() && !b[i];
}

}  // namespace

const wchar_t* LinkScopeText(LinkScope scope) {
  return scope == LinkScope::kAllUsers ? kLinkScopeAllUsers : kLinkScopeCurrentUser;
}

LinkScope LinkScopeFromText(const std::wstring& text) {
  return EqualsIgnoringAsciiCase(text, kLinkScopeAllUsers) ? LinkScope::kAllUsers : LinkScope::kCurrentUser;
}

LinkScope LinkScopeOfThisRun() {
  return RealLaunchSurroundings().RunsAsSystem() ? LinkScope::kAllUsers : LinkScope::kCurrentUser;
}

}  // namespace zem::system
