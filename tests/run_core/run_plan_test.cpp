// The install and removal plans: the steps, the end actions and the
// percents of each kind of run, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/install_plan.h"
#include "run/removal_plan.h"

namespace zem::run {
namespace {

using namespace ::zem::protocol;  // report codes
using S = InstallStep;
using F = FinishAction;

config::InstallConfig Update(int adds, int deletes) {
  config::InstallConfig config;
  config.mode = L"1";
  for (int i = 0; i < adds; ++i) config.add_list.push_back(L"a" + std::to_wstring(i) + L".dll");
  for (int i = 0; i < deletes; ++i) config.delete_list.push_back(L"d" + std::to_wstring(i));
  config.add_count = adds;
  config.delete_count = deletes;
  return config;
}

InstallChoices Wizard() {
  InstallChoices choices;
  choices.page = InstallPage::kWizard;
  return choices;
}

TEST(InstallPlan, StepsAndEndsOfEachKindOfRun) {
  const config::InstallConfig full;
  struct Case {
    const char* name;
    InstallRunKind kind;
    InstallChoices choices;
    std::vector<S> steps;
    std::vector<F> finish;
    bool unattended, give_up_ends_run, handset_worker, startup_link;
  } cases[] = {
      {"one-click", InstallRunKind::kNormal, {},
       {S::kEndGuardProcess, S::kPrepareFolder, S::kExtract, S::kVcRuntime, S::kInstallWorker},
       {F::kCreateShortcuts, F::kStartupEntryIfTicked, F::kDeleteBuildIni}, false, true, false, true},
      {"wizard", InstallRunKind::kNormal, Wizard(),
       {S::kEndGuardProcess, S::kExtract, S::kVcRuntime, S::kInstallWorker},
       {F::kStartupEntryIfTicked, F::kLaunchClientIfTicked, F::kDeleteBuildIni}, false, true, false, false},
      {"silent", InstallRunKind::kSilent, {},
       {S::kEndGuardProcess, S::kPrepareFolder, S::kExtract, S::kVcRuntime, S::kInstallWorker},
       {F::kCreateShortcuts, F::kStartupEntry, F::kLaunchClient, F::kDeleteBuildIni}, true, false, false, true},
      // A plug-in run is silent once its notice has closed; a wizard is
      // never offered to it.
      {"plug-in", InstallRunKind::kPlugIn, Wizard(),
       {S::kEndGuardProcess, S::kPrepareFolder, S::kExtract, S::kVcRuntime, S::kInstallWorker},
       {F::kCreateShortcuts, F::kStartupEntry, F::kLaunchClient, F::kDeleteBuildIni}, true, false, false, true},
      {"handset", InstallRunKind::kHandset, {},
       {S::kEndGuardProcess, S::kPrepareFolder, S::kExtract, S::kVcRuntime, S::kInstallWorker},
       {F::kDeleteBuildIni, F::kLaunchClient}, true, false, true, true},
      {"incremental", InstallRunKind::kIncremental, {},
       {S::kEndGuardProcess, S::kUnregisterDlls, S::kDeleteFiles, S::kExtract, S::kRegisterDlls, S::kReportUpdated},
       {F::kLaunchClient}, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallPlan plan = BuildInstallPlan(c.kind, full, {}, c.choices);
    EXPECT_EQ(plan.StepKinds(), c.steps);
    EXPECT_EQ(plan.finish, c.finish);
    EXPECT_EQ(plan.try_now, (std::vector<F>{F::kStartupEntryIfTicked, F::kLaunchClient}));
    EXPECT_EQ(plan.unattended, c.unattended);
    EXPECT_EQ(plan.give_up_ends_run, c.give_up_ends_run);
    EXPECT_EQ(plan.worker.handset, c.handset_worker);
    EXPECT_EQ(plan.worker.startup_shortcut, c.startup_link);
    EXPECT_EQ(plan.auto_end_ms, 10u);
  }
}

// What must hold for every plan, whatever its table says: the rules a
// wrong table would break (rather than the table again).
TEST(InstallPlan, EveryPlanKeepsTheRulesOfARun) {
  const InstallRunKind kinds[] = {InstallRunKind::kNormal, InstallRunKind::kSilent, InstallRunKind::kPlugIn,
                                  InstallRunKind::kHandset, InstallRunKind::kIncremental};
  for (InstallRunKind kind : kinds) {
    for (InstallPage page : {InstallPage::kOneClick, InstallPage::kWizard}) {
      InstallChoices choices;
      choices.page = page;
      InstallFacts facts;
      facts.client_running = true;
      facts.earlier_uninstaller = L"C:\\Program Files\\ZEM\\uninst.exe";
      const InstallPlan plan = BuildInstallPlan(kind, Update(3, 3), facts, choices);
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", page " << static_cast<int>(page));
      const std::vector<S> all = plan.StepKinds();
      const std::vector<S> steps(all.begin() + static_cast<std::ptrdiff_t>(plan.FirstStepOf(StepPhase::kInstall)),
                                 all.end());
      const auto at = [&](S step) { return std::find(steps.begin(), steps.end(), step) - steps.begin(); };
      const auto count = [&](S step) { return std::count(steps.begin(), steps.end(), step); };
      // The pages apply their steps in order: the welcome page's first,
      // then the install page's up to the extraction, then the rest.
      for (size_t i = 1; i < plan.steps.size(); ++i) {
        EXPECT_LE(PhaseOf(plan.steps[i - 1].step), PhaseOf(plan.steps[i].step)) << i;
      }
      // The client is closed before anything else, and never twice.
      EXPECT_EQ(all.front(), S::kCloseClient);
      EXPECT_EQ(std::count(all.begin(), all.end(), S::kCloseClient), 1);
      const bool incremental = kind == InstallRunKind::kIncremental;
      // The guard goes first, and the product is extracted exactly once.
      ASSERT_FALSE(steps.empty());
      EXPECT_EQ(steps.front(), S::kEndGuardProcess);
      EXPECT_EQ(count(S::kExtract), 1);
      // Nobody answers an unattended run; an attended one never registers
      // a product with a file given up.
      EXPECT_EQ(plan.unattended, kind != InstallRunKind::kNormal);
      EXPECT_EQ(plan.give_up_ends_run, !plan.unattended);
      // The folder is ready before anything is written into it: prepared
      // by the plan, or by the wizard's folder view, or (an update) the
      // installed one.
      const bool wizard = plan.page == InstallPage::kWizard;
      EXPECT_EQ(count(S::kPrepareFolder), (!incremental && !wizard) ? 1 : 0);
      if (count(S::kPrepareFolder) == 1) {
        EXPECT_LT(at(S::kPrepareFolder), at(S::kExtract));
      }
      // Only an update changes the installation before its extraction, and
      // only it unregisters, deletes and registers by its lists.
      for (S step : {S::kUnregisterDlls, S::kDeleteFiles}) {
        EXPECT_EQ(count(step), incremental ? 1 : 0);
        if (incremental) {
          EXPECT_LT(at(step), at(S::kExtract));
        }
      }
      EXPECT_EQ(count(S::kRegisterDlls), incremental ? 1 : 0);
      // A full install registers the product (the install worker) last,
      // after the runtime it needs; both after the extraction.
      EXPECT_EQ(count(S::kInstallWorker), incremental ? 0 : 1);
      EXPECT_EQ(count(S::kVcRuntime), incremental ? 0 : 1);
      if (!incremental) {
        EXPECT_EQ(steps.back(), S::kInstallWorker);
        EXPECT_LT(at(S::kExtract), at(S::kVcRuntime));
        EXPECT_LT(at(S::kVcRuntime), at(S::kInstallWorker));
      }
      // An attended run starts the client only when asked; the runtime's
      // wait is bounded.
      if (!plan.unattended) {
        EXPECT_EQ(std::count(plan.finish.begin(), plan.finish.end(), F::kLaunchClient), 0);
      }
      // Every wait is bounded, and looks more often than its limit.
      for (const PlannedStep& step : plan.steps) {
        if (step.step != S::kVcRuntime && step.step != S::kRemoveEarlier) continue;
        EXPECT_GT(step.limit_ms, 0u);
        EXPECT_LT(step.poll_ms, step.limit_ms);
      }
    }
  }
}

TEST(InstallPlan, TheWizardsLinkChoicesReachTheWorker) {
  InstallChoices choices = Wizard();
  choices.desktop_shortcut = false;
  const InstallPlan plan = BuildInstallPlan(InstallRunKind::kNormal, {}, {}, choices);
  EXPECT_FALSE(plan.worker.desktop_shortcut);
  EXPECT_TRUE(plan.worker.quick_launch_shortcut);
  EXPECT_TRUE(plan.worker.program_group_shortcut);
  // The one-click page makes every link whatever was chosen elsewhere.
  choices.page = InstallPage::kOneClick;
  EXPECT_TRUE(BuildInstallPlan(InstallRunKind::kNormal, {}, {}, choices).worker.desktop_shortcut);
}

// The one rule of a run's kind, from the command line and the
// configuration's mode (the named calls carry the same request).
TEST(InstallRunKind, SwitchesAndModeChooseTheRun) {
  using K = InstallRunKind;
  struct {
    bool no_show, plug_in, handset;
    const wchar_t* mode;
    K kind;
  } const cases[] = {
      {true, false, false, L"0", K::kSilent},
      {false, true, false, L"0", K::kPlugIn},
      {true, true, false, L"0", K::kPlugIn},
      {false, false, true, L"0", K::kHandset},
      {false, false, false, L"1", K::kIncremental},
      {true, false, false, L"1", K::kIncremental},  // an update, not a silent full install
      {false, false, true, L"1", K::kIncremental},
      {false, false, false, L"0", K::kNormal},
      {false, false, false, L"2", K::kNormal},
      {true, false, false, L"2", K::kNormal},
      {true, false, false, L"", K::kNormal},
      {true, false, false, L"0 ", K::kNormal},  // exact text only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideInstallRunKind(RunRequestOf(c.no_show, c.plug_in, c.handset, c.mode)), c.kind)
        << c.no_show << c.plug_in << c.handset << " mode \"" << testing::PrintToString(std::wstring(c.mode)) << "\"";
  }
  // Who is asked: nobody in a silent, plug-in or handset run.
  EXPECT_FALSE(RunsWithoutAsking(K::kNormal));
  EXPECT_FALSE(RunsWithoutAsking(K::kIncremental));
  EXPECT_TRUE(RunsWithoutAsking(K::kSilent));
  EXPECT_TRUE(RunsWithoutAsking(K::kPlugIn));
  EXPECT_TRUE(RunsWithoutAsking(K::kHandset));
}

// What the detect step finds changes the steps before the install page:
// a running client, an earlier installation (kept by an update), and
// whether anybody is there to ask.
TEST(InstallPlan, DetectedFactsShapeTheStepsBeforeTheInstallPage) {
  const std::wstring earlier = L"C:\\Program Files\\ZEM\\uninst.exe";
  struct Case {
    const char* name;
    InstallRunKind kind;
    bool client_running;
    bool earlier_found;
    std::vector<S> steps;  // before kEndGuardProcess
    bool ask;              // kCloseClient asks first
    const wchar_t* parameters;  // kRemoveEarlier's
    bool block;            // kRemoveEarlier blocks (else polls)
  } const cases[] = {
      {"attended, nothing found", InstallRunKind::kNormal, false, false, {}, false, L"", false},
      {"attended, client running", InstallRunKind::kNormal, true, false, {S::kCloseClient}, true, L"", false},
      {"attended overwrite", InstallRunKind::kNormal, true, true,
       {S::kCloseClient, S::kAskToRemoveEarlier, S::kConfirmProduct, S::kRemoveEarlier}, true, L"NODeleteTemp", true},
      {"silent overwrite", InstallRunKind::kSilent, true, true, {S::kCloseClient, S::kRemoveEarlier}, false, L"NOSHOW",
       false},
      {"plug-in overwrite", InstallRunKind::kPlugIn, false, true, {S::kRemoveEarlier}, false, L"NOSHOW", false},
      {"handset overwrite", InstallRunKind::kHandset, true, true, {S::kCloseClient, S::kRemoveEarlier}, false,
       L"NOSHOW", false},
      // An update keeps the installation it updates; its client is closed
      // as in an attended run.
      {"update", InstallRunKind::kIncremental, true, true, {S::kCloseClient}, true, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFacts facts;
    facts.client_running = c.client_running;
    if (c.earlier_found) facts.earlier_uninstaller = earlier;
    facts.earlier_uninstaller_log = L"C:\\logs\\earlier.log";
    InstallChoices choices;
    choices.limits.earlier_removal_ms = 1234;
    const InstallPlan plan = BuildInstallPlan(c.kind, {}, facts, choices);
    const std::vector<S> all = plan.StepKinds();
    const std::vector<S> before(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(
                                                              plan.FirstStepOf(StepPhase::kInstall)));
    EXPECT_EQ(before, c.steps);
    for (const PlannedStep& step : plan.steps) {
      if (step.step == S::kCloseClient) {
        EXPECT_EQ(step.ask, c.ask);
      }
      if (step.step != S::kRemoveEarlier) continue;
      EXPECT_EQ(step.path, earlier);
      EXPECT_EQ(step.folder, L"C:\\Program Files\\ZEM");
      EXPECT_EQ(step.parameters, c.parameters);
      EXPECT_EQ(step.log, L"C:\\logs\\earlier.log");
      EXPECT_EQ(step.block, c.block);
      EXPECT_EQ(step.limit_ms, 1234u);
    }
  }
}

// Each step carries what it works on: the install folder, and the
// configuration's lists as full paths in it.
TEST(InstallPlan, StepsCarryTheirData) {
  config::InstallConfig config = Update(1, 2);
  config.unregister_list = {L"old.dll"};
  config.register_list = {L"new.dll", L"sub\\x.dll"};
  InstallChoices choices;
  choices.folder = L"D:\\Apps\\ZEM";
  choices.limits.runtime_ms = 5000;
  const InstallPlan update = BuildInstallPlan(InstallRunKind::kIncremental, config, {}, choices);
  EXPECT_EQ(update.folder, L"D:\\Apps\\ZEM");
  for (const PlannedStep& step : update.steps) {
    if (step.step == S::kUnregisterDlls) {
      EXPECT_EQ(step.files, std::vector<std::wstring>{L"D:\\Apps\\ZEM\\old.dll"});
    }
    if (step.step == S::kDeleteFiles) {
      EXPECT_EQ(step.files, (std::vector<std::wstring>{L"D:\\Apps\\ZEM\\d0", L"D:\\Apps\\ZEM\\d1"}));
    }
    if (step.step == S::kRegisterDlls) {
      EXPECT_EQ(step.files,
                (std::vector<std::wstring>{L"D:\\Apps\\ZEM\\new.dll", L"D:\\Apps\\ZEM\\sub\\x.dll"}));
    }
    if (step.step == S::kExtract) {
      EXPECT_EQ(step.folder, L"D:\\Apps\\ZEM");
    }
  }
  choices.folder = L"D:\\Apps\\ZEM\\";  // a trailing backslash is not doubled
  const InstallPlan full = BuildInstallPlan(InstallRunKind::kSilent, config, {}, choices);
  for (const PlannedStep& step : full.steps) {
    if (step.step == S::kPrepareFolder || step.step == S::kExtract || step.step == S::kInstallWorker) {
      EXPECT_EQ(step.folder, L"D:\\Apps\\ZEM\\");
    }
    if (step.step == S::kVcRuntime) {
      EXPECT_EQ(step.limit_ms, 5000u);
      EXPECT_EQ(step.poll_ms, kRuntimePollMs);
    }
  }
  choices.folder = L"D:\\Apps\\ZEM\\";
  config.mode = L"1";
  const InstallPlan slash = BuildInstallPlan(InstallRunKind::kIncremental, config, {}, choices);
  EXPECT_EQ(slash.steps[slash.FirstStepOf(StepPhase::kInstall) + 1].files,
            std::vector<std::wstring>{L"D:\\Apps\\ZEM\\old.dll"});
}

// The log shows the plan whole: a heading, one line a step, the end.
TEST(InstallPlan, TheLogShowsEveryStep) {
  InstallFacts facts;
  facts.client_running = true;
  facts.earlier_uninstaller = L"C:\\Program Files\\ZEM\\uninst.exe";
  InstallChoices choices;
  choices.folder = L"C:\\Program Files\\ZEM";
  const InstallPlan plan = BuildInstallPlan(InstallRunKind::kSilent, {}, facts, choices);
  const std::vector<std::wstring> lines = DescribeInstallPlan(plan);
  ASSERT_EQ(lines.size(), plan.steps.size() + 3);
  EXPECT_EQ(lines[0], L"plan: silent run, one-click page, folder \"C:\\Program Files\\ZEM\"");
  EXPECT_EQ(lines[1], L"  1. close the running client, without asking");
  EXPECT_EQ(lines[2], L"  2. remove the earlier installation \"C:\\Program Files\\ZEM\\uninst.exe\" NOSHOW, polled, "
                      L"at most 600 s");
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    EXPECT_NE(lines[i + 1].find(StepName(plan.steps[i].step)), std::wstring::npos) << i;
  }
}

// Each report's status line and percent, per page and kind: the k-th
// report of a counted kind is given with its count.
TEST(InstallPlan, ReportsToStatusAndPercent) {
  struct Case {
    const char* name;
    InstallRunKind kind;
    InstallChoices choices;
    int32_t code;
    int count;
    StatusForm status;
    int ui_string;
    int percent;
  } cases[] = {
      {"full start", InstallRunKind::kNormal, {}, kMsgExtractStarted, 0, StatusForm::kUiText, 702, 1},
      {"update start", InstallRunKind::kIncremental, {}, kMsgExtractStarted, 0, StatusForm::kUiText, 702, 2},
      {"full file 56", InstallRunKind::kSilent, {}, kMsgExtractFile, 56, StatusForm::kUiTextWithText, 693, 2},
      {"wizard file 2688", InstallRunKind::kNormal, Wizard(), kMsgExtractFile, 2688, StatusForm::kUiTextWithText,
       693, 96},
      {"update file 1 of 4", InstallRunKind::kIncremental, {}, kMsgExtractFile, 1, StatusForm::kUiTextWithText, 693,
       17},
      {"copied", InstallRunKind::kNormal, {}, kMsgExtractEnded, 0, StatusForm::kUiText, 753, 97},
      {"registry", InstallRunKind::kHandset, {}, kMsgRegistryWritten, 0, StatusForm::kUiTextWithText, 754, 98},
      {"dll", InstallRunKind::kNormal, Wizard(), kMsgDllRegistered, 0, StatusForm::kUiTextWithText, 755, 99},
      {"links", InstallRunKind::kNormal, {}, kMsgShortcutCreated, 0, StatusForm::kUiTextWithText, 756, 100},
      {"update done", InstallRunKind::kIncremental, {}, kMsgShortcutCreated, 0, StatusForm::kUiText, 758, 100},
      {"unregister", InstallRunKind::kIncremental, {}, kMsgDllUnregistered, 0, StatusForm::kUiTextWithText, 696, 1},
      {"delete 1 of 80", InstallRunKind::kIncremental, {}, kMsgFileRemoved, 1, StatusForm::kUiTextWithText, 735, 3},
      // The wizard shows nothing for reports it never gets.
      {"wizard 110", InstallRunKind::kNormal, Wizard(), kMsgDllUnregistered, 0, StatusForm::kNone, 0, 0},
      {"wizard 113", InstallRunKind::kNormal, Wizard(), kMsgFileRemoved, 0, StatusForm::kNone, 0, 0},
      {"unknown", InstallRunKind::kNormal, {}, 999, 0, StatusForm::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const config::InstallConfig config = c.kind == InstallRunKind::kIncremental ? Update(4, 80) : config::InstallConfig();
    const InstallPlan plan = BuildInstallPlan(c.kind, config, {}, c.choices);
    const ReportRule rule = plan.progress.RuleFor(c.code);
    EXPECT_EQ(rule.status, c.status);
    EXPECT_EQ(rule.ui_string, c.ui_string);
    EXPECT_EQ(plan.progress.PercentOf(rule, c.count), c.percent);
  }
}

TEST(InstallPlan, CountersOfTheReports) {
  const InstallPlan plan = BuildInstallPlan(InstallRunKind::kIncremental, Update(2, 2), {}, {});
  EXPECT_EQ(plan.progress.RuleFor(kMsgExtractFile).counter, ReportCounter::kFiles);
  EXPECT_EQ(plan.progress.RuleFor(kMsgFileRemoved).counter, ReportCounter::kDeletions);
  EXPECT_EQ(plan.progress.RuleFor(kMsgDllRegistered).counter, ReportCounter::kNone);
  // The display rule counts extracted files.
  EXPECT_EQ(plan.progress.display_counter, ReportCounter::kFiles);
}

TEST(PercentTables, IntegerArithmeticWithItsFloorsAndCaps) {
  struct Case {
    int k, n, expected;
  };
  const Case full[] = {{1, 0, 1}, {27, 0, 1}, {55, 0, 1}, {56, 0, 2}, {2688, 0, 96}, {5000, 0, 96}};
  for (const Case& c : full) EXPECT_EQ(FullInstallFilePercent(c.k), c.expected) << c.k;
  const Case incremental[] = {{1, 4, 17},  {2, 4, 31},     {6, 4, 87}, {7, 4, 99}, {1, 118, 59}, {2, 118, 1},
                              {198, 118, 99}, {1, 58, 4}, {1, 59, 1}, {1, 0, 59}};
  for (const Case& c : incremental) EXPECT_EQ(IncrementalFilePercent(c.k, c.n), c.expected) << c.k << "/" << c.n;
  const Case deleted[] = {{1, 80, 3}, {2, 80, 4}, {74, 80, 40}, {80, 80, 40}, {1, 3, 13},
                          {3, 3, 39}, {1, 39, 1}, {1, 40, 4},   {1, 0, 3}};
  for (const Case& c : deleted) EXPECT_EQ(DeletedFilePercent(c.k, c.n), c.expected) << c.k << "/" << c.n;
  const Case removed[] = {{1, 0, 3},    {27, 0, 3},    {28, 0, 4},    {55, 0, 4},   {56, 0, 5},
                          {280, 0, 13}, {2603, 0, 95}, {2604, 0, 96}, {5000, 0, 96}};
  for (const Case& c : removed) EXPECT_EQ(RemovedFilePercent(c.k), c.expected) << c.k;
}

TEST(PercentTables, DisplayRule) {
  EXPECT_TRUE(ProgressShown(1, 2, 3));    // rises
  EXPECT_TRUE(ProgressShown(2, 2, 20));   // a multiple of 10
  EXPECT_FALSE(ProgressShown(2, 2, 21));
  EXPECT_FALSE(ProgressShown(5, 3, 11));  // falls
}

TEST(RemovalPlan, EachKindOfRun) {
  struct Case {
    const char* name;
    RemovalRunKind kind;
    bool outside;
    RemovalRunKind planned;
    bool by_itself, ask_about_client, profile_from_box, links_and_registry, skip_unregistration;
  } cases[] = {
      {"confirmed", RemovalRunKind::kAttended, false, RemovalRunKind::kAttended, false, true, true, true, false},
      {"silent", RemovalRunKind::kSilent, false, RemovalRunKind::kSilent, true, false, false, true, false},
      {"unattended", RemovalRunKind::kUnattended, false, RemovalRunKind::kUnattended, true, true, false, true, false},
      {"another folder", RemovalRunKind::kAttended, true, RemovalRunKind::kUnattended, true, true, false, false, true},
      {"silent, another folder", RemovalRunKind::kSilent, true, RemovalRunKind::kSilent, true, false, false, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemovalFacts facts;
    facts.folder = L"D:\\ZEM";
    facts.outside_install_folder = c.outside;
    const RemovalPlan plan = BuildRemovalPlan(c.kind, facts);
    EXPECT_EQ(plan.kind, c.planned);
    EXPECT_EQ(plan.starts_by_itself, c.by_itself);
    EXPECT_EQ(plan.auto_end_ms, 100u);
    // The client first, then the worker.
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].step, RemovalStep::kCloseClient);
    EXPECT_EQ(plan.steps[0].ask, c.ask_about_client);
    const PlannedRemovalStep& worker = plan.steps[1];
    EXPECT_EQ(worker.step, RemovalStep::kUninstallWorker);
    EXPECT_EQ(worker.folder, L"D:\\ZEM");
    EXPECT_EQ(worker.profile_from_box, c.profile_from_box);
    EXPECT_EQ(worker.remove_shortcuts_and_registry, c.links_and_registry);
    EXPECT_EQ(worker.skip_unregistration, c.skip_unregistration);
    EXPECT_EQ(worker.start_delay_ms, 500u);
    EXPECT_EQ(DescribeRemovalPlan(plan).size(), plan.steps.size() + 1);
  }
}

TEST(RemovalPlan, ReportsToStatusAndPercent) {
  const RemovalPlan plan = BuildRemovalPlan(RemovalRunKind::kAttended, {});
  struct Case {
    int32_t code;
    int count;
    StatusForm status;
    int ui_string, percent;
  } cases[] = {
      {kMsgRegistryRemoved, 0, StatusForm::kUiTextWithText, 759, 100},
      {kMsgDllUnregistered, 0, StatusForm::kUiTextWithText, 696, 3},
      {kMsgShortcutRemoved, 0, StatusForm::kUiTextWithText, 759, 98},
      {kMsgFileRemoved, 56, StatusForm::kReportText, 0, 5},
      {kMsgFileRemovedAlt, 0, StatusForm::kUiTextWithText, 721, 99},
      {kMsgExtractFile, 0, StatusForm::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ReportRule rule = plan.progress.RuleFor(c.code);
    EXPECT_EQ(rule.status, c.status);
    EXPECT_EQ(rule.ui_string, c.ui_string);
    EXPECT_EQ(plan.progress.PercentOf(rule, c.count), c.percent);
  }
  EXPECT_EQ(plan.progress.RuleFor(kMsgFileRemoved).counter, ReportCounter::kDeletions);
  EXPECT_EQ(plan.progress.display_counter, ReportCounter::kDeletions);
}

}  // namespace
}  // namespace zem::run
