// Running processes by image name (the executable's file name, e.g.
// "Au_.exe"), from a Toolhelp snapshot. Names compare without regard to
// case.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zem::e2e {

// Ids of the running processes named |image_name|; empty when none runs or
// no snapshot could be taken (|ok| false then, when given).
std::vector<DWORD> FindProcessesByImage(const std::wstring& image_name, bool* ok = nullptr);

}  // namespace zem::e2e
