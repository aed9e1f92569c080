/*
 * Works out what an install would do and writes it down as a plan. Machine facts are gathered
 * first, the folder is chosen from them, and the plan is built from both; the product's file list
 * and the space figures are then added to the same record, which is formatted only when it is
 * written.
 */
#include "app/plan_file.h"

#include "app/embedded_package.h"
#include "app/resource_ids.h"
#include "base/win/trace.h"
#include "run/win/install_detect.h"
#include "system/durable_file.h"

namespace zem::app {

using zem::win::Trace;

run::DryRun PlanDryRun(HINSTANCE resources, run::RunMachine& machine, const run::RunContext& context,
                       run::InstallRunKind kind, const std::wstring& handset_folder, LinkScope link_scope) {
  run::DryRun dry_run;
  dry_run.planned = true;
  dry_run.link_scope = link_scope;
  dry_run.facts = run::DetectInstallFacts(machine, context, kind, handset_folder);
  for (const std::wstring& line : run::DescribeInstallFacts(dry_run.facts)) Trace(__func__, line);
  run::InstallChoices choices;
  choices.limits = context.limits;
  choices.folder = run::OneClickInstallFolder(kind, dry_run.facts, handset_folder, &dry_run.folder_reason);
  dry_run.plan = run::BuildInstallPlan(kind, context.install_config, dry_run.facts, choices);
  for (const std::wstring& line : run::DescribeInstallPlan(dry_run.plan)) Trace(__func__, line);
  for (PackageFileEntry& file : EmbeddedPackageFiles(resources, ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA)) {
    dry_run.files.push_back(run::PlannedFile{std::move(file.path), file.bytes});
  }
  dry_run.bytes_needed = context.product_bytes;
  const std::wstring& folder = dry_run.plan.folder;
  // Only a path such as "D:\Apps" has a drive to ask about, here "D:". The size test keeps the
  // index valid for an empty folder, and without a drive free_known stays as it was initialised.
  if (folder.size() >= 2 && folder[1] == L':') {
    dry_run.free_known = machine.ReadFreeBytes(folder.substr(0, 2), &dry_run.bytes_free);
  }
  return dry_run;
}

bool WritePlanFile(const std::wstring& path, const run::DryRun& dry_run) {
  if (system::WriteFileDurably(path, run::FormatDryRun(dry_run))) {
    Trace(__func__, L"plan written to " + path);
    return true;
  }
  Trace(__func__, path + L": the plan cannot be written");
  return false;
}

}  // namespace zem::app
