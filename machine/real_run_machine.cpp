/*
 * Turns the requests a run makes through the RunMachine interface into calls to system/ and
 * workers/, adding the waits, the traces and the few decisions that lie between them. A worker is
 * built inside a ThreadWorker, filled in from its job and handed back as a RunWorker once its
 * thread has started. Two members outlast a call: the process tree of an earlier uninstaller, set
 * by StartEarlierRemoval and asked about afterwards, and the update in place, which goes from
 * BeginUpdate through StageInstalledCopy and SwapUpdate to EndUpdate. Neither is locked, so the
 * calls belong on one thread.
 */
#include "machine/real_run_machine.h"

#include "base/file_system.h"
#include "base/win/trace.h"
#include "machine/update_in_place.h"
#include "system/child_process.h"
#include "system/desktop_user_launch.h"
#include "system/environment.h"
#include "system/install_folder.h"
#include "system/install_marker.h"
#include "system/process_tree.h"
#include "system/product_names.h"
#include "system/program_files.h"
#include "system/reg_process.h"
#include "system/shortcut.h"
#include "workers/earlier_uninstaller.h"
#include "workers/install.h"
#include "workers/uninstall.h"

namespace zem::machine {
namespace {

using run::EarlierRemoval;
using run::InstallWorkerJob;
using run::RunWorker;
using run::RuntimeStart;
using run::UninstallWorkerJob;
using zem::win::Trace;

// 60000 ms is the minute that the trace text in WaitedRegsvr32 speaks of; the two change together.
constexpr DWORD kRegsvr32WaitMs = 60000;

// regsvr32 on |path|, waited for; true when it could be started.
bool WaitedRegsvr32(const std::wstring& path, bool register_it) {
  win::ScopedHandle process;
  const bool started = register_it ? system::RegisterComDll(path.c_str(), &process)
                                   : system::UnregisterComDll(path.c_str(), &process);
  // Without a valid handle there is nothing to wait for. A timeout is traced and leaves the result
  // alone: that tells whether regsvr32 was started, not whether it ended or what exit code it
  // gave.
  if (process.IsValid() && ::WaitForSingleObject(process.Get(), kRegsvr32WaitMs) != WAIT_OBJECT_0) {
    Trace("WaitedRegsvr32", path + L": regsvr32 did not end within a minute; going on");
  }
  return started;
}

// A worker thread of either kind behind RunWorker.
template <typename Worker>
class ThreadWorker : public RunWorker {
 public:
  // Gives the concrete type back, so that the job's settings can be put in before Started runs the
  // thread.
  Worker& worker() { return worker_; }
  bool Running() override { return worker_.IsRunning(); }
  void Stop() override { static_cast<void>(worker_.Stop()); }  // -4: it had ended already
  void WaitForEnd() override { static_cast<void>(worker_.WaitForEnd(INFINITE)); }  // never times out
  bool FolderRefused() const override {
    // The branch not chosen is dropped at compile time, so a worker type needs no FolderRefused of
    // its own unless it is CUninstall; a plain if would have to compile for both.
    if constexpr (std::is_same_v<Worker, workers::CUninstall>) {
      return worker_.FolderRefused();
    } else {
      return false;
    }
  }

 private:
  Worker worker_;
};

// Takes the worker over. When the thread does not start, the worker is destroyed on return and the
// caller gets null, so a non-null result means a thread that was started.
template <typename Worker>
std::unique_ptr<RunWorker> Started(std::unique_ptr<ThreadWorker<Worker>> thread, const char* who) {
  const int started = thread->worker().Start();
  if (started != workers::CBaseThread::kOk) {
    Trace(who, L"not started: " + std::to_wstring(started));
    return nullptr;
  }
  return thread;
}

// The one implementation behind RealRunMachine. Apart from earlier_ and update_ it keeps nothing
// between calls: each question is answered from the computer as it is at that moment.
class SystemRunMachine : public run::RunMachine {
 public:
  bool ClientRunning() override {
    DWORD client_process = 0;
    return system::IsClientRunning(&client_process);
  }

  bool ClientProcessRunning() override {
    return system::FindProcessByName(system::ClientExeName().c_str(), nullptr);
  }

