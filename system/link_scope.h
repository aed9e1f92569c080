// Whose the links and the start-up value of an install are: the current
// user's (his Desktop, his Start menu, HKCU Run), or every user's when the
// installer runs as SYSTEM, as deployment tools run it: the public desktop
// (FOLDERID_PublicDesktop), the all-users Start menu
// (FOLDERID_CommonPrograms) and HKLM Run. There is no all-users quick
// launch: an all-users install makes no quick-launch link.
//
// The install records its scope in the uninstall entry ("LinkScope",
// RegProcess), so that a removal run by any account (an administrator, the
// deployment tool as SYSTEM) removes the links and the value where they
// are. An entry without the value is an install of the current user (what
// every install made before the value existed).
//
// Threads: any.
#pragma once

#include <string>

#include "base/link_scope.h"

namespace zem::system {

using LinkScope = ::zem::LinkScope;

// The uninstall entry's value that records the scope, and its texts.
inline constexpr wchar_t kLinkScopeValueName[] = L"LinkScope";
inline constexpr wchar_t kLinkScopeCurrentUser[] = L"CurrentUser";
inline constexpr wchar_t kLinkScopeAllUsers[] = L"AllUsers";

const wchar_t* LinkScopeText(LinkScope scope);
// kAllUsers for "AllUsers" (ASCII case ignored); kCurrentUser for anything
// else, an empty text too.
LinkScope LinkScopeFromText(const std::wstring& text);

// The scope of this process's links: kAllUsers when it runs as
// LocalSystem, else kCurrentUser. The installer asks once, at start-up,
// and keeps the answer in its run's context.
LinkScope LinkScopeOfThisRun();

}  // namespace zem::system
