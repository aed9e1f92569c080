#include "ui/pages/setup_one_key.h"

#include <utility>

#include "base/win/critical_section.h"
#include "base/win/trace.h"
#include "system/desktop_user_launch.h"
#include "system/environment.h"
#include "system/install_folder.h"
#include "system/product_names.h"
#include "system/program_files.h"
#include "system/reg_process.h"
#include "system/shortcut.h"
#include "ui/pages/install_steps.h"
#include "ui/pages/run_context.h"
#include "ui/pages/tray_icon.h"
#include "ui/win/skin_engine_loader.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;
using zem::win::Trace;

// Status texts.
constexpr int kUiExtractStarted = 702;    // "开始解压缩安装包..."
constexpr int kUiExtracting = 693;        // "抽取：%s"
constexpr int kUiCopyDone = 753;          // "文件复制完成"
constexpr int kUiRegistryDone = 754;      // "注册表：%s写入完成"
constexpr int kUiDllRegistered = 755;     // "DLL文件%s注册完成"
constexpr int kUiDllUnregistering = 696;  // "反注册DLL文件%s"
constexpr int kUiIncrementalDone = 758;   // "增量安装完成"
constexpr int kUiShortcutDone = 756;      // "快捷方式%s创建完成"
constexpr int kUiDeleting = 735;          // "删除%s"

// Run-wide counters (user-interface thread only).
int g_extracted_count = 0;
int g_deleted_count = 0;
int g_last_percent = 0;

std::wstring WithTrailingBackslash(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder;
  return folder + L"\\";
}

int Count(const std::vector<std::wstring>& list) { return static_cast<int>(list.size()); }

}  // namespace

// ---- Counters and the percent table ---------------------------------------------

int CEDSetupOneKey::extracted_count() { return g_extracted_count; }
int CEDSetupOneKey::deleted_count() { return g_deleted_count; }
int CEDSetupOneKey::last_percent() { return g_last_percent; }

void CEDSetupOneKey::ResetRunCountersForTesting() {
  g_extracted_count = 0;
  g_deleted_count = 0;
  g_last_percent = 0;
}

int CEDSetupOneKey::ExtractPercent(int k, bool incremental, int add_count) {
  if (!incremental) return FullInstallFilePercent(k);
  int n = add_count;
  int p = 0;  // no add entries: counts as the lowest result
  if (n > 0) p = n < 59 ? (59 / n) * k + 3 : k / (n / 59);
  if (p < 1) p = 59;
  if (p > 99) p = 99;
  return p;
}

int CEDSetupOneKey::DeletePercent(int k, int delete_count) {
  int n = delete_count;
  int p = 0;
  if (n > 0) p = n < 40 ? (40 / n) * k : k / (n / 40) + 3;
  if (p < 1) p = 3;
  if (p > 40) p = 40;
  return p;
}

// ---- Life ---------------------------------------------------------------------------------

CEDSetupOneKey::CEDSetupOneKey() {
  // A folder chosen with "/DIR=" first; then the registered installation's.
  install_folder_ = CurrentRunContext().chosen_install_folder;
  if (install_folder_.empty()) install_folder_ = system::GetInstalledFolderFromReg();
  if (install_folder_.empty()) install_folder_ = system::DefaultInstallFolder();
}

CEDSetupOneKey::~CEDSetupOneKey() {
  quitting_ = true;
  // A finished run lets the worker complete its last shortcut steps; it
  // must be done before the engine (its texts) goes away.
  static_cast<void>(install_.WaitForEnd(INFINITE));  // never times out
}

// ---- Page interfaces ------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CEDSetupOneKey::OnEvent(int control_id, int event_code, void* param) {
  switch (event_code) {
    case kSkinEventClick:
      if (control_id == kCancelButton) OnInstallCancel();
      if (control_id == kTryNowButton) OnBtnTryNow();
      return kPageHandled;
    case kSkinEventDecorate:
    case kSkinEventRedecorate:
      InitDecorate();
      return kPageHandled;
    case kSkinEventWindowMessage:
      if (const SkinWindowMessage* message = SetupMessageOf(event_code, param)) {
        OnProcessSetupMsg(message->wParam);
      }
      return kPageHandled;
    case kSkinEventCloseRequest:
      WriteCloseFlag(param, DoCloseQuery());
      return kPageNotHandled;
    default:
      return kPageNotHandled;
  }
}

HRESULT STDMETHODCALLTYPE CEDSetupOneKey::Invoke(BSTR text) {
  ComPtr<dyn_func> call = ParseNamedCallText(text);
  std::wstring folder = call->ArgOrEmpty(0);
  if (!folder.empty()) install_folder_ = folder;
  const std::wstring& name = call->name();
  if (name == L"NOSHOW") {
    silent_ = true;
  } else if (name == L"Incremental") {
    incremental_ = true;
  } else if (name == L"Installed") {
    installed_ = true;
  } else if (name == L"UsbPhone") {
    handset_ = true;
  }
  if (Unattended()) SetupTrayIcon().SetInstallMode(true);
  return kPageHandled;
}

