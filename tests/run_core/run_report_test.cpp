/*
 * Checks how a run report is filled and printed. NoteProgressReport turns a message code, a value,
 * a name and a byte count into file counters, listed items or a step's result, while NoteStep
 * records steps directly. FormatRunReport then writes the collected state as JSON text. Each test
 * builds its own report, so nothing carries over between them. The run's role must be set before
 * messages arrive, because it decides whether a removed file is counted.
 */
#include "run/run_report.h"

#include <gtest/gtest.h>

#include "protocol/setup_codes.h"

namespace zem::run {
namespace {

using namespace zem::protocol;

TEST(RunReport, ProgressReportsFillTheirParts) {
  // The code, value and bytes are the input; the fields after them are the expected state of a
  // fresh report. A file message with value 1 and 700 bytes gives one file written and 700 bytes,
  // but with value 0 it only raises the not-written count and the 700 bytes are dropped.
  struct Case {
    const char* what;
    bool uninstaller;
    int32_t code, value;
    uint64_t bytes;
    uint64_t written, written_bytes, not_written, removed, removed_bytes;
    size_t records, dlls, links;
    const char* action;  // of the one item added, if any
  } cases[] = {
      {"file written", false, kMsgExtractFile, 1, 700, 1, 700, 0, 0, 0, 0, 0, 0, nullptr},
      {"file not written", false, kMsgExtractFile, 0, 700, 0, 0, 1, 0, 0, 0, 0, 0, nullptr},
      {"update deleted a file", false, kMsgFileRemoved, 1, 50, 0, 0, 0, 1, 50, 0, 0, 0, nullptr},
      {"update could not delete", false, kMsgFileRemoved, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {"uninstaller's removal is measured, not counted", true, kMsgFileRemoved, 1, 50, 0, 0, 0, 0, 0, 0, 0, 0,
       nullptr},
      {"record written", false, kMsgRegistryWritten, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, "written"},
      {"record removed", true, kMsgRegistryRemoved, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, "removed"},
      {"DLL registered", false, kMsgDllRegistered, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, "registered"},
      {"DLL unregistered", false, kMsgDllUnregistered, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, "unregistered"},
      {"link created", false, kMsgShortcutCreated, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, "created"},
      {"link removed", true, kMsgShortcutRemoved, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, "removed"},
      {"not a report of ours", false, kMsgPackFile, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    RunReport report;
    // Set before the message is noted: the same removal of 50 bytes counts as one file in an
    // installer's report and as nothing in an uninstaller's.
    report.uninstaller = c.uninstaller;
    NoteProgressReport(&report, c.code, c.value, L"x", c.bytes);
    EXPECT_EQ(report.files_written, c.written) << c.what;
    EXPECT_EQ(report.bytes_written, c.written_bytes) << c.what;
    EXPECT_EQ(report.files_not_written, c.not_written) << c.what;
    EXPECT_EQ(report.files_removed, c.removed) << c.what;
    EXPECT_EQ(report.bytes_removed, c.removed_bytes) << c.what;
    ASSERT_EQ(report.records.size(), c.records) << c.what;
    ASSERT_EQ(report.dlls.size(), c.dlls) << c.what;
    ASSERT_EQ(report.links.size(), c.links) << c.what;
    // One loop can walk the three lists because they share a type. Rows that expect no item leave
    // them empty, so their null action is never compared.
    for (const auto* items : {&report.records, &report.dlls, &report.links}) {
      for (const ReportedItem& item : *items) {
        EXPECT_STREQ(item.action, c.action) << c.what;
        // A failed action is still listed, only marked as not ok: the "record removed" row has
        // value 0 and expects one record.
        EXPECT_EQ(item.ok, c.value != 0) << c.what;
        EXPECT_EQ(item.name, L"x") << c.what;
      }
    }
  }
}

TEST(RunReport, TheExtractionEndsItsStep) {
  RunReport report;
  report.NoteStep(L"prepare folder", StepResult::kDone);
  // The step has to be going on, or the message below would add a step instead of ending this one.
  report.NoteStep(StepName(InstallStep::kExtract), StepResult::kGoingOn);
  // The value 0 turns the running step into a failed one in place, so the count stays at two.
  NoteProgressReport(&report, kMsgExtractEnded, 0, L"");
  ASSERT_EQ(report.steps.size(), 2u);
  EXPECT_EQ(report.steps[1].result, StepResult::kFailed);
  // A step that is not going on stays as it was; a new one is added.
  NoteProgressReport(&report, kMsgExtractEnded, 1, L"");
  ASSERT_EQ(report.steps.size(), 3u);
  EXPECT_EQ(report.steps[1].result, StepResult::kFailed);
  EXPECT_EQ(report.steps[2].result, StepResult::kDone);
}

TEST(RunReport, ARunCutShortHasNoExitCode) {
  RunReport report;
  report.phase = "install";
  report.elapsed_ms = 12;
  report.kind = L"silent";
  report.folder = L"C:\\Program Files\\ZEM";
  report.NoteStep(L"extract", StepResult::kGoingOn);
  report.files_written = 2;
  report.bytes_written = 3000;
  // The whole text is compared, so key order, indentation and the form of empty lists all matter.
  // Since ended was never set, no exit code or meaning may appear after the phase, and the running
  // step prints as "going on".
  EXPECT_EQ(FormatRunReport(report),
            "{\n"
            "  \"format\": 1,\n"
            "  \"program\": \"installer\",\n"
            "  \"ended\": false,\n"
            "  \"phase\": \"install\",\n"
            "  \"elapsed_ms\": 12,\n"
            "  \"kind\": \"silent\",\n"
            "  \"folder\": \"C:\\\\Program Files\\\\ZEM\",\n"
            "  \"steps\": [\n"
            "    {\n"
            "      \"step\": \"extract\",\n"
            "      \"result\": \"going on\"\n"
            "    }\n"
            "  ],\n"
            "  \"files\": {\n"
            "    \"written\": 2,\n"
            "    \"written_bytes\": 3000,\n"
            "    \"not_written\": 0,\n"
            "    \"removed\": 0,\n"
            "    \"removed_bytes\": 0\n"
            "  },\n"
            "  \"records\": [],\n"
            "  \"dlls\": [],\n"
            "  \"links\": []\n"
            "}\n");
}

TEST(RunReport, AnEndedRunNamesItsExitCode) {
  // The value 5 stands for a code with no meaning of its own, which must still be printed with its
  // number.
  struct Case {
    int code;
    const char* meaning;
  } cases[] = {{0, "done"},
               {1602, "abandoned by the user"},
               {1603, "failed"},
               {1618, "another installer is running"},
               {1639, "the command line cannot be used"},
               {5, "unknown"}};
  for (const Case& c : cases) {
    RunReport report;
    report.uninstaller = true;
    report.ended = true;
    report.phase = "end";
    report.exit_code = c.code;
    NoteProgressReport(&report, kMsgShortcutRemoved, 1, L"\u684c\u9762 \"link\"");
    const std::string text = FormatRunReport(report);
    // The searched piece runs over several lines, so the exit code and its meaning must directly
    // follow the phase.
    EXPECT_NE(text.find("\"program\": \"uninstaller\",\n  \"ended\": true,\n  \"phase\": \"end\",\n"
                        "  \"exit_code\": " + std::to_string(c.code) + ",\n  \"exit_meaning\": \"" + c.meaning + "\",\n"),
              std::string::npos)
        << text;
    // The name goes in as wide text and must come out as UTF-8, three bytes for each of the two
    // Chinese characters, with its quotes escaped.
    EXPECT_NE(text.find("\"name\": \"\xE6\xA1\x8C\xE9\x9D\xA2 \\\"link\\\"\",\n      \"action\": \"removed\",\n"
                        "      \"ok\": true"),
              std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace zem::run
