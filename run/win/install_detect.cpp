/*
 * Gathers what an install run needs to know about the computer into one InstallFacts value, and
 * turns such a value into log lines. Detection asks the machine and the run context, settles on
 * one candidate uninstaller path, and looks into marker and update work folder only if a file
 * exists there. The description works from the filled facts alone and asks the machine nothing.
 */
#include "run/win/install_detect.h"

#include "base/product_names.h"
#include "run/update_journal.h"

namespace zem::run {

InstallFacts DetectInstallFacts(RunMachine& machine, const RunContext& context, InstallRunKind kind,
                                const std::wstring& handset_folder) {
  InstallFacts facts;
  facts.client_running = machine.ClientRunning();
  facts.recorded_folder = machine.RecordedInstallFolder();
  facts.default_folder = machine.DefaultInstallFolder();
  facts.chosen_folder = context.chosen_install_folder;
  facts.earlier_uninstaller_log = context.earlier_uninstaller_log;

  const std::wstring name = std::wstring(L"\\") + product::kUninstallerExeName;
  std::wstring uninstaller;
  if (kind == InstallRunKind::kHandset) {
    uninstaller = handset_folder + name;
  } else {
    uninstaller = machine.RegisteredUninstaller();
    if (!machine.FileExists(uninstaller)) uninstaller = facts.default_folder + name;
  }
  // Tests whichever path was chosen above, the fallback included; when it fails, the facts about
  // an earlier installation keep their initial values.
  if (machine.FileExists(uninstaller)) {
    facts.earlier_uninstaller = uninstaller;
    facts.earlier_uninstaller_may_run = machine.EarlierUninstallerMayRun(uninstaller);
    facts.earlier_is_ours = machine.InstallMarked(facts.earlier_folder());
    // The work folder is looked for only beside a marked installation; without the marker this
    // stays false, whatever lies there.
    facts.update_work_taken =
        facts.earlier_is_ours && machine.FileExists(UpdateWorkFolderOf(facts.earlier_folder()));
  }
  facts.product_files = context.product_files;
  return facts;
}

std::vector<std::wstring> DescribeInstallFacts(const InstallFacts& facts) {
  std::vector<std::wstring> lines;
  lines.push_back(std::wstring(L"facts: client ") + (facts.client_running ? L"running" : L"not running"));
  if (facts.earlier_found()) {
    // The missing marker is tested first, so the text about a taken work folder appears only for a
    // marked installation.
    lines.push_back(L"  earlier installation: " + facts.earlier_uninstaller +
                    (facts.earlier_uninstaller_may_run ? L" (may run)" : L" (removed by the installer's own worker)") +
                    (!facts.earlier_is_ours ? L", no install marker (removed by its own uninstaller first; "
                                              L"cannot be rolled back)"
                     : facts.update_work_taken
                         ? L", an install of ours, but " + UpdateWorkFolderOf(facts.earlier_folder()) +
                               L" is taken by something not ours (replaced as one not of ours; cannot be "
                               L"rolled back)"
                         : L", an install of ours (updated in place when its folder is the target)"));
  } else {
    lines.push_back(L"  earlier installation: none");
  }
  lines.push_back(L"  recorded folder: \"" + facts.recorded_folder + L"\", default \"" + facts.default_folder +
                  L"\", chosen \"" + facts.chosen_folder + L"\"");
  return lines;
}

}  // namespace zem::run