void CEDSetupOneKey::OnAttach() {
  ListenTo(kCancelButton);
  ListenTo(kTryNowButton);
  animator_ = CreateProgressAnimator();
}

void CEDSetupOneKey::InitDecorate() {
  GoToStepPage(1);
  EndGuardProcess();
  HWND own = WindowHandle();
  if (!own) return;

  std::wstring base = WithTrailingBackslash(install_folder_);

  if (incremental_) {
    SetupTrayIcon().Start();
    const config::InstallConfig& conf = CurrentRunContext().install_config;
    for (const std::wstring& entry : conf.unregister_list) {
      std::wstring path = base + entry;
      bool ok = UnregisterDll(path);
      SendSetupMsgToSelf(own, setup_msgs::kMsgDllUnregistered, ok ? 1 : 0, path);
    }
    for (const std::wstring& entry : conf.delete_list) {
      std::wstring path = base + entry;
      bool ok = DeleteProductFile(path);
      SendSetupMsgToSelf(own, setup_msgs::kMsgFileRemoved, ok ? 1 : 0, path);
    }
  }

  // A folder outside Program Files is made before the extraction, writable
  // by administrators only; an existing one keeps its access list.
  // One that cannot be made fails the extraction, which ends the run.
  std::vector<std::wstring> created;
  if (!incremental_) static_cast<void>(system::PrepareInstallFolder(install_folder_, false, &created));
  if (!RequestProductExtraction(own, install_folder_, __func__, std::move(created))) {
    FailRun();
    return;
  }

  if (step_ == 1) prompt_open_ = false;
  if (silent_ || handset_) SetupTrayIcon().Start();
}

void CEDSetupOneKey::OnTimer() {
  KillTimer();
  if (auto_finish_action_ == kAutoFinish) {
    OnBtnFinish();
  } else if (auto_finish_action_ == kAutoCancel) {
    OnCancel();
  }
}

// ---- Setup messages -----------------------------------------------------------------

void CEDSetupOneKey::OnProcessSetupMsg(WPARAM wparam) {
  win::AutoLock guard(PageLock());
  IncomingSetupMsg record(wparam);
  if (!record || quitting_) return;
  if (prompt_open_) {
    if (KeepFailedFileForLater(record.get())) return;
    held_completions_.KeepIfCompletion(*record.get());
    return;
  }
  HandleSetupMsg(*record.get());
}

void CEDSetupOneKey::HandleSetupMsg(SetupMsg& msg) {
  const config::InstallConfig& conf = CurrentRunContext().install_config;
  std::wstring status;
  int p = 0;
  switch (msg.code) {
    case setup_msgs::kMsgExtractStarted:
      status = UiText(kUiExtractStarted);
      p = incremental_ ? 2 : 1;
      break;
    case setup_msgs::kMsgExtractFile:
      status = UiTextWithText(kUiExtracting, msg.text);
      p = ExtractPercent(++g_extracted_count, incremental_, Count(conf.add_list));
      SetupTrayIcon().SetPercent(p);
      break;
    case setup_msgs::kMsgExtractEnded:
      if (msg.value == 0) {
        FailRun();
        return;
      }
      FinishSetup();
      if (quitting_) return;
      status = UiText(kUiCopyDone);
      p = 97;
      break;
    case setup_msgs::kMsgRegistryWritten:
      status = UiTextWithText(kUiRegistryDone, msg.text);
      p = 98;
      break;
    case setup_msgs::kMsgDllRegistered:
      status = UiTextWithText(kUiDllRegistered, msg.text);
      p = 99;
      break;
    case setup_msgs::kMsgDllUnregistered:
      status = UiTextWithText(kUiDllUnregistering, msg.text);
      p = 1;
      break;
    case setup_msgs::kMsgShortcutCreated:
      status = incremental_ ? UiText(kUiIncrementalDone) : UiTextWithText(kUiShortcutDone, msg.text);
      p = 100;
      break;
    case setup_msgs::kMsgFileRemoved:
      status = UiTextWithText(kUiDeleting, msg.text);
      p = DeletePercent(++g_deleted_count, Count(conf.delete_list));
      break;
    default:
      break;  // empty text, 0
  }

  if (msg.code == setup_msgs::kMsgExtractFile && msg.value == 0) {
    if (Unattended()) {
      // Nobody is there to answer a retry prompt (a full drive, a file in
      // use): the product cannot be complete, so nothing is registered.
      Trace(__func__, L"unattended run: " + msg.text + L" could not be written");
      FailRun();
      return;
    }
    CopyRetryAnswer answer = AskToRetryCopy(*this, msg.text, "CEDSetupOneKey::OnProcessSetupMsg");
    if (answer == CopyRetryAnswer::kNoPrompt) return;  // the worker skips the file
    if (answer == CopyRetryAnswer::kRetry) {
      msg.handled = 1;  // the worker writes the file again
      return;
    }
    copy_failed_ = true;
    p = 100;
  }

  bool rises = g_last_percent < p;
  if (ProgressShown(g_last_percent, p, g_extracted_count)) {
    SetProgress(p);
    status_text_ = status;
    SetControlText(kStatusText, status);
  }
  if (rises && p == 100) GoToStepPage(2);
  g_last_percent = p;
}

