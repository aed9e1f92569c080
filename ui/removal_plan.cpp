/*
 * Turns the kind of a removal run into a complete plan: the kind is settled first, then the flags
 * and the report table follow from it. It only builds a value and removes nothing itself.
 */
#include "ui/removal_plan.h"

namespace zem::ui {
namespace {

using namespace ::zem::workers;  // the report codes

constexpr int kUiDeleting = 759;          // "正在删除：%s"
constexpr int kUiDllUnregistering = 696;  // "反注册DLL文件%s"
constexpr int kUiDeletingLogFile = 721;   // "正在删除日志文件：%s"

}  // namespace

RemovalPlan BuildRemovalPlan(RemovalRunKind kind, bool outside_install_folder) {
  RemovalPlan plan;
  // Must come first, because the flags below read the settled kind. An attended run on another
  // folder becomes unattended, while a silent one stays silent and still closes the client without
  // asking.
  if (outside_install_folder && kind == RemovalRunKind::kAttended) kind = RemovalRunKind::kUnattended;
  plan.kind = kind;
  plan.starts_by_itself = kind != RemovalRunKind::kAttended;
  plan.close_client_without_asking = kind == RemovalRunKind::kSilent;
  plan.profile_from_box = kind == RemovalRunKind::kAttended;
  plan.remove_shortcuts_and_registry = !outside_install_folder;
  plan.skip_unregistration = outside_install_folder;

  ProgressRules& progress = plan.progress;
  progress.display_counter = ReportCounter::kDeletions;
  // Only the kMsgFileRemoved rule names the kDeletions counter, the one the display uses.
  progress.rules = {
      FixedReport(kMsgRegistryRemoved, StatusForm::kUiTextWithText, kUiDeleting, 100),
      FixedReport(kMsgDllUnregistered, StatusForm::kUiTextWithText, kUiDllUnregistering, 3),
      FixedReport(kMsgShortcutRemoved, StatusForm::kUiTextWithText, kUiDeleting, 98),
      ReportRule{kMsgFileRemoved, StatusForm::kReportText, 0, PercentRule::kRemovedFile, 0, ReportCounter::kDeletions},
      FixedReport(kMsgFileRemovedAlt, StatusForm::kUiTextWithText, kUiDeletingLogFile, 99),
  };
  return plan;
}

}  // namespace zem::ui
