/*
 * Gathers what a run did into a RunReport and writes that as JSON. NoteStep keeps the list of
 * steps, and NoteProgressReport sorts the worker's progress codes into counters, item lists or,
 * for the end of the extraction, a step result. FormatRunReport reads the whole report without
 * changing it, so it can be called at any point of a run, and it takes its words from the name
 * functions here.
 */
#include "run/run_report.h"

#include "base/json_writer.h"
#include "protocol/setup_codes.h"

namespace zem::run {
namespace {

// An empty list still gives its key with an empty array, so a reader need not test for the key.
void WriteItems(JsonWriter* json, const char* key, const std::vector<ReportedItem>& items) {
  json->Key(key);
  json->BeginArray();
  for (const ReportedItem& item : items) {
    json->BeginObject();
    json->Key("name");
    json->String(item.name);
    json->Key("action");
    json->String(item.action);
    json->Key("ok");
    json->Bool(item.ok);
    json->EndObject();
  }
  json->EndArray();
}

}  // namespace

// The search runs from the newest step back and only matches one still going on; finished entries
// are never rewritten. Noting a step as kGoingOn and then as kDone leaves one entry, done; noting
// it as kDone once more adds a second entry.
void RunReport::NoteStep(const std::wstring& name, StepResult result) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (it->name == name && it->result == StepResult::kGoingOn) {
      it->result = result;
      return;
    }
  }
  steps.push_back(ReportedStep{name, result});
}

// |value| is read as a success flag: zero means failed, anything else succeeded. Records, DLLs and
// links are listed either way with that flag, while files are only counted.
void NoteProgressReport(RunReport* report, int32_t code, int32_t value, const std::wstring& text, uint64_t bytes) {
  const bool ok = value != 0;
  auto item = [&](std::vector<ReportedItem>* items, const char* action) {
    items->push_back(ReportedItem{text, action, ok});
  };
  switch (code) {
    case protocol::kMsgExtractFile:
      if (ok) {
        ++report->files_written;
        // A size of 0, which stands for not known, still counts the file, so bytes_written can be
        // lower than the real total.
        report->bytes_written += bytes;
      } else {
        ++report->files_not_written;
      }
      break;
    case protocol::kMsgFileRemoved:
      // An update's deletions; the uninstaller's removal reports
      // differently and is measured on the folder.
      if (!report->uninstaller && ok) {
        ++report->files_removed;
        report->bytes_removed += bytes;
      }
      break;
    case protocol::kMsgExtractEnded:
      // This closes the extraction's step only if it was noted as going on under the same
      // StepName; otherwise a new entry is added.
      report->NoteStep(StepName(InstallStep::kExtract), ok ? StepResult::kDone : StepResult::kFailed);
      break;
    case protocol::kMsgRegistryWritten: item(&report->records, "written"); break;
    case protocol::kMsgRegistryRemoved: item(&report->records, "removed"); break;
    case protocol::kMsgDllRegistered: item(&report->dlls, "registered"); break;
    case protocol::kMsgDllUnregistered: item(&report->dlls, "unregistered"); break;
    case protocol::kMsgShortcutCreated: item(&report->links, "created"); break;
    case protocol::kMsgShortcutRemoved: item(&report->links, "removed"); break;
    default:
      break;
  }
}

// The switch has no default, which lets a compiler warn when a new kind is left out; the empty
// string after it covers values outside the enum.
const wchar_t* InstallRunKindName(InstallRunKind kind) {
  switch (kind) {
    case InstallRunKind::kNormal: return L"attended";
    case InstallRunKind::kSilent: return L"silent";
    case InstallRunKind::kPlugIn: return L"plug-in";
    case InstallRunKind::kHandset: return L"handset";
    case InstallRunKind::kIncremental: return L"incremental";
  }
  return L"";
}

const wchar_t* RemovalRunKindName(RemovalRunKind kind) {
  switch (kind) {
    case RemovalRunKind::kAttended: return L"attended";
    case RemovalRunKind::kSilent: return L"silent";
    case RemovalRunKind::kUnattended: return L"unattended";
  }
  return L"";
}

const wchar_t* StepResultName(StepResult result) {
  switch (result) {
    case StepResult::kDone: return L"done";
    case StepResult::kGoingOn: return L"going on";
    case StepResult::kFailed: return L"failed";
    case StepResult::kEndedRun: return L"ended the run";
  }
  return L"";
}

// These words become step names in the report, and NoteStep matches steps by name, so two actions
// must not share a wording.
const wchar_t* FinishActionName(FinishAction action) {
  switch (action) {
    case FinishAction::kCreateShortcuts: return L"create links";
    case FinishAction::kStartupEntry: return L"start-up entry";
    case FinishAction::kStartupEntryIfTicked: return L"start-up entry if ticked";
    case FinishAction::kLaunchClient: return L"launch client";
    case FinishAction::kLaunchClientIfTicked: return L"launch client if ticked";
    case FinishAction::kDeleteBuildIni: return L"delete build.ini";
  }
  return L"";
}

// The numbers other than 0 are those Windows Installer uses for the same outcomes, which
// deployment tools already know.
const char* ExitCodeMeaning(int code) {
  switch (code) {
    case 0: return "done";
    case 1602: return "abandoned by the user";
    case 1603: return "failed";
    case 1618: return "another installer is running";
    case 1639: return "the command line cannot be used";
    default: return "unknown";
  }
}

// The keys are part of the format that kRunReportFormat numbers, so renaming or dropping one calls
// for a higher number.
std::string FormatRunReport(const RunReport& report) {
  JsonWriter json;
  json.BeginObject();
  json.Key("format");
  json.Number(kRunReportFormat);
  json.Key("program");
  json.String(report.uninstaller ? "uninstaller" : "installer");
  json.Key("ended");
  json.Bool(report.ended);
  json.Key("phase");
  json.String(report.phase.c_str());
  // Before the end exit_code still holds its initial 0, which would read as "done"; leaving both
  // keys out avoids that.
  if (report.ended) {
    json.Key("exit_code");
    json.Number(report.exit_code);
    json.Key("exit_meaning");
    json.String(ExitCodeMeaning(report.exit_code));
  }
  json.Key("elapsed_ms");
  json.Unsigned(report.elapsed_ms);
  // Kind and folder become known only during the run, so an early report leaves the keys out
  // instead of giving empty strings.
  if (!report.kind.empty()) {
    json.Key("kind");
    json.String(report.kind);
  }
  if (!report.folder.empty()) {
    json.Key("folder");
    json.String(report.folder);
  }
  json.Key("steps");
  json.BeginArray();
  for (const ReportedStep& step : report.steps) {
    json.BeginObject();
    json.Key("step");
    json.String(step.name);
    json.Key("result");
    json.String(StepResultName(step.result));
    json.EndObject();
  }
  json.EndArray();
  json.Key("files");
  json.BeginObject();
  json.Key("written");
  json.Unsigned(report.files_written);
  json.Key("written_bytes");
  json.Unsigned(report.bytes_written);
  json.Key("not_written");
  json.Unsigned(report.files_not_written);
  json.Key("removed");
  json.Unsigned(report.files_removed);
  json.Key("removed_bytes");
  json.Unsigned(report.bytes_removed);
  json.EndObject();
  WriteItems(&json, "records", report.records);
  WriteItems(&json, "dlls", report.dlls);
  WriteItems(&json, "links", report.links);
  json.EndObject();
  return json.text();
}

}  // namespace zem::run