  std::wstring RegisteredUninstaller() override { return system::RegProcess::GetUninstallerPathFromReg(); }
  std::wstring RecordedInstallFolder() override { return system::GetInstalledFolderFromReg(); }
  std::wstring DefaultInstallFolder() override { return system::DefaultInstallFolder(); }

  bool FileExists(const std::wstring& path) override {
    // An empty path is answered without asking the system. A folder counts as existing too, as the
    // attributes are not looked at further.
    return !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool EarlierUninstallerMayRun(const std::wstring& path) override { return workers::MayRunEarlierUninstaller(path); }

  void EndClientProcesses() override {
    system::KillProcessesByName(system::ClientExeName().c_str());
    system::KillProcessesByName(system::kGuardExeName);
  }

  void EndGuardProcess() override {
    static_cast<void>(system::KillGuardProcess());  // false: none was running
  }

  void LaunchClient(const std::wstring& folder) override {
    system::StartForDesktopUser(folder + L"\\" + system::ClientExeName());
  }

  // Has three outcomes. kStarted leaves a process tree for EarlierRemovalRunning and
  // WaitForEarlierRemoval to follow; kNotStarted means the file was accepted but did not start,
  // and the own worker does not step in; kDoneByOwnWorker comes after the worker's call has
  // returned, with nothing to wait for.
  EarlierRemoval StartEarlierRemoval(const std::wstring& uninstaller, const std::wstring& parameters,
                                     const std::wstring& log, const std::wstring& folder) override {
    // A fresh tree forgets an earlier call's processes, so that later questions concern this
    // removal alone.
    earlier_ = system::ProcessTree();
    std::wstring arguments = parameters;
    // The leading space parts the switch from |parameters|. Only the path is quoted, as it may
    // hold spaces; an empty |log| adds no switch.
    if (!log.empty()) arguments += L" /LOG=" + system::QuoteCommandLineArgument(log);
    {
      // Held from the check to the start: the file that is started is the
      // one that was judged.
      const system::PinnedProgram pinned = system::PinProgramFile(uninstaller);
      // The pin is taken before the judgement, not after it. When either fails, control leaves the
      // block and falls through to the own worker below.
      if (pinned && workers::MayRunEarlierUninstaller(uninstaller)) {
        if (earlier_.Start(uninstaller, arguments)) return EarlierRemoval::kStarted;
        Trace(__func__, L"cannot start " + uninstaller);
        return EarlierRemoval::kNotStarted;
      }
    }
    // Nothing a user could have put there runs elevated: the installer's
    // own worker removes the installation (the file let go first).
    workers::RemoveEarlierInstallation(folder);
    return EarlierRemoval::kDoneByOwnWorker;
  }

  bool EarlierRemovalRunning() override { return earlier_.Running(); }
  bool WaitForEarlierRemoval(DWORD limit_ms) override { return earlier_.WaitForEnd(limit_ms); }

  // An update's lists: each regsvr32 is waited for (at most a minute), so
  // that none still runs when a later step, or a roll back, registers or
  // unregisters the same server: the last one to end would win.
  bool RegisterDll(const std::wstring& path) override { return WaitedRegsvr32(path, true); }
  bool UnregisterDll(const std::wstring& path) override { return WaitedRegsvr32(path, false); }

  // |process| is for the caller to wait on after kStarted. With kPresent it is not touched, since
  // that answer comes before anything is started.
  RuntimeStart StartVcRuntime(const std::wstring& folder, win::ScopedHandle* process) override {
    if (system::IsVcRuntimeInstalled()) return RuntimeStart::kPresent;
    Trace(__func__, L"installing the VC runtime");
    if (!system::StartVcRuntimeInstall((folder + L"\\" + system::kVcRuntimePackageName).c_str(), process)) {
      Trace(__func__, L"the VC runtime package could not be started");
      return RuntimeStart::kNotStarted;
    }
    return RuntimeStart::kStarted;
  }

  // A listed file may lie deep below the folder: base's call takes long paths.
  bool DeleteProductFile(const std::wstring& path) override { return RemoveFile(path); }

  bool FolderExists(const std::wstring& folder) override {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // Both tests are needed: INVALID_FILE_ATTRIBUTES is 0xFFFFFFFF, which has the directory bit
    // 0x10 set, so a missing path would pass the second test alone.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                         std::vector<std::wstring>* created) override {
    return system::PrepareInstallFolder(folder, create_in_program_files, created);
  }

  bool MarkInstallFolder(const std::wstring& folder) override { return system::WriteInstallMarker(folder); }
  bool InstallMarked(const std::wstring& folder) override { return system::IsTrustedInstallMarker(folder); }

  bool ReadFreeBytes(const std::wstring& drive, uint64_t* free_bytes) override {
    return system::ReadFreeDiskBytes(drive, free_bytes);
  }

  void CreateShortcuts(const std::wstring& folder, LinkScope scope) override {
    system::CShortCut shortcuts(folder, scope);
    // A link that cannot be written is traced; the product runs without it.
    const bool desktop = shortcuts.CreateDesktopShortcut();
    // Each result goes into its own variable first, so that all three kinds are tried; calls
    // joined by && would stop at the first failure.
    const bool quick_launch = shortcuts.CreateQuickLaunchShortcut();
    const bool program_group = shortcuts.CreateProgramGroupShortcuts();
    if (!desktop || !quick_launch || !program_group) Trace(__func__, L"a link could not be written");
  }

  void CreateStartupEntry(const std::wstring& folder, LinkScope scope) override {
    if (!system::CShortCut::CreateStartupShortcut(folder, scope)) {
      Trace(__func__, L"the start-up value could not be written");
    }
  }

  std::unique_ptr<RunWorker> StartInstallWorker(const InstallWorkerJob& job) override {
    auto thread = std::make_unique<ThreadWorker<workers::CInstall>>();
    workers::CInstall& worker = thread->worker();
    const run::InstallWorkerSetup& setup = job.setup;
    // The last two arguments are opposites: a handset setup passes 0 and 1, any other 1 and 0.
    worker.Init(job.report_to, job.folder.c_str(), job.build_ini.c_str(), setup.handset ? 0 : 1,
                setup.handset ? 1 : 0);
    worker.startupShortcut = setup.startup_shortcut ? 1 : 0;
    worker.desktopShortcut = setup.desktop_shortcut ? 1 : 0;
    worker.quickLaunchShortcut = setup.quick_launch_shortcut ? 1 : 0;
    worker.programGroupShortcut = setup.program_group_shortcut ? 1 : 0;
    worker.productBytes = job.product_bytes;
    worker.linkScope = job.link_scope;
    // |worker| refers into the object moved away here, so it must not be used after this line: a
    // failed start has destroyed it.
    return Started(std::move(thread), __func__);
  }

  std::unique_ptr<RunWorker> StartUninstallWorker(const UninstallWorkerJob& job) override {
    auto thread = std::make_unique<ThreadWorker<workers::CUninstall>>();
    workers::CUninstall& worker = thread->worker();
    worker.notifyWindow = job.report_to;
    worker.installFolder = job.folder;
    worker.removeProfile = job.remove_profile ? 1 : 0;
    worker.removeShortcutsAndRegistry = job.remove_shortcuts_and_registry ? 1 : 0;
    worker.skipUnregistration = job.skip_unregistration ? 1 : 0;
    // Every setting is in place before this, because the thread may read them as soon as it
    // starts.
    return Started(std::move(thread), __func__);
  }

  bool BeginUpdate(const run::UpdateJournal& journal) override { return update_.Begin(journal); }
  bool StageInstalledCopy(const std::vector<std::wstring>& skip) override { return update_.StageInstalledCopy(skip); }
  // Staging and swapping give false when no update is open, whereas EndUpdate then gives kFinished
  // and does nothing.
  bool SwapUpdate(const std::vector<std::wstring>& unregister) override { return update_.Swap(unregister); }
  run::UpdateEnd EndUpdate(bool ended_well) override { return update_.End(ended_well); }

  BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override { return ::Shell_NotifyIconW(message, data); }

 private:
  system::ProcessTree earlier_;  // the earlier uninstaller and the copy it starts
  UpdateInPlace update_;         // an update in place of this run, while one is open
};

}  // namespace

// The static is built at the first call and shared by all later ones, which is what lets earlier_
// and update_ carry over between calls. The caller does not own it.
run::RunMachine& RealRunMachine() {
  static SystemRunMachine machine;
  return machine;
}

}  // namespace zem::machine
