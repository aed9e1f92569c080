/*
 * Builds an install run's plan as plain data: the steps, the finish actions, the worker's links
 * and the table that turns reports into percents and status texts. BuildInstallPlan settles the
 * page first, because the progress rules, the steps and the finish actions depend on it. RuleFor
 * looks up a report's rule by code, and PercentOf takes that rule with a count and picks the
 * percent function. Only the lengths of two lists are taken from the config, so the finished plan
 * does not refer to it.
 */
#include "ui/install_plan.h"

#include <algorithm>

namespace zem::ui {
namespace {

using namespace ::zem::workers;  // the report codes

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

ProgressRules InstallProgress(bool incremental, InstallPage page, const config::InstallConfig& config) {
  ProgressRules progress;
  progress.add_count = static_cast<int>(config.add_list.size());
  progress.delete_count = static_cast<int>(config.delete_list.size());
  progress.display_counter = ReportCounter::kFiles;
  auto& rules = progress.rules;
  rules.push_back(FixedReport(kMsgExtractStarted, StatusForm::kUiText, kUiExtractStarted, incremental ? 2 : 1));
  rules.push_back(ReportRule{kMsgExtractFile, StatusForm::kUiTextWithText, kUiExtracting,
                             incremental ? PercentRule::kIncrementalFile : PercentRule::kFullInstallFile, 0,
                             ReportCounter::kFiles});
  // In a full install the fixed percents from here to 100 go on where FullInstallFilePercent
  // stops, at 96.
  rules.push_back(FixedReport(kMsgExtractEnded, StatusForm::kUiText, kUiCopyDone, 97));
  rules.push_back(FixedReport(kMsgRegistryWritten, StatusForm::kUiTextWithText, kUiRegistryDone, 98));
  rules.push_back(FixedReport(kMsgDllRegistered, StatusForm::kUiTextWithText, kUiDllRegistered, 99));
  // An update's 111 marks its end rather than a link, so its status line takes no report text.
  rules.push_back(incremental ? FixedReport(kMsgShortcutCreated, StatusForm::kUiText, kUiIncrementalDone, 100)
                              : FixedReport(kMsgShortcutCreated, StatusForm::kUiTextWithText, kUiShortcutDone, 100));
  // The one-click page's own reports of an update's first steps; the
  // wizard never makes them.
  if (page == InstallPage::kOneClick) {
    rules.push_back(FixedReport(kMsgDllUnregistered, StatusForm::kUiTextWithText, kUiDllUnregistering, 1));
    rules.push_back(ReportRule{kMsgFileRemoved, StatusForm::kUiTextWithText, kUiDeleting, PercentRule::kDeletedFile,
                               0, ReportCounter::kDeletions});
  }
  return progress;
}

}  // namespace

ReportRule FixedReport(int32_t code, StatusForm status, int ui_string, int percent) {
  // Filled by position, so the order of ReportRule's fields matters here.
  return ReportRule{code, status, ui_string, PercentRule::kFixed, percent, ReportCounter::kNone};
}

// Scans in table order, so the first rule for a code wins. An unlisted code gets ReportRule's
// defaults, which PercentOf turns into 0.
ReportRule ProgressRules::RuleFor(int32_t code) const {
  for (const ReportRule& rule : rules) {
    if (rule.code == code) return rule;
  }
  ReportRule none;
  none.code = code;
  return none;
}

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

bool InstallPlan::Has(InstallStep step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }

InstallPlan BuildInstallPlan(InstallRunKind kind, const config::InstallConfig& config, const InstallChoices& choices) {
  InstallPlan plan;
  plan.kind = kind;
  // Only a normal run takes its page from the choices; the other kinds ignore that field.
  plan.page = kind == InstallRunKind::kNormal ? choices.page : InstallPage::kOneClick;
  const bool incremental = kind == InstallRunKind::kIncremental;
  const bool wizard = plan.page == InstallPage::kWizard;
  plan.unattended = kind != InstallRunKind::kNormal;
  // A product with a file missing is never registered: an attended run
  // whose user gave up on a file ends unfinished, from either page.
  plan.give_up_ends_run = !plan.unattended;
  plan.progress = InstallProgress(incremental, plan.page, config);

  using S = InstallStep;
  if (incremental) {
    // kUnregisterDlls comes before kDeleteFiles so that a DLL on both lists is still on disk when
    // it is unregistered.
    plan.steps = {S::kEndGuardProcess, S::kUnregisterDlls, S::kDeleteFiles, S::kExtract, S::kRegisterDlls,
                  S::kReportUpdated};
  } else if (wizard) {
    // The wizard's folder view has made the folder when the run begins.
    plan.steps = {S::kEndGuardProcess, S::kExtract, S::kVcRuntime, S::kInstallWorker};
  } else {
    plan.steps = {S::kEndGuardProcess, S::kPrepareFolder, S::kExtract, S::kVcRuntime, S::kInstallWorker};
  }

  using F = FinishAction;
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
      // The wizard's list has no kCreateShortcuts because its chosen links are set on plan.worker
      // below.
      plan.finish = wizard ? std::vector<F>{F::kStartupEntryIfTicked, F::kLaunchClientIfTicked, F::kDeleteBuildIni}
                           : std::vector<F>{F::kCreateShortcuts, F::kStartupEntryIfTicked, F::kDeleteBuildIni};
      break;
  }
  // Launches whatever the start-now box says, unlike the wizard's finish list; the start-at-boot
  // box still counts.
  plan.try_now = {F::kStartupEntryIfTicked, F::kLaunchClient};

  plan.worker.handset = kind == InstallRunKind::kHandset;
  if (wizard) {
    // The wizard leaves the startup entry to kStartupEntryIfTicked, so the worker must not make
    // one too.
    plan.worker.startup_shortcut = false;
    plan.worker.desktop_shortcut = choices.desktop_shortcut;
    plan.worker.quick_launch_shortcut = choices.quick_launch_shortcut;
  }
  return plan;
}

// Integer division gives 0 up to file 27, which is raised to 1; file 280 gives 10, and from file
// 2688 on the result stays 96.
int FullInstallFilePercent(int k) { return std::clamp(k / 28, 1, 96); }

int IncrementalFilePercent(int k, int add_count) {
  const int n = add_count;
  int p = 0;  // no add entries: counts as the lowest result
  // Testing n > 0 and n < 59 first keeps both divisors from being 0. With 10 entries, file 4 gives
  // 5 * 4 + 3 = 23; with 100 the divisor is 1, so file 100 gives 100, cut to 99 below.
  if (n > 0) p = n < 59 ? (59 / n) * k + 3 : k / (n / 59);
  if (p < 1) p = 59;
  return p > 99 ? 99 : p;
}

int DeletedFilePercent(int k, int delete_count) {
  const int n = delete_count;
  int p = 0;
  // With 10 entries, file 5 gives 4 * 5 = 20; with 100 the divisor is 2, so file 50 gives 28 and
  // file 100 gives 53, cut to 40.
  if (n > 0) p = n < 40 ? (40 / n) * k : k / (n / 40) + 3;
  // An empty delete list ends up here and yields 3.
  if (p < 1) p = 3;
  return p > 40 ? 40 : p;
}

int RemovedFilePercent(int k) {
  // Stays at 3 through report 27, moves to 4 at 28 and reaches 96 at 2604.
  const int p = k / 28 + 3;
  return p > 96 ? 96 : p;
}

}  // namespace zem::ui
