// DryRun: what the installer's "/PLAN=FILE" writes. The run detects and
// plans as a real run does (InstallFacts, BuildInstallPlan), then writes
// that plan with the facts it was made from, and changes nothing: the
// install folder and why it is the one, the earlier installation and how
// it would go (updated in place, or removed by its own uninstaller or by
// the installer's worker), whether the client runs, the space needed and
// free, the product's files with their sizes, the records, the Run value,
// the links and the COM DLLs the run would make, every planned step with
// its data, and the exit code the run would start from. README.md
// ("/PLAN") documents the JSON.
//
// Portable; no Win32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/link_scope.h"
#include "run/install_plan.h"

namespace zem::run {

struct PlannedFile {
  std::wstring path;  // relative to the install folder
  uint64_t bytes = 0;
};

struct DryRun {
  // False when the run would end before it plans (the exit code says why):
  // only the exit code is written then.
  bool planned = false;
  int exit_code = 0;
  InstallFacts facts;
  InstallPlan plan;
  FolderReason folder_reason = FolderReason::kDefault;
  std::vector<PlannedFile> files;
  uint64_t bytes_needed = 0;
  bool free_known = false;
  uint64_t bytes_free = 0;
  LinkScope link_scope = LinkScope::kCurrentUser;
};

// What the run would make, from its plan: the registry records, the Run
// value (its key, empty when the run writes none), the links and the COM
// DLLs (full paths).
struct PlannedChanges {
  std::vector<std::wstring> records;
  std::wstring run_key;
  std::wstring run_value;
  bool run_value_if_ticked = false;
  std::vector<std::wstring> links;
  std::vector<std::wstring> dlls;
};
[[nodiscard]] PlannedChanges ChangesOf(const InstallPlan& plan, LinkScope scope);

// How the earlier installation would go: "none", "updated in place",
// "removed by its uninstaller", "removed by the installer's worker".
[[nodiscard]] const wchar_t* EarlierHandling(const InstallPlan& plan, const InstallFacts& facts);

// The dry run as JSON (UTF-8).
[[nodiscard]] std::string FormatDryRun(const DryRun& dry_run);

}  // namespace zem::run
