// Whose the links and the start-up value of an install are: the current
// user's, or every user's (an install run as SYSTEM, as deployment tools
// run it). system/link_scope.h reads it off the process and records it.
// Portable.
#pragma once

namespace zem {

enum class LinkScope { kCurrentUser, kAllUsers };

}  // namespace zem