void CEDSetupOneKey::SetProgress(int percent) { ShowInstallProgress(*this, kProgressBar, kPercentText, percent); }

void CEDSetupOneKey::FinishSetup() {
  HWND own = WindowHandle();
  if (!own) return;
  if (incremental_) {
    std::wstring base = WithTrailingBackslash(install_folder_);
    for (const std::wstring& entry : CurrentRunContext().install_config.register_list) {
      std::wstring path = base + entry;
      bool ok = RegisterDll(path);
      SendSetupMsgToSelf(own, setup_msgs::kMsgDllRegistered, ok ? 1 : 0, path);
    }
    SendSetupMsgToSelf(own, setup_msgs::kMsgShortcutCreated, 1, L"");
    return;
  }
  EnsureVcRuntime();
  EnableControl(kCancelButton, false);
  Trace("CEDSetupOneKey::FinishSetup", L"install worker for " + install_folder_);
  if (!StartInstallWorker()) FailRun();
}

// ---- Views and the end of the run -----------------------------------------------------

void CEDSetupOneKey::GoToStepPage(int step) {
  if (step > 2) return;
  step_ = step;
  if (step == 1) {
    SetControlHidden(window(), kProgressView, false);
    SetControlHidden(window(), kFinishView, true);
    return;
  }
  if (step != 2) return;
  Trace("CEDSetupOneKey::GoToStepPage", L"finish view");
  SetControlHidden(window(), kProgressView, true);
  SetControlHidden(window(), kFinishView, false);
  if (Unattended()) {
    Trace("CEDSetupOneKey::GoToStepPage", copy_failed_ ? L"unattended end, copy failed" : L"unattended end");
    auto_finish_action_ = copy_failed_ ? kAutoCancel : kAutoFinish;
    BindTimerWindow(WindowHandle());
    SetTimer(kAutoFinishMs);
  }
}

std::wstring CEDSetupOneKey::ClientPath() const { return ClientPathIn(install_folder_); }

std::wstring CEDSetupOneKey::BuildIniPath() const { return BuildIniPathIn(install_folder_); }

void CEDSetupOneKey::OnBtnFinish() {
  std::wstring client = ClientPath();
  if (incremental_) {
    LaunchClient(client);
  } else if (handset_) {
    Trace("CEDSetupOneKey::OnBtnFinish", L"handset: build.ini removed, client started");
    DeleteProductFile(BuildIniPath());
    LaunchClient(client);
  } else {
    CreateShortcuts();
    if (silent_) {
      CreateStartupEntry();
      Trace("CEDSetupOneKey::OnBtnFinish", L"silent: client started");
      LaunchClient(client);
    } else if (IsControlTicked(window(), kStartAtBootBox)) {
      CreateStartupEntry();
    }
    Trace("CEDSetupOneKey::OnBtnFinish", L"build.ini removed");
    DeleteProductFile(BuildIniPath());
  }
  Trace("CEDSetupOneKey::OnBtnFinish", L"finished");
  DoPostExitApp(true);
  HidePage();
}

void CEDSetupOneKey::OnBtnTryNow() {
  if (IsControlTicked(window(), kStartAtBootBox)) CreateStartupEntry();
  LaunchClient(ClientPath());
  DoPostExitApp(true);
  HidePage();
}

void CEDSetupOneKey::FailRun() {
  if (quitting_) return;
  Trace(__func__, L"the product could not be installed");
  if (Unattended()) SetupTrayIcon().Stop();
  quitting_ = true;
  held_completions_.Clear();
  if (InstallWorkerRunning()) StopInstallWorker();
  EndRunAsFailed(*this, !Unattended(), __func__);
  HidePage();
}

void CEDSetupOneKey::DoPostExitApp(bool finished) {
  if (Unattended()) SetupTrayIcon().Stop();
  quitting_ = true;
  held_completions_.Clear();
  if (!finished && InstallWorkerRunning()) {
    Trace("CEDSetupOneKey::DoPostExitApp", L"stopping the install worker");
    StopInstallWorker();
  }
  PostToMainDialog(setup_msgs::kCmdQuit, finished ? setup_msgs::kQuitFinished : setup_msgs::kQuitAbandoned);
}

