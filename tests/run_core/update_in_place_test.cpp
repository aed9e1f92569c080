// Updates in place: who is updated in place, the steps of such a run, the
// journal's text, and the end of an update from any moment it can be cut
// at (a model of the disk, cut at every step and ended from the journal).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/install_plan.h"
#include "run/update_journal.h"

namespace zem::run {
namespace {

using S = InstallStep;
constexpr wchar_t kFolder[] = L"C:\\Program Files\\ZEM";

InstallFacts EarlierIn(const std::wstring& folder, bool ours) {
  InstallFacts facts;
  facts.earlier_uninstaller = folder + L"\\uninst.exe";
  facts.earlier_is_ours = ours;
  facts.product_files = {L"ZEM.exe", L"notes\\new.txt"};
  return facts;
}

TEST(UpdateInPlace, OnlyAnInstallOfOursInTheTargetFolderIsUpdatedInPlace) {
  struct Case {
    const char* name;
    InstallRunKind kind;
    bool found, ours;
    std::wstring chosen;  // "/DIR="
    bool in_place;
    bool work_taken = false;  // something not ours stands where the update would work
  } cases[] = {
      {"silent over ours", InstallRunKind::kSilent, true, true, L"", true},
      {"attended over ours", InstallRunKind::kNormal, true, true, L"", true},
      {"plug-in over ours", InstallRunKind::kPlugIn, true, true, L"", true},
      {"an update of ours", InstallRunKind::kIncremental, true, true, L"", true},
      {"/DIR names the same folder in other letters", InstallRunKind::kSilent, true, true,
       L"c:\\program files\\zem\\", true},
      // Elsewhere: the earlier installation is removed first, as ever.
      {"/DIR names another folder", InstallRunKind::kSilent, true, true, L"D:\\Apps\\ZEM", false},
      {"no install marker (an older installer's)", InstallRunKind::kSilent, true, false, L"", false},
      {"nothing installed", InstallRunKind::kSilent, false, false, L"", false},
      {"a handset", InstallRunKind::kHandset, true, true, L"", false},
      // Outside Program Files anyone may make the folder beside it first.
      {"ours, the update's work folder taken", InstallRunKind::kSilent, true, true, L"", false, true},
      {"an update of ours, its work folder taken", InstallRunKind::kIncremental, true, true, L"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFacts facts = c.found ? EarlierIn(kFolder, c.ours) : InstallFacts();
    facts.chosen_folder = c.chosen;
    facts.update_work_taken = c.work_taken;
    EXPECT_EQ(UpdatesInPlace(c.kind, facts, std::wstring()), c.in_place);
    // The welcome page removes the earlier installation only when it is
    // not updated in place.
    InstallChoices choices;
    const InstallPlan welcome = BuildInstallPlan(c.kind, config::InstallConfig(), facts, choices);
    const bool removes = welcome.Has(S::kRemoveEarlier);
    EXPECT_EQ(removes, c.found && !c.in_place && c.kind != InstallRunKind::kIncremental);
    // The install page's plan, given the target folder, agrees.
    choices.folder = c.chosen.empty() ? std::wstring(kFolder) : c.chosen;
    const InstallPlan page = BuildInstallPlan(c.kind, config::InstallConfig(), facts, choices);
    EXPECT_EQ(page.Has(S::kBeginUpdate), c.in_place);
    EXPECT_EQ(page.Has(S::kSwap), c.in_place);
  }
}

TEST(UpdateInPlace, TheNewVersionIsWrittenBesideTheOldOneAndSwappedInBeforeItIsRegistered) {
  config::InstallConfig update;
  update.mode = L"1";
  update.add_list = {L"ZEM.exe", L"notes\\new.txt"};
  update.delete_list = {L"Rovik.exe"};
  update.register_list = {L"GlyphMotion.dll"};
  update.unregister_list = {L"TalvoxPAx\\TalvoxPAx.dll"};
  const std::wstring staged = StagedFolderOf(kFolder);
  struct Case {
    const char* name;
    InstallRunKind kind;
    config::InstallConfig config;
    std::vector<S> steps;
  } cases[] = {
      {"overwrite", InstallRunKind::kSilent, config::InstallConfig(),
       {S::kEndGuardProcess, S::kBeginUpdate, S::kExtract, S::kSwap, S::kVcRuntime, S::kInstallWorker}},
      {"update", InstallRunKind::kIncremental, update,
       {S::kEndGuardProcess, S::kBeginUpdate, S::kUnregisterDlls, S::kStageInstalled, S::kDeleteFiles, S::kExtract,
        S::kSwap, S::kRegisterDlls, S::kReportUpdated}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallChoices choices;
    choices.folder = std::wstring(kFolder) + L"\\";
    const InstallPlan plan = BuildInstallPlan(c.kind, c.config, EarlierIn(kFolder, true), choices);
    const std::vector<S> all = plan.StepKinds();
    const std::vector<S> steps(all.begin() + static_cast<std::ptrdiff_t>(plan.FirstStepOf(StepPhase::kInstall)),
                               all.end());
    EXPECT_EQ(steps, c.steps);
    const bool incremental = c.kind == InstallRunKind::kIncremental;
    bool swapped = false;
    for (const PlannedStep& step : plan.steps) {
      SCOPED_TRACE(StepName(step.step));
      switch (step.step) {
        case S::kBeginUpdate:
          EXPECT_EQ(step.folder, kFolder);
          // The DLLs it must put back and take away on a roll back.
          EXPECT_EQ(RelativeTo(kFolder, step.files),
                    incremental ? update.unregister_list : std::vector<std::wstring>());
          EXPECT_EQ(RelativeTo(kFolder, step.new_dlls),
                    incremental ? update.register_list
                                : (std::vector<std::wstring>{L"GlyphMotion.dll", L"TalvoxPAx\\TalvoxPAx.dll"}));
          break;
        case S::kStageInstalled:
          // Every file the package writes is left out of the hard-linked
          // copy: it is written new, never through a link.
          EXPECT_EQ(step.folder, kFolder);
          EXPECT_EQ(step.path, staged);
          EXPECT_EQ(step.files, (std::vector<std::wstring>{L"ZEM.exe", L"notes\\new.txt"}));
          break;
        case S::kDeleteFiles:
          EXPECT_EQ(step.files, std::vector<std::wstring>{staged + L"\\Rovik.exe"});
          break;
        case S::kExtract:
          EXPECT_EQ(step.folder, staged);
          break;
        case S::kSwap:
          swapped = true;
          EXPECT_EQ(step.folder, kFolder);
          EXPECT_EQ(RelativeTo(kFolder, step.files),
                    incremental ? std::vector<std::wstring>()
                                : (std::vector<std::wstring>{L"GlyphMotion.dll", L"TalvoxPAx\\TalvoxPAx.dll"}));
          break;
        case S::kRegisterDlls:
        case S::kVcRuntime:
        case S::kInstallWorker:
          // Registered, run and recorded only where the product now is.
          EXPECT_TRUE(swapped);
          EXPECT_EQ(step.folder, kFolder);
          break;
        default:
          break;
      }
    }
    // The installed folder is never prepared, deleted from or written to
    // before the swap.
    EXPECT_FALSE(plan.Has(S::kPrepareFolder));
    EXPECT_FALSE(plan.Has(S::kRemoveEarlier));
  }
}

TEST(UpdateJournal, TextRoundTripsAndAnythingElseIsNotAJournal) {
  UpdateJournal journal;
  journal.phase = UpdatePhase::kSwapped;
  journal.folder = L"D:\\Apps\\ZEM 2 \u4e2d";
  journal.unregistered = {L"TalvoxPAx\\TalvoxPAx.dll"};
  journal.registered = {L"GlyphMotion.dll", L"TalvoxPAx\\TalvoxPAx.dll"};
  journal.carried = {L"Application Data"};
  const std::string text = FormatUpdateJournal(journal);
  UpdateJournal back;
  ASSERT_TRUE(ParseUpdateJournal(text, &back));
  EXPECT_EQ(back.phase, journal.phase);
  EXPECT_EQ(back.folder, journal.folder);
  EXPECT_EQ(back.unregistered, journal.unregistered);
  EXPECT_EQ(back.registered, journal.registered);
  EXPECT_EQ(back.carried, journal.carried);

  const std::string head = "zem-update 1\nphase=staging\nfolder=C:\\ZEM\n";
  const struct {
    const char* name;
    std::string text;
  } refused[] = {
      {"empty", ""},
      {"cut short before its end", text.substr(0, text.size() - 4)},
      {"cut short inside a line", text.substr(0, text.size() - 1)},
      {"another first line", "zem-update 2\nphase=staging\nfolder=C:\\ZEM\nend\n"},
      {"an unknown phase", "zem-update 1\nphase=halfway\nfolder=C:\\ZEM\nend\n"},
      {"two phases", head + "phase=swapped\nend\n"},
      {"no folder", "zem-update 1\nphase=staging\nend\n"},
      {"a DLL above the folder", head + "registered=..\\evil.dll\nend\n"},
      {"a DLL elsewhere", head + "unregistered=C:\\Windows\\x.dll\nend\n"},
      {"a kept folder from the root", head + "carried=\\Windows\nend\n"},
      {"a line of no known kind", head + "remove=C:\\\nend\n"},
      {"a line after the end", head + "end\nphase=committed\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    UpdateJournal untouched;
    untouched.folder = L"kept";
    EXPECT_FALSE(ParseUpdateJournal(c.text, &untouched));
    EXPECT_EQ(untouched.folder, L"kept");
  }
}

TEST(UpdateJournal, FoldersLieBesideTheInstallFolder) {
  EXPECT_EQ(UpdateWorkFolderOf(L"C:\\Program Files\\ZEM\\"), L"C:\\Program Files\\ZEM.zem-update");
  EXPECT_EQ(StagedFolderOf(kFolder), L"C:\\Program Files\\ZEM.zem-update\\new");
  EXPECT_EQ(AsideFolderOf(kFolder), L"C:\\Program Files\\ZEM.zem-update\\old");
  EXPECT_EQ(JournalPathOf(kFolder), L"C:\\Program Files\\ZEM.zem-update\\journal");
  EXPECT_EQ(RelativeTo(kFolder, {L"C:\\Program Files\\ZEM\\a\\b.dll", L"C:\\Program Files\\ZEM2\\c.dll",
                                 L"C:\\Program Files\\ZEM"}),
            std::vector<std::wstring>{L"a\\b.dll"});
}

// A model of what an update does to the disk, the records and the COM
// registration, step by step, as the installer does it; cut after any
// step, and ended from its journal as the next run would, it must leave
// one whole version.
enum class Version { kNone, kOld, kNew, kPart };
struct Machine {
  bool journal = false;
  UpdateJournal written;
  Version folder = Version::kOld, staged = Version::kNone, aside = Version::kNone;
  Version records = Version::kOld, com = Version::kOld;
  bool work = false;
  bool user_data_in_folder = true, user_data_aside = false;
};

// The run's own steps, in order; each one changes the model.
std::vector<void (*)(Machine&)> RunSteps() {
  return {
      [](Machine& m) { m.work = true; },  // the work folder and the records' snapshot
      [](Machine& m) { m.journal = true, m.written.phase = UpdatePhase::kStaging; },
      [](Machine& m) { m.staged = Version::kPart; },  // extracting
      [](Machine& m) { m.staged = Version::kNew; },
      [](Machine& m) { m.written.phase = UpdatePhase::kSwapping; },
      [](Machine& m) { m.com = Version::kNone; },  // the old DLLs unregistered
      [](Machine& m) { m.aside = m.folder, m.folder = Version::kNone, m.user_data_aside = true,
                       m.user_data_in_folder = false; },
      [](Machine& m) { m.folder = m.staged, m.staged = Version::kNone; },
      [](Machine& m) { m.user_data_aside = false, m.user_data_in_folder = true; },  // carried across
      [](Machine& m) { m.written.phase = UpdatePhase::kSwapped; },
      [](Machine& m) { m.records = Version::kPart, m.com = Version::kPart; },  // the install worker
      [](Machine& m) { m.records = Version::kNew, m.com = Version::kNew; },
      [](Machine& m) { m.written.phase = UpdatePhase::kCommitted; },
      [](Machine& m) { m.aside = Version::kPart; },  // the old version going
  };
}

// Carries one step of an end out on the model; false where the real one
// would fail (and leave the journal for the next run).
bool Apply(RecoveryStep step, Machine& m) {
  switch (step) {
    case RecoveryStep::kUnregisterNew: m.com = Version::kNone; return true;
    case RecoveryStep::kCarryBack:
      if (m.user_data_in_folder && !m.user_data_aside) m.user_data_in_folder = false, m.user_data_aside = true;
      return true;
    case RecoveryStep::kRemoveNewFolder: m.folder = Version::kNone, m.user_data_in_folder = false; return true;
    case RecoveryStep::kPutOldBack:
      if (m.folder != Version::kNone || m.aside != Version::kOld) return false;
      m.folder = Version::kOld, m.aside = Version::kNone;
      m.user_data_in_folder = m.user_data_aside, m.user_data_aside = false;
      return true;
    case RecoveryStep::kRestoreRecords: m.records = Version::kOld; return true;
    case RecoveryStep::kRegisterOld: m.com = m.folder == Version::kOld ? Version::kOld : Version::kPart; return true;
    case RecoveryStep::kRemoveStaged: m.staged = Version::kNone; return true;
    case RecoveryStep::kRemoveAside: m.aside = Version::kNone, m.user_data_aside = false; return true;
    case RecoveryStep::kRemoveWorkFolder: m.journal = false, m.work = false; return true;
    case RecoveryStep::kCarryAcross:
      if (m.user_data_aside && !m.user_data_in_folder) m.user_data_aside = false, m.user_data_in_folder = true;
      return true;
  }
  return false;
}

UpdateFolders FoldersOf(const Machine& m) {
  UpdateFolders folders;
  folders.folder_exists = m.folder != Version::kNone;
  folders.staged_exists = m.staged != Version::kNone;
  folders.aside_exists = m.aside != Version::kNone;
  return folders;
}

// Ends the update from the journal, cut after |cut| of its own steps (and
// ended again from the start, as the run after that would).
void EndFromJournal(Machine& m, size_t cut) {
  if (!m.journal) {
    m.work = false;  // a work folder without a journal changed nothing yet
    return;
  }
  const RecoveryPlan first = PlanUpdateEnd(m.written, FoldersOf(m));
  for (size_t i = 0; i < first.steps.size() && i < cut; ++i) {
    if (!Apply(first.steps[i], m)) return;
  }
  if (!m.journal) return;
  for (RecoveryStep step : PlanUpdateEnd(m.written, FoldersOf(m)).steps) ASSERT_TRUE(Apply(step, m));
}

TEST(UpdateJournal, AnUpdateCutAtAnyStepEndsAsOneWholeVersion) {
  const auto steps = RunSteps();
  for (size_t cut = 0; cut <= steps.size(); ++cut) {
    for (size_t recovery_cut = 0; recovery_cut < 10; ++recovery_cut) {
      SCOPED_TRACE(testing::Message() << "run cut after step " << cut << ", its end cut after step "
                                      << recovery_cut);
      Machine m;
      m.written.folder = kFolder;
      m.written.registered = {L"GlyphMotion.dll"};
      m.written.unregistered = {L"GlyphMotion.dll"};
      m.written.carried = {L"Application Data"};
      for (size_t i = 0; i < cut; ++i) steps[i](m);
      EndFromJournal(m, recovery_cut);
      const bool old_whole = m.folder == Version::kOld && m.records == Version::kOld && m.com == Version::kOld;
      const bool new_whole = m.folder == Version::kNew && m.records == Version::kNew && m.com == Version::kNew;
      EXPECT_TRUE(old_whole || new_whole);
      // The new version stays once the run had committed, and only then.
      EXPECT_EQ(new_whole, cut >= 13);
      EXPECT_TRUE(m.user_data_in_folder);
      EXPECT_EQ(m.staged, Version::kNone);
      EXPECT_EQ(m.aside, Version::kNone);
      EXPECT_FALSE(m.journal);
      EXPECT_FALSE(m.work);
    }
  }
}

TEST(UpdateJournal, BeforeARemovalTheFolderKeepsOneVersionAndTheClientsData) {
  // The uninstaller runs from the install folder: whatever version it
  // holds stays for the removal, nothing else of the update is left, and
  // the client's data is in the folder, where a removal keeps it.
  const auto steps = RunSteps();
  for (size_t cut = 0; cut <= steps.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "run cut after step " << cut);
    Machine m;
    m.written.folder = kFolder;
    m.written.carried = {L"Application Data"};
    for (size_t i = 0; i < cut; ++i) steps[i](m);
    if (m.journal) {
      for (RecoveryStep step : PlanUpdateEndBeforeRemoval(m.written, FoldersOf(m)).steps) {
        // The folder the uninstaller runs from is never removed or renamed.
        EXPECT_NE(step, RecoveryStep::kRemoveNewFolder);
        EXPECT_NE(step, RecoveryStep::kCarryBack);
        ASSERT_TRUE(Apply(step, m));
      }
    } else {
      m.work = false;
    }
    EXPECT_TRUE(m.folder == Version::kOld || m.folder == Version::kNew);
    EXPECT_TRUE(m.user_data_in_folder);
    EXPECT_EQ(m.staged, Version::kNone);
    EXPECT_EQ(m.aside, Version::kNone);
    EXPECT_FALSE(m.journal);
    EXPECT_FALSE(m.work);
  }
}

TEST(UpdateJournal, TheLogLineNamesTheEndAndItsSteps) {
  UpdateJournal journal;
  journal.folder = kFolder;
  journal.phase = UpdatePhase::kStaging;
  UpdateFolders folders;
  folders.folder_exists = folders.staged_exists = true;
  EXPECT_EQ(DescribeRecoveryPlan(PlanUpdateEnd(journal, folders)),
            L"roll the update back: remove the staged folder, remove the work folder");
  journal.phase = UpdatePhase::kCommitted;
  folders.aside_exists = true;
  folders.staged_exists = false;
  EXPECT_EQ(DescribeRecoveryPlan(PlanUpdateEnd(journal, folders)),
            L"finish the update: remove the old version, remove the work folder");
}

}  // namespace
}  // namespace zem::run
