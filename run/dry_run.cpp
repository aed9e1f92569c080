/*
 * Turns an install plan and the facts behind it into one JSON text. FormatDryRun writes the exit
 * code first, stops there when nothing was planned, and otherwise walks the plan, taking the
 * earlier installation's fate from EarlierHandling and the records, links, DLLs and Run value from
 * ChangesOf. Those two read the answers out of the plan's steps, worker set-up and finish actions,
 * so a new step or action that changes the computer needs a matching case there, or the output
 * leaves it out.
 */
#include "run/dry_run.h"

#include "base/json_writer.h"
#include "base/product_names.h"
#include "run/run_report.h"

namespace zem::run {
namespace {

constexpr wchar_t kUninstallKey[] = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t kProtocolKey[] = L"HKCR\\";
// Starts with a backslash because ChangesOf puts the root, HKLM or HKCU, in front of it.
constexpr wchar_t kRunKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// The switch has no default label, so a compiler that checks switches can point out a new reason
// without a text. The empty text is left for a value outside the enum.
const wchar_t* FolderReasonName(FolderReason reason) {
  switch (reason) {
    case FolderReason::kHandset: return L"handset folder";
    case FolderReason::kDirSwitch: return L"/DIR";
    case FolderReason::kEarlier: return L"earlier installation";
    case FolderReason::kRecorded: return L"recorded";
    case FolderReason::kDefault: return L"default";
  }
  return L"";
}

const wchar_t* PhaseName(StepPhase phase) {
  switch (phase) {
    case StepPhase::kBeforeInstallPage: return L"before install page";
    case StepPhase::kInstall: return L"install";
    case StepPhase::kAfterExtraction: return L"after extraction";
  }
  return L"";
}

void WriteStrings(JsonWriter* json, const char* key, const std::vector<std::wstring>& texts) {
  json->Key(key);
  json->BeginArray();
  for (const std::wstring& text : texts) json->String(text);
  json->EndArray();
}

// Writes the same keys for every kind of step. Data that a step does not use appears as empty
// text, an empty array, false or 0, so a reader need not test whether a key exists.
void WriteStep(JsonWriter* json, const PlannedStep& step) {
  json->BeginObject();
  json->Key("step");
  json->String(StepName(step.step));
  json->Key("phase");
  json->String(PhaseName(PhaseOf(step.step)));
  WriteStrings(json, "files", step.files);
  json->Key("folder");
  json->String(step.folder);
  json->Key("path");
  json->String(step.path);
  json->Key("parameters");
  json->String(step.parameters);
  json->Key("log");
  json->String(step.log);
  WriteStrings(json, "new_dlls", step.new_dlls);
  json->Key("ask");
  json->Bool(step.ask);
  json->Key("block");
  json->Bool(step.block);
  json->Key("poll_ms");
  json->Unsigned(step.poll_ms);
  json->Key("limit_ms");
  json->Unsigned(step.limit_ms);
  json->EndObject();
}

}  // namespace

// In plans from BuildInstallPlan, an update has kRegisterDlls and a full install has
// kInstallWorker, so one of the two sources below supplies the DLLs, not both.
PlannedChanges ChangesOf(const InstallPlan& plan, LinkScope scope) {
  PlannedChanges changes;
  const std::wstring product = product::kProductShortName;
  for (const PlannedStep& step : plan.steps) {
    if (step.step == InstallStep::kRegisterDlls) changes.dlls.insert(changes.dlls.end(), step.files.begin(), step.files.end());
  }
  const bool worker = plan.Has(InstallStep::kInstallWorker);
  // A handset worker makes no records or links, so it adds nothing here. The worker step carries
  // no file list, which is why its DLL paths are built from the product's names.
  if (worker && !plan.worker.handset) {
    changes.records = {kUninstallKey + product, kProtocolKey + product};
    for (const wchar_t* dll : {product::kComDll1, product::kComDll2}) changes.dlls.push_back(plan.folder + L"\\" + dll);
    // Both shortcuts are reported as one entry. A wizard plan turns the start-up one off but keeps
    // the program group, so the entry still appears.
    if (plan.worker.program_group_shortcut || plan.worker.startup_shortcut) {
      changes.links.push_back(std::wstring(L"program group ") + product::kProgramGroupName);
    }
    if (plan.worker.desktop_shortcut) changes.links.push_back(L"desktop");
    if (plan.worker.quick_launch_shortcut) changes.links.push_back(L"quick launch");
  }
  for (FinishAction action : plan.finish) {
    if (action == FinishAction::kStartupEntry || action == FinishAction::kStartupEntryIfTicked) {
      // The scope picks the root of the Run key alone; the uninstall record above stays under HKLM
      // for either scope.
      changes.run_key = (scope == LinkScope::kAllUsers ? L"HKLM" : L"HKCU") + std::wstring(kRunKey);
      // The quotes keep a path with spaces together as one program name when the command line is
      // read.
      changes.run_value = L"\"" + plan.folder + L"\\" + product + L".exe\"";
      changes.run_value_if_ticked = action == FinishAction::kStartupEntryIfTicked;
    }
  }
  return changes;
}

// The order of the tests matters. An update in place also has the kind kIncremental, so
// kBeginUpdate is looked for first, and "updated by its lists" is left for an update that works
// directly in the folder.
const wchar_t* EarlierHandling(const InstallPlan& plan, const InstallFacts& facts) {
  if (!facts.earlier_found()) return L"none";
  if (plan.Has(InstallStep::kBeginUpdate)) return L"updated in place";
  if (plan.kind == InstallRunKind::kIncremental) return L"updated by its lists";
  // Reached, for example, when the wizard's folder differs from that of an earlier installation of
  // ours: the welcome steps expected an update in place and planned no removal, and the install
  // steps then go elsewhere.
  if (!plan.Has(InstallStep::kRemoveEarlier)) return L"left as it is";
  return facts.earlier_uninstaller_may_run ? L"removed by its uninstaller" : L"removed by the installer's worker";
}

std::string FormatDryRun(const DryRun& dry_run) {
  JsonWriter json;
  json.BeginObject();
  json.Key("format");
  json.Number(kRunReportFormat);
  json.Key("program");
  json.String("installer");
  json.Key("dry_run");
  json.Bool(true);
  json.Key("exit_code");
  json.Number(dry_run.exit_code);
  json.Key("exit_meaning");
  json.String(ExitCodeMeaning(dry_run.exit_code));
  json.Key("planned");
  json.Bool(dry_run.planned);
  // Plan and facts still hold their defaults here, so writing them would show choices that no run
  // made.
  if (!dry_run.planned) {
    json.EndObject();
    return json.text();
  }
  const InstallPlan& plan = dry_run.plan;
  const InstallFacts& facts = dry_run.facts;
  json.Key("kind");
  json.String(InstallRunKindName(plan.kind));
  json.Key("folder");
  json.String(plan.folder);
  json.Key("folder_reason");
  json.String(FolderReasonName(dry_run.folder_reason));
  json.Key("client_running");
  json.Bool(facts.client_running);
  json.Key("earlier");
  if (facts.earlier_found()) {
    json.BeginObject();
    json.Key("uninstaller");
    json.String(facts.earlier_uninstaller);
    json.Key("folder");
    json.String(facts.earlier_folder());
    json.Key("ours");
    json.Bool(facts.earlier_is_ours);
    json.Key("handling");
    json.String(EarlierHandling(plan, facts));
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("space");
  json.BeginObject();
  json.Key("needed_bytes");
  json.Unsigned(dry_run.bytes_needed);
  json.Key("free_bytes");
  // Null keeps an unknown amount apart from a disk that really has 0 bytes free.
  if (dry_run.free_known) {
    json.Unsigned(dry_run.bytes_free);
  } else {
    json.Null();
  }
  json.EndObject();
  json.Key("files");
  json.BeginArray();
  for (const PlannedFile& file : dry_run.files) {
    json.BeginObject();
    json.Key("path");
    json.String(file.path);
    json.Key("bytes");
    json.Unsigned(file.bytes);
    json.EndObject();
  }
  json.EndArray();
  const PlannedChanges changes = ChangesOf(plan, dry_run.link_scope);
  WriteStrings(&json, "records", changes.records);
  json.Key("run_value");
  // An empty key is the sign that no finish action writes a start-up entry; run_value and
  // run_value_if_ticked mean nothing then.
  if (changes.run_key.empty()) {
    json.Null();
  } else {
    json.BeginObject();
    json.Key("key");
    json.String(changes.run_key);
    json.Key("name");
    json.String(product::kProductShortName);
    json.Key("data");
    json.String(changes.run_value);
    json.Key("if_ticked");
    json.Bool(changes.run_value_if_ticked);
    json.EndObject();
  }
  WriteStrings(&json, "links", changes.links);
  WriteStrings(&json, "dlls", changes.dlls);
  json.Key("steps");
  json.BeginArray();
  for (const PlannedStep& step : plan.steps) WriteStep(&json, step);
  json.EndArray();
  json.Key("finish");
  json.BeginArray();
  for (FinishAction action : plan.finish) json.String(FinishActionName(action));
  json.EndArray();
  json.EndObject();
  return json.text();
}

}  // namespace zem::run
