// The dry run: the folder a one-click run takes and why, what the plan
// makes, and the JSON of a run that ends before it plans.
#include "run/dry_run.h"

#include <gtest/gtest.h>

namespace zem::run {
namespace {

// Calls the planning functions directly with made-up facts, so no installation is started. The
// three table tests fill in the facts or choices of each row, call the function under test and tag
// every failure with the row's label; the last test compares a whole JSON text. What a run would
// change is reached in two steps: BuildInstallPlan makes the plan, then ChangesOf or
// EarlierHandling reads it. The tests share no state, so their order does not matter.
InstallFacts Facts(const wchar_t* chosen, const wchar_t* earlier_uninstaller, const wchar_t* recorded) {
  InstallFacts facts;
  facts.chosen_folder = chosen;
  facts.earlier_uninstaller = earlier_uninstaller;
  facts.recorded_folder = recorded;
  facts.default_folder = L"C:\\Program Files\\ZEM";
  return facts;
}

TEST(DryRun, TheOneClickFolderAndWhy) {
  struct Case {
    const char* what;
    InstallRunKind kind;
    InstallFacts facts;
    const wchar_t* folder;
    FolderReason why;
  } cases[] = {
      {"nothing known", InstallRunKind::kSilent, Facts(L"", L"", L""), L"C:\\Program Files\\ZEM",
       FolderReason::kDefault},
      {"recorded, its uninstaller gone", InstallRunKind::kSilent, Facts(L"", L"", L"D:\\Old\\ZEM"), L"D:\\Old\\ZEM",
       FolderReason::kRecorded},
      {"an earlier installation", InstallRunKind::kIncremental, Facts(L"", L"E:\\Apps\\ZEM\\uninst.exe", L"D:\\x"),
       L"E:\\Apps\\ZEM", FolderReason::kEarlier},
      {"/DIR beats the earlier one", InstallRunKind::kSilent, Facts(L"F:\\Z\\ZEM", L"E:\\Apps\\ZEM\\uninst.exe", L""),
       L"F:\\Z\\ZEM", FolderReason::kDirSwitch},
      {"a handset's folder beats all", InstallRunKind::kHandset, Facts(L"F:\\Z\\ZEM", L"", L"D:\\x"), L"G:\\phone",
       FolderReason::kHandset},
  };
  for (const Case& c : cases) {
    FolderReason why = FolderReason::kDefault;
    EXPECT_EQ(OneClickInstallFolder(c.kind, c.facts, L"G:\\phone", &why), c.folder) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

TEST(DryRun, WhatEachKindOfRunMakes) {
  const config::InstallConfig full;
  struct Case {
    const char* what;
    InstallRunKind kind;
    LinkScope scope;
    size_t records, links, dlls;
    const wchar_t* run_key;  // empty: no Run value
    bool if_ticked;
  } cases[] = {
      {"silent", InstallRunKind::kSilent, LinkScope::kCurrentUser, 2, 3, 2,
       L"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {"silent as SYSTEM", InstallRunKind::kSilent, LinkScope::kAllUsers, 2, 3, 2,
       L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {"attended one-click", InstallRunKind::kNormal, LinkScope::kCurrentUser, 2, 3, 2,
       L"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true},
      {"handset: files only", InstallRunKind::kHandset, LinkScope::kCurrentUser, 0, 0, 0, L"", false},
  };
  for (const Case& c : cases) {
    InstallChoices choices;
    choices.folder = L"D:\\Apps\\ZEM";
    // The scope goes to ChangesOf, not into the plan: the two silent rows build the plan from the
    // same input and differ only in HKCU against HKLM.
    const InstallPlan plan = BuildInstallPlan(c.kind, full, InstallFacts(), choices);
    const PlannedChanges changes = ChangesOf(plan, c.scope);
    EXPECT_EQ(changes.records.size(), c.records) << c.what;
    EXPECT_EQ(changes.links.size(), c.links) << c.what;
    // A wrong count stops the test here, because the next check indexes dlls[0]; the handset row
    // expects no DLLs and skips that check.
    ASSERT_EQ(changes.dlls.size(), c.dlls) << c.what;
    if (c.dlls) {
      EXPECT_EQ(changes.dlls[0], L"D:\\Apps\\ZEM\\GlyphMotion.dll") << c.what;
    }
    EXPECT_EQ(changes.run_key, c.run_key) << c.what;
    if (*c.run_key) {
      EXPECT_EQ(changes.run_value, L"\"D:\\Apps\\ZEM\\ZEM.exe\"") << c.what;
    }
    EXPECT_EQ(changes.run_value_if_ticked, c.if_ticked) << c.what;
  }
}

// Sharing the folder is not enough for an update in place: the second and fourth rows both install
// into C:\Program Files\ZEM, but the fourth, neither ours nor allowed to run its uninstaller, is
// left to the worker.
TEST(DryRun, HowTheEarlierInstallationGoes) {
  const config::InstallConfig full;
  struct Case {
    const char* what;
    const wchar_t* uninstaller;
    bool ours, may_run;
    const wchar_t* folder;
    const wchar_t* handling;
  } cases[] = {
      {"none", L"", false, false, L"C:\\Program Files\\ZEM", L"none"},
      {"ours, same folder", L"C:\\Program Files\\ZEM\\uninst.exe", true, true, L"C:\\Program Files\\ZEM",
       L"updated in place"},
      {"ours, another folder", L"C:\\Program Files\\ZEM\\uninst.exe", true, true, L"D:\\Apps\\ZEM",
       L"removed by its uninstaller"},
      {"not ours, may not run", L"C:\\Program Files\\ZEM\\uninst.exe", false, false, L"C:\\Program Files\\ZEM",
       L"removed by the installer's worker"},
  };
  for (const Case& c : cases) {
    InstallFacts facts;
    facts.earlier_uninstaller = c.uninstaller;
    facts.earlier_is_ours = c.ours;
    facts.earlier_uninstaller_may_run = c.may_run;
    facts.chosen_folder = c.folder;  // as "/DIR=" names it
    InstallChoices choices;
    choices.folder = c.folder;
    const InstallPlan plan = BuildInstallPlan(InstallRunKind::kSilent, full, facts, choices);
    // Compares the characters; EXPECT_EQ on two wide pointers would compare addresses.
    EXPECT_STREQ(EarlierHandling(plan, facts), c.handling) << c.what;
  }
}

TEST(DryRun, ARunThatEndsBeforeItPlansWritesItsCodeOnly) {
  // Only the exit code is set, so "planned": false comes from DryRun's initial state, and the
  // expected text ends there without any plan fields.
  DryRun dry_run;
  dry_run.exit_code = 1618;
  EXPECT_EQ(FormatDryRun(dry_run),
            "{\n"
            "  \"format\": 1,\n"
            "  \"program\": \"installer\",\n"
            "  \"dry_run\": true,\n"
            "  \"exit_code\": 1618,\n"
            "  \"exit_meaning\": \"another installer is running\",\n"
            "  \"planned\": false\n"
            "}\n");
}

}  // namespace
}  // namespace zem::run
