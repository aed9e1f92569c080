/*
 * Decides what an install run does and in which order, as plain data that other code applies.
 * RunRequestOf and DecideInstallRunKind settle the kind of run, OneClickInstallFolder its folder,
 * and BuildInstallPlan combines these with the detected facts into steps, finish actions, worker
 * set-up and progress rules. Steps are appended in phase order: welcome page, then installation up
 * to the extraction, then what follows it. UpdatesInPlace is asked once for the welcome page and
 * again for the final folder, and its answers choose between removing, staging and swapping, or
 * writing straight into the folder. DescribeInstallPlan and the percent functions turn the result
 * into log lines and progress.
 */
#include "run/install_plan.h"

#include <algorithm>

#include "base/path_compare.h"
#include "base/product_names.h"
#include "run/update_journal.h"

namespace zem::run {
namespace {

using namespace ::zem::protocol;  // the report codes

// Status texts.
constexpr int kUiExtractStarted = 702;    // "开始解压缩安装包..."
constexpr int kUiExtracting = 693;        // "抽取：%s"
constexpr int kUiCopyDone = 753;          // "文件复制完成"
constexpr int kUiRegistryDone = 754;      // "注册表：%s写入完成"
constexpr int kUiDllRegistered = 755;     // "DLL文件%s注册完成"
constexpr int kUiDllUnregistering = 696;  // "反注册DLL文件%s"
constexpr int kUiShortcutDone = 756;      // "快捷方式%s创建完成"
constexpr int kUiIncrementalDone = 758;   // "增量安装完成"
constexpr int kUiDeleting = 735;          // "删除%s"

// Builds the table that RuleFor searches by report code. For a full install the percents never
// step back: extracted files stop at 96, and the closing reports carry on with 97, 98, 99 and 100.
ProgressRules InstallProgress(bool incremental, InstallPage page, const config::InstallConfig& config) {
  ProgressRules progress;
  // The list lengths travel with the rules because IncrementalFilePercent and DeletedFilePercent
  // scale by them.
  progress.add_count = static_cast<int>(config.add_list.size());
  progress.delete_count = static_cast<int>(config.delete_list.size());
  progress.display_counter = ReportCounter::kFiles;
  auto& rules = progress.rules;
  rules.push_back(FixedReport(kMsgExtractStarted, StatusForm::kUiText, kUiExtractStarted, incremental ? 2 : 1));
  rules.push_back(ReportRule{kMsgExtractFile, StatusForm::kUiTextWithText, kUiExtracting,
                             incremental ? PercentRule::kIncrementalFile : PercentRule::kFullInstallFile, 0,
                             ReportCounter::kFiles});
  rules.push_back(FixedReport(kMsgExtractEnded, StatusForm::kUiText, kUiCopyDone, 97));
  rules.push_back(FixedReport(kMsgRegistryWritten, StatusForm::kUiTextWithText, kUiRegistryDone, 98));
  rules.push_back(FixedReport(kMsgDllRegistered, StatusForm::kUiTextWithText, kUiDllRegistered, 99));
  // The same report code ends both kinds of run. A full install puts the link's name into the
  // text, while an update shows a fixed sentence, so its form is kUiText.
  rules.push_back(incremental ? FixedReport(kMsgShortcutCreated, StatusForm::kUiText, kUiIncrementalDone, 100)
                              : FixedReport(kMsgShortcutCreated, StatusForm::kUiTextWithText, kUiShortcutDone, 100));
  // The one-click page's own reports of an update's first steps; the
  // wizard never makes them.
  if (page == InstallPage::kOneClick) {
    rules.push_back(FixedReport(kMsgDllUnregistered, StatusForm::kUiTextWithText, kUiDllUnregistering, 1));
    // Deletions have a counter of their own, so deleted files do not move the count from which the
    // extraction percent is worked out.
    rules.push_back(ReportRule{kMsgFileRemoved, StatusForm::kUiTextWithText, kUiDeleting, PercentRule::kDeletedFile,
                               0, ReportCounter::kDeletions});
  }
  return progress;
}

}  // namespace

ReportRule FixedReport(int32_t code, StatusForm status, int ui_string, int percent) {
  return ReportRule{code, status, ui_string, PercentRule::kFixed, percent, ReportCounter::kNone};
}

// The first rule with the code wins, so a second one for the same code would have no effect. An
// unknown code comes back with no status, no counter and a fixed 0 percent, which cannot raise the
// bar.
ReportRule ProgressRules::RuleFor(int32_t code) const {
  for (const ReportRule& rule : rules) {
    if (rule.code == code) return rule;
  }
  ReportRule none;
  none.code = code;
  return none;
}

// The caller moves the rule's counter on first and passes its new value, so the first extracted
// file arrives as 1. Fixed rules ignore the count.
int ProgressRules::PercentOf(const ReportRule& rule, int count) const {
  switch (rule.percent) {
    case PercentRule::kFixed: return rule.fixed;
    case PercentRule::kFullInstallFile: return FullInstallFilePercent(count);
    case PercentRule::kIncrementalFile: return IncrementalFilePercent(count, add_count);
    case PercentRule::kDeletedFile: return DeletedFilePercent(count, delete_count);
    case PercentRule::kRemovedFile: return RemovedFilePercent(count);
  }
  return 0;
}

// RunRequestOf sets silent as well for a plug-in run, so plug_in has to be tested before silent or
// kPlugIn would never be chosen.
InstallRunKind DecideInstallRunKind(const RunRequest& request) {
  if (request.incremental) return InstallRunKind::kIncremental;
  if (request.handset) return InstallRunKind::kHandset;
  if (request.plug_in) return InstallRunKind::kPlugIn;
  if (request.silent) return InstallRunKind::kSilent;
  return InstallRunKind::kNormal;
}

// With mode "1" the switches are dropped, so NOSHOW beside it still gives an update. With a mode
// other than "0" or "1" the request stays empty, which DecideInstallRunKind reads as an attended
// run.
RunRequest RunRequestOf(bool no_show, bool plug_in, bool handset, const std::wstring& mode) {
  RunRequest request;
  if (mode == L"1") {
    request.incremental = true;
  } else if (mode == L"0") {
    request.silent = no_show || plug_in;
    request.plug_in = plug_in;
    request.handset = handset;
  }
  return request;
}

// An update is not in this list: its kCloseClient step asks first, although BuildInstallPlan marks
// the same run unattended. The two properties are separate and should not be swapped for each
// other.
bool RunsWithoutAsking(InstallRunKind kind) {
  return kind == InstallRunKind::kSilent || kind == InstallRunKind::kPlugIn || kind == InstallRunKind::kHandset;
}

std::wstring InstallFacts::earlier_folder() const {
  const size_t slash = earlier_uninstaller.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : earlier_uninstaller.substr(0, slash);
}

// FirstStepOf finds the page boundaries through this mapping, so a new step's phase must agree
// with the place where BuildInstallPlan appends it. kSwap counts as after the extraction because
// it needs the staged folder to be complete.
StepPhase PhaseOf(InstallStep step) {
  switch (step) {
    case InstallStep::kCloseClient:
    case InstallStep::kAskToRemoveEarlier:
    case InstallStep::kConfirmProduct:
    case InstallStep::kRemoveEarlier:
      return StepPhase::kBeforeInstallPage;
    case InstallStep::kEndGuardProcess:
    case InstallStep::kUnregisterDlls:
    case InstallStep::kDeleteFiles:
    case InstallStep::kBeginUpdate:
    case InstallStep::kStageInstalled:
    case InstallStep::kPrepareFolder:
    case InstallStep::kExtract:
      return StepPhase::kInstall;
    case InstallStep::kSwap:
    case InstallStep::kRegisterDlls:
    case InstallStep::kReportUpdated:
    case InstallStep::kVcRuntime:
    case InstallStep::kInstallWorker:
      return StepPhase::kAfterExtraction;
  }
  return StepPhase::kAfterExtraction;
}

// These texts go into the log and, through WriteStep, into the dry run's JSON, so changing one
// changes both outputs.
const wchar_t* StepName(InstallStep step) {
  switch (step) {
    case InstallStep::kCloseClient: return L"close the running client";
    case InstallStep::kAskToRemoveEarlier: return L"ask to remove the earlier installation";
    case InstallStep::kConfirmProduct: return L"confirm the product package";
    case InstallStep::kRemoveEarlier: return L"remove the earlier installation";
    case InstallStep::kEndGuardProcess: return L"end the guard process";
    case InstallStep::kUnregisterDlls: return L"unregister DLLs";
    case InstallStep::kDeleteFiles: return L"delete files";
    case InstallStep::kBeginUpdate: return L"begin the update in place";
    case InstallStep::kStageInstalled: return L"stage the installed files";
    case InstallStep::kPrepareFolder: return L"prepare the folder";
    case InstallStep::kExtract: return L"extract the product";
    case InstallStep::kSwap: return L"swap in the new version";
    case InstallStep::kRegisterDlls: return L"register DLLs";
    case InstallStep::kReportUpdated: return L"report the update";
    case InstallStep::kVcRuntime: return L"install the VC runtime";
    case InstallStep::kInstallWorker: return L"records, DLLs and links";
  }
  return L"?";
}

bool InstallPlan::Has(InstallStep step) const {
  return std::any_of(steps.begin(), steps.end(), [step](const PlannedStep& s) { return s.step == step; });
}

std::vector<InstallStep> InstallPlan::StepKinds() const {
  std::vector<InstallStep> kinds;
  for (const PlannedStep& s : steps) kinds.push_back(s.step);
  return kinds;
}

// When a phase has no steps the result is steps.size(), not the place where it would have begun. A
// first install with no client running, for instance, has no welcome page steps and gives the size
// for kBeforeInstallPage.
size_t InstallPlan::FirstStepOf(StepPhase phase) const {
  for (size_t i = 0; i < steps.size(); ++i) {
    if (PhaseOf(steps[i].step) == phase) return i;
  }
  return steps.size();
}

namespace {

PlannedStep Step(InstallStep kind) {
  PlannedStep step;
  step.step = kind;
  return step;
}

// Makes "C:\Apps\\" into "C:\Apps", so two spellings of a folder can be compared. The size test
// keeps a lone backslash from becoming an empty path.
std::wstring WithoutTrailingBackslash(std::wstring folder) {
  while (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

std::wstring WithTrailingBackslash(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder;
  return folder + L"\\";
}

// Entries are relative to the folder and come out as full paths: "C:\Apps" with "bin\a.dll" gives
// "C:\Apps\bin\a.dll". The step's own folder is kept as it was passed, with or without a trailing
// backslash.
PlannedStep ListStep(InstallStep kind, const std::wstring& folder, const std::vector<std::wstring>& entries) {
  PlannedStep step = Step(kind);
  step.folder = folder;
  const std::wstring base = WithTrailingBackslash(folder);
  for (const std::wstring& entry : entries) step.files.push_back(base + entry);
  return step;
}

PlannedStep FolderStep(InstallStep kind, const std::wstring& folder) {
  PlannedStep step = Step(kind);
  step.folder = folder;
  return step;
}

// The welcome page's steps: the running client, then the earlier
// installation (an update keeps it).
void AddStepsBeforeInstallPage(InstallRunKind kind, const InstallFacts& facts, const RunLimits& limits,
                               std::vector<PlannedStep>* steps) {
  // Settles three things below: whether closing the client is asked about, whether the removal
  // needs consent, and how the removal is waited for.
  const bool unasked = RunsWithoutAsking(kind);
  if (facts.client_running) {
    PlannedStep close = Step(InstallStep::kCloseClient);
    close.ask = !unasked;
    steps->push_back(close);
  }
  // An update builds on the files already installed, so removing the earlier installation would
  // take away what it needs.
  if (!facts.earlier_found() || kind == InstallRunKind::kIncremental) return;
  // Added ahead of the in-place test, so an attended run asks and checks its package even when the
  // earlier installation is then replaced in place and no removal is planned.
  if (!unasked) {
    steps->push_back(Step(InstallStep::kAskToRemoveEarlier));
    // Never removed for an installer whose product is damaged.
    steps->push_back(Step(InstallStep::kConfirmProduct));
  }
  // An installation of ours in the target folder is replaced in place by
  // the install page; it is never removed first.
  if (UpdatesInPlace(kind, facts, std::wstring())) return;
  PlannedStep remove = Step(InstallStep::kRemoveEarlier);
  remove.path = facts.earlier_uninstaller;
  // Filled in beside the uninstaller's path because the installer's own worker removes this folder
  // when that uninstaller may not run.
  remove.folder = facts.earlier_folder();
  remove.parameters = unasked ? L"NOSHOW" : L"NODeleteTemp";
  remove.log = facts.earlier_uninstaller_log;
  // An attended run blocks while an unasked one polls. The poll interval and the limit are set
  // either way, so the step's data is complete for both.
  remove.block = !unasked;
  remove.poll_ms = kEarlierRemovalPollMs;
  remove.limit_ms = limits.earlier_removal_ms;
  steps->push_back(remove);
}

// The steps once the product is in its folder: an update's DLLs and its
// report, or a full install's runtime and records.
void AddStepsAfterExtraction(bool incremental, const config::InstallConfig& config, const RunLimits& limits,
                             const std::wstring& folder, std::vector<PlannedStep>* steps) {
  using S = InstallStep;
  // An update registers the DLLs from its own list and then reports its end. A full install leaves
  // registration to the worker, after the runtime step.
  if (incremental) {
    steps->push_back(ListStep(S::kRegisterDlls, folder, config.register_list));
    steps->push_back(Step(S::kReportUpdated));
  } else {
    PlannedStep runtime = FolderStep(S::kVcRuntime, folder);
    // With the default limits this means a look every 250 ms for at most 600000 ms, ten minutes.
    runtime.poll_ms = kRuntimePollMs;
    runtime.limit_ms = limits.runtime_ms;
    steps->push_back(runtime);
    steps->push_back(FolderStep(S::kInstallWorker, folder));
  }
}

// An update in place: the new version is written into the staged folder
// beside |folder| (an update's staged folder starts as a hard-linked copy
// of the installed one, less what the package writes; its delete list is
// applied there), then takes |folder|'s place.
void AddUpdateInPlaceSteps(bool incremental, const config::InstallConfig& config, const InstallFacts& facts,
                           const RunLimits& limits, const std::wstring& folder, std::vector<PlannedStep>* steps) {
  using S = InstallStep;
  const std::wstring staged = StagedFolderOf(folder);
  const std::vector<std::wstring> com_dlls = {product::kComDll1, product::kComDll2};
  // An update names the DLLs it will unregister here. A full install leaves the list empty at this
  // step and carries its COM DLLs in kSwap instead.
  PlannedStep begin = incremental ? ListStep(S::kBeginUpdate, folder, config.unregister_list)
                                  : FolderStep(S::kBeginUpdate, folder);
  // ListStep serves just to join the paths, and the rest of its result is dropped. The paths lie
  // under the final folder, not the staged one, because that is where the new DLLs stand after the
  // swap.
  begin.new_dlls = ListStep(S::kBeginUpdate, folder, incremental ? config.register_list : com_dlls).files;
  steps->push_back(begin);
  if (incremental) {
    // Planned before staging, while the old DLLs are still at the paths they were registered
    // under.
    steps->push_back(ListStep(S::kUnregisterDlls, folder, config.unregister_list));
    PlannedStep stage = FolderStep(S::kStageInstalled, folder);
    stage.path = staged;
    // These stay relative, unlike the full paths that ListStep makes. The files are left out of
    // the copy because a hard link shares its data with the installed file, and extracting over
    // one could change the installed version before the swap.
    stage.files = facts.product_files;
    steps->push_back(stage);
    // The delete list is applied to the staged folder, so the installed one keeps its files until
    // the swap.
    steps->push_back(ListStep(S::kDeleteFiles, staged, config.delete_list));
  }
  steps->push_back(FolderStep(S::kExtract, staged));
  // A full install's swap unregisters the old version's COM servers; an
  // update unregistered its list before it staged.
  steps->push_back(incremental ? FolderStep(S::kSwap, folder) : ListStep(S::kSwap, folder, com_dlls));
  // Uses the final folder again, since the swap has by then moved the new version there.
  AddStepsAfterExtraction(incremental, config, limits, folder, steps);
}

std::wstring KindName(InstallRunKind kind) {
  switch (kind) {
    case InstallRunKind::kNormal: return L"attended";
    case InstallRunKind::kSilent: return L"silent";
    case InstallRunKind::kPlugIn: return L"plug-in";
    case InstallRunKind::kHandset: return L"handset";
    case InstallRunKind::kIncremental: return L"update";
  }
  return L"?";
}

// Texts for the log's "end:" line; the dry run takes its own from FinishActionName.
const wchar_t* FinishName(FinishAction action) {
  switch (action) {
    case FinishAction::kCreateShortcuts: return L"links";
    case FinishAction::kStartupEntry: return L"start-up entry";
    case FinishAction::kStartupEntryIfTicked: return L"start-up entry if ticked";
    case FinishAction::kLaunchClient: return L"start the client";
    case FinishAction::kLaunchClientIfTicked: return L"start the client if ticked";
    case FinishAction::kDeleteBuildIni: return L"delete build.ini";
  }
  return L"?";
}

}  // namespace

// Both calls from the planner rest on this test. If the welcome page gets true and the install
// page false, as when the wizard's folder is another one, the earlier installation is neither
// removed nor updated.
bool UpdatesInPlace(InstallRunKind kind, const InstallFacts& facts, const std::wstring& folder) {
  if (kind == InstallRunKind::kHandset || !facts.earlier_found() || !facts.earlier_is_ours ||
      facts.update_work_taken) {
    return false;
  }
  std::wstring target = folder;
  // The final folder is not known on the welcome page, so the "/DIR=" folder stands in for it, or
  // else the earlier folder, which then matches itself.
  if (target.empty()) target = facts.chosen_folder.empty() ? facts.earlier_folder() : facts.chosen_folder;
  // Trailing backslashes are dropped on both sides, so a chosen "C:\Apps\ZEM\" matches an
  // uninstaller found in "C:\Apps\ZEM".
  return PathsEqual(WithoutTrailingBackslash(target), WithoutTrailingBackslash(facts.earlier_folder()));
}

// The first source that applies wins. The recorded folder is reached when no earlier uninstaller
// was found, so a registered folder whose uninstaller is gone still decides where the product
// goes.
std::wstring OneClickInstallFolder(InstallRunKind kind, const InstallFacts& facts, const std::wstring& handset_folder,
                                   FolderReason* why) {
  FolderReason unused;
  // Without a caller's pointer the reason lands in a local variable, which spares each branch a
  // null test.
  FolderReason& reason = why != nullptr ? *why : unused;
  if (kind == InstallRunKind::kHandset) {
    reason = FolderReason::kHandset;
    return handset_folder;
  }
  if (!facts.chosen_folder.empty()) {
    reason = FolderReason::kDirSwitch;
    return facts.chosen_folder;
  }
  if (facts.earlier_found()) {
    reason = FolderReason::kEarlier;
    return facts.earlier_folder();
  }
  if (!facts.recorded_folder.empty()) {
    reason = FolderReason::kRecorded;
    return facts.recorded_folder;
  }
  reason = FolderReason::kDefault;
  return facts.default_folder;
}

// Later fields depend on earlier ones: the page follows from the kind, and the progress rules, the
// steps and the worker set-up all read the page or the folder.
InstallPlan BuildInstallPlan(InstallRunKind kind, const config::InstallConfig& config, const InstallFacts& facts,
                             const InstallChoices& choices) {
  InstallPlan plan;
  plan.kind = kind;
  // A page choice counts for a normal run alone, so the wizard's rules below cannot reach a
  // silent, plug-in, handset or incremental run.
  plan.page = kind == InstallRunKind::kNormal ? choices.page : InstallPage::kOneClick;
  plan.folder = choices.folder;
  const bool incremental = kind == InstallRunKind::kIncremental;
  const bool wizard = plan.page == InstallPage::kWizard;
  plan.unattended = kind != InstallRunKind::kNormal;
  // A product with a file missing is never registered: an attended run
  // whose user gave up on a file ends unfinished, from either page.
  plan.give_up_ends_run = !plan.unattended;
  plan.progress = InstallProgress(incremental, plan.page, config);

  using S = InstallStep;
  std::vector<PlannedStep>& steps = plan.steps;
  AddStepsBeforeInstallPage(kind, facts, choices.limits, &steps);
  steps.push_back(Step(S::kEndGuardProcess));
  // The folder must be known here. UpdatesInPlace accepts an empty one and puts another in its
  // place, but the staged path and the steps are built from plan.folder itself.
  if (UpdatesInPlace(kind, facts, plan.folder) && !plan.folder.empty()) {
    AddUpdateInPlaceSteps(incremental, config, facts, choices.limits, WithoutTrailingBackslash(plan.folder), &steps);
  } else {
    // This branch works directly in the install folder. DLLs are unregistered before files are
    // deleted, because a DLL that is on both lists must still exist to be unregistered.
    if (incremental) {
      steps.push_back(ListStep(S::kUnregisterDlls, plan.folder, config.unregister_list));
      steps.push_back(ListStep(S::kDeleteFiles, plan.folder, config.delete_list));
    } else if (!wizard) {
      // The wizard's folder view has made the folder when the run begins.
      steps.push_back(FolderStep(S::kPrepareFolder, plan.folder));
    }
    steps.push_back(FolderStep(S::kExtract, plan.folder));
    AddStepsAfterExtraction(incremental, config, choices.limits, plan.folder, &steps);
  }

  using F = FinishAction;
  // The actions are listed in the order they are carried out. Since the kinds are handled without
  // a default, a new kind needs its own case or its finish list stays empty.
  switch (kind) {
    case InstallRunKind::kIncremental:
      plan.finish = {F::kLaunchClient};
      break;
    case InstallRunKind::kHandset:
      plan.finish = {F::kDeleteBuildIni, F::kLaunchClient};
      break;
    case InstallRunKind::kSilent:
    case InstallRunKind::kPlugIn:
      plan.finish = {F::kCreateShortcuts, F::kStartupEntry, F::kLaunchClient, F::kDeleteBuildIni};
      break;
    case InstallRunKind::kNormal:
      plan.finish = wizard ? std::vector<F>{F::kStartupEntryIfTicked, F::kLaunchClientIfTicked, F::kDeleteBuildIni}
                           : std::vector<F>{F::kCreateShortcuts, F::kStartupEntryIfTicked, F::kDeleteBuildIni};
      break;
  }
  // Set for every kind of run. It starts the client without a tick box, unlike the wizard's
  // finish, and the attended one-click finish does not start it at all.
  plan.try_now = {F::kStartupEntryIfTicked, F::kLaunchClient};

  plan.worker.handset = kind == InstallRunKind::kHandset;
  // The one-click page keeps the defaults, with every link on. The wizard passes on the user's two
  // choices and turns the start-up link off, while the program group link stays on.
  if (wizard) {
    plan.worker.startup_shortcut = false;
    plan.worker.desktop_shortcut = choices.desktop_shortcut;
    plan.worker.quick_launch_shortcut = choices.quick_launch_shortcut;
  }
  return plan;
}

std::wstring BuildIniPathIn(const std::wstring& folder) { return folder + L"\\" + product::kBuildIniName; }

std::vector<std::wstring> DescribeInstallPlan(const InstallPlan& plan) {
  std::vector<std::wstring> lines;
  lines.push_back(L"plan: " + KindName(plan.kind) + L" run, " +
                  (plan.page == InstallPage::kWizard ? L"wizard" : L"one-click") + L" page, folder \"" + plan.folder +
                  L"\"");
  int number = 0;
  for (const PlannedStep& step : plan.steps) {
    std::wstring line = L"  " + std::to_wstring(++number) + L". " + StepName(step.step);
    if (!step.path.empty()) line += L" \"" + step.path + L"\"";
    if (!step.parameters.empty()) line += L" " + step.parameters;
    if (step.step == InstallStep::kCloseClient) line += step.ask ? L", asked first" : L", without asking";
    if (step.step == InstallStep::kRemoveEarlier) line += step.block ? L", waited for" : L", polled";
    // Whole seconds, rounded down: 1500 ms shows as 1 s. A limit of 0 means the step has none, and
    // nothing is written.
    if (step.limit_ms) line += L", at most " + std::to_wstring(step.limit_ms / 1000) + L" s";
    // Steps that work on a file list show its length even when it is 0, so an empty list can be
    // seen in the log.
    const bool list = step.step == InstallStep::kUnregisterDlls || step.step == InstallStep::kDeleteFiles ||
                      step.step == InstallStep::kRegisterDlls || step.step == InstallStep::kSwap ||
                      step.step == InstallStep::kBeginUpdate || step.step == InstallStep::kStageInstalled;
    // Left out for the welcome page's steps, where the removal has already shown the uninstaller's
    // path, which contains the folder.
    if (!step.folder.empty() && PhaseOf(step.step) != StepPhase::kBeforeInstallPage) {
      line += L" \"" + step.folder + L"\"";
    }
    if (list) line += L": " + std::to_wstring(step.files.size()) + L" files";
    lines.push_back(line);
  }
  std::wstring finish = L"  end:";
  for (FinishAction action : plan.finish) finish += std::wstring(L" ") + FinishName(action) + L";";
  lines.push_back(finish);
  std::wstring worker = L"  worker: ";
  worker += plan.worker.handset ? L"handset (no links, no records)" : L"records and links";
  // A handset worker makes no links, so the yes and no values, which still hold their defaults,
  // would mislead.
  if (!plan.worker.handset) {
    worker += std::wstring(L"; desktop ") + (plan.worker.desktop_shortcut ? L"yes" : L"no") + L", quick launch " +
              (plan.worker.quick_launch_shortcut ? L"yes" : L"no") + L", start-up " +
              (plan.worker.startup_shortcut ? L"yes" : L"no");
  }
  lines.push_back(worker);
  return lines;
}

// Whole division: file 1 gives 0 and is raised to 1, file 280 gives 10, and from file 2688 on the
// result is 96, leaving 97 for the end of the extraction.
int FullInstallFilePercent(int k) { return std::clamp(k / 28, 1, 96); }

int IncrementalFilePercent(int k, int add_count) {
  const int n = add_count;
  int p = 0;  // no add entries: counts as the lowest result
  // Short lists move several percent a file, long ones need several files for one. With 10
  // entries, 59 / 10 is 5, so file 1 gives 8 and file 10 gives 53. With 200 entries, 200 / 59 is
  // 3, so file 150 gives 50. The split at 59 also keeps both inner divisions from giving 0.
  if (n > 0) p = n < 59 ? (59 / n) * k + 3 : k / (n / 59);
  if (p < 1) p = 59;
  return p > 99 ? 99 : p;
}

int DeletedFilePercent(int k, int delete_count) {
  const int n = delete_count;
  int p = 0;
  // With 10 entries, 40 / 10 is 4, so file 3 gives 12 and file 10 gives 40. With 100 entries, 100
  // / 40 is 2, so file 50 gives 28, and file 100 gives 53, which the cap turns into 40.
  if (n > 0) p = n < 40 ? (40 / n) * k : k / (n / 40) + 3;
  // Reached with an empty delete list or a count of 0, so the result lies between 3 and 40.
  if (p < 1) p = 3;
  return p > 40 ? 40 : p;
}

int RemovedFilePercent(int k) {
  // Report 1 gives 3, report 28 gives 4, and report 2604 gives 93 + 3, the cap of 96. No lower
  // bound is needed, as a count from 0 up gives at least 3.
  const int p = k / 28 + 3;
  return p > 96 ? 96 : p;
}

}  // namespace zem::run
