#include "system/link_scope.h"

#include <atomic>

#include "system/desktop_user_launch.h"

namespace zem::system {
namespace {

enum class Override { kNone, kCurrentUser, kAllUsers };
std::atomic<Override> g_override{Override::kNone};

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringAsciiCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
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
  switch (g_override.load()) {
    case Override::kCurrentUser: return LinkScope::kCurrentUser;
    case Override::kAllUsers: return LinkScope::kAllUsers;
    case Override::kNone: break;
  }
  return RealLaunchSurroundings().RunsAsSystem() ? LinkScope::kAllUsers : LinkScope::kCurrentUser;
}

void SetLinkScopeOfThisRunForTesting(LinkScope scope) {
  g_override = scope == LinkScope::kAllUsers ? Override::kAllUsers : Override::kCurrentUser;
}

}  // namespace zem::system