bool CEDSetupOneKey::RunCancelPrompt(bool* prompt_missing) {
  CancelAnswer answer = AskToCancel(*this, step_ == 1, &prompt_open_, "CEDSetupOneKey::RunCancelPrompt");
  *prompt_missing = answer == CancelAnswer::kNoPrompt;
  return answer == CancelAnswer::kConfirmed;
}

void CEDSetupOneKey::ReplayHeldCompletions() {
  std::vector<SetupMsg> held = held_completions_.Take();
  win::AutoLock guard(PageLock());
  for (SetupMsg& msg : held) {
    if (quitting_ || prompt_open_) break;
    HandleSetupMsg(msg);
  }
}

bool CEDSetupOneKey::DoCloseQuery() {
  if (step_ == 2) {
    OnBtnFinish();
    return true;
  }
  Trace("CEDSetupOneKey::DoCloseQuery", L"asking");
  bool prompt_missing = false;
  bool confirmed = RunCancelPrompt(&prompt_missing);
  if (prompt_missing) {
    // The window closes: without a quit the hidden main dialog would keep
    // the run alive for ever.
    FailRun();
    return true;
  }
  if (confirmed) {
    Trace("CEDSetupOneKey::DoCloseQuery", L"cancelled by the user");
    DoPostExitApp(false);
    HidePage();
    return true;
  }
  if (step_ == 1) prompt_open_ = false;
  ReplayHeldCompletions();
  return false;
}

void CEDSetupOneKey::OnInstallCancel() {
  if (step_ == 2) return;
  bool prompt_missing = false;
  bool confirmed = RunCancelPrompt(&prompt_missing);
  if (prompt_missing) return;
  if (confirmed) {
    Trace("CEDSetupOneKey::OnInstallCancel", L"cancelled by the user");
    DoPostExitApp(false);
    HidePage();
  }
  prompt_open_ = false;
  if (!confirmed) ReplayHeldCompletions();
}

void CEDSetupOneKey::OnCancel() {
  Trace("CEDSetupOneKey::OnCancel", L"unattended run ends unfinished");
  bool progress = step_ == 1;
  if (progress) prompt_open_ = true;
  PostToMainDialog(setup_msgs::kCmdPause, 0);
  PostToMainDialog(setup_msgs::kCmdResume, 0);
  DoPostExitApp(false);
  HidePage();
  if (progress) prompt_open_ = false;
}

void CEDSetupOneKey::HidePage() { HidePageWindow(*this); }

// ---- Machine actions -------------------------------------------------------------------

bool CEDSetupOneKey::UnregisterDll(const std::wstring& path) { return system::UnregisterComDll(path.c_str()); }

bool CEDSetupOneKey::RegisterDll(const std::wstring& path) { return system::RegisterComDll(path.c_str()); }

bool CEDSetupOneKey::DeleteProductFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

void CEDSetupOneKey::EnsureVcRuntime() { InstallVcRuntimeIfMissing(install_folder_, "CEDSetupOneKey::EnsureVcRuntime"); }

bool CEDSetupOneKey::StartInstallWorker() {
  InstallWorkerChoices choices;
  choices.handset = handset_;
  return pages::StartInstallWorker(install_, WindowHandle(), install_folder_, choices);
}

void CEDSetupOneKey::LaunchClient(const std::wstring& client_path) {
  system::StartForDesktopUser(client_path);
}

void CEDSetupOneKey::CreateShortcuts() {
  system::CShortCut shortcuts(install_folder_, system::LinkScopeOfThisRun());
  // A link that cannot be written is traced; the product runs without it.
  const bool desktop = shortcuts.CreateDesktopShortcut();
  const bool quick_launch = shortcuts.CreateQuickLaunchShortcut();
  const bool program_group = shortcuts.CreateProgramGroupShortcuts();
  if (!desktop || !quick_launch || !program_group) {
    Trace("CEDSetupOneKey::CreateShortcuts", L"a link could not be written");
  }
}

void CEDSetupOneKey::CreateStartupEntry() {
  if (!system::CShortCut::CreateStartupShortcut(install_folder_, system::LinkScopeOfThisRun())) {
    Trace("CEDSetupOneKey::CreateStartupEntry", L"the start-up value could not be written");
  }
}

void CEDSetupOneKey::EndGuardProcess() {
  static_cast<void>(system::KillGuardProcess());  // false: none was running
}

bool CEDSetupOneKey::InstallWorkerRunning() { return install_.IsRunning(); }

void CEDSetupOneKey::StopInstallWorker() {
  static_cast<void>(install_.Stop());  // -4: it had ended already
}

}  // namespace zem::ui::pages
