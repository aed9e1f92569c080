/*
 * Turns the kind of a removal run and the facts found before it into an ordered list of steps plus
 * progress rules, and words such a plan as log lines. Nothing is removed here: BuildRemovalPlan
 * only fills a RemovalPlan for its caller. DescribeRemovalPlan reads the same step fields back, so
 * a field added to a step has to be worded there too before it shows in the log.
 */
#include "run/removal_plan.h"

namespace zem::run {
namespace {

using namespace ::zem::protocol;  // the report codes

constexpr int kUiDeleting = 759;          // "正在删除：%s"
constexpr int kUiDllUnregistering = 696;  // "反注册DLL文件%s"
constexpr int kUiDeletingLogFile = 721;   // "正在删除日志文件：%s"

}  // namespace

RemovalPlan BuildRemovalPlan(RemovalRunKind kind, const RemovalFacts& facts) {
  RemovalPlan plan;
  const bool outside = facts.outside_install_folder;
  // This comes before anything is derived from |kind|, so that starts_by_itself, ask and
  // profile_from_box all follow the changed kind. A silent run on another folder stays silent.
  if (outside && kind == RemovalRunKind::kAttended) kind = RemovalRunKind::kUnattended;
  plan.kind = kind;
  plan.folder = facts.folder;
  plan.starts_by_itself = kind != RemovalRunKind::kAttended;

  PlannedRemovalStep close;
  close.step = RemovalStep::kCloseClient;
  // An unattended run starts by itself and still asks here; only a silent one does not.
  close.ask = kind != RemovalRunKind::kSilent;
  plan.steps.push_back(close);

  PlannedRemovalStep worker;
  worker.step = RemovalStep::kUninstallWorker;
  worker.folder = facts.folder;
  worker.start_delay_ms = 500;
  worker.profile_from_box = kind == RemovalRunKind::kAttended;
  // The two flags have opposite senses: for another folder they become false and true, and both
  // then mean "leave it alone".
  worker.remove_shortcuts_and_registry = !outside;
  worker.skip_unregistration = outside;
  plan.steps.push_back(worker);

  ProgressRules& progress = plan.progress;
  progress.display_counter = ReportCounter::kDeletions;
  progress.rules = {
      FixedReport(kMsgRegistryRemoved, StatusForm::kUiTextWithText, kUiDeleting, 100),
      FixedReport(kMsgDllUnregistered, StatusForm::kUiTextWithText, kUiDllUnregistering, 3),
      FixedReport(kMsgShortcutRemoved, StatusForm::kUiTextWithText, kUiDeleting, 98),
      ReportRule{kMsgFileRemoved, StatusForm::kReportText, 0, PercentRule::kRemovedFile, 0, ReportCounter::kDeletions},
      FixedReport(kMsgFileRemovedAlt, StatusForm::kUiTextWithText, kUiDeletingLogFile, 99),
  };
  return plan;
}

std::vector<std::wstring> DescribeRemovalPlan(const RemovalPlan& plan) {
  // Indexed by the enum's value, so the order must match RemovalRunKind, and a new kind needs its
  // entry here.
  static const wchar_t* const kKinds[] = {L"attended", L"silent", L"unattended"};
  std::vector<std::wstring> lines;
  lines.push_back(std::wstring(L"plan: ") + kKinds[static_cast<int>(plan.kind)] + L" removal of \"" + plan.folder +
                  L"\"" + (plan.starts_by_itself ? L", starts by itself" : L", confirmed by the user"));
  int number = 0;
  for (const PlannedRemovalStep& step : plan.steps) {
    std::wstring line = L"  " + std::to_wstring(++number) + L". ";
    switch (step.step) {
      case RemovalStep::kCloseClient:
        line += std::wstring(L"close the running client") + (step.ask ? L", asked first" : L", without asking");
        break;
      case RemovalStep::kUninstallWorker:
        line += L"uninstall worker after " + std::to_wstring(step.start_delay_ms) + L" ms: profile " +
                (step.profile_from_box ? L"as ticked" : L"kept") + L", links and registry " +
                (step.remove_shortcuts_and_registry ? L"removed" : L"kept") + L", unregistration " +
                (step.skip_unregistration ? L"skipped" : L"done");
        break;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace zem::run
