#include "ui/pages/setup_index.h"

#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/child_process.h"
#include "system/environment.h"
#include "system/product_names.h"
#include "system/program_files.h"
#include "system/reg_process.h"
#include "ui/pages/page_support.h"
#include "ui/pages/running_client.h"
#include "ui/pages/tray_icon.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;

bool FileExists(const std::wstring& path) {
  return !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void OpenTrayInInstallerWindow(RunSession& session) {
  CTrayICon& tray = session.tray_icon();
  tray.SetOwner(session.main_dialog());
  tray.Start();
}

}  // namespace

std::wstring WithoutUninstallerName(std::wstring path) {
  const std::wstring name = std::wstring(L"\\") + system::kUninstallerExeName;
  for (size_t at = path.find(name); at != std::wstring::npos; at = path.find(name, at)) {
    path.erase(at, name.size());
  }
  return path;
}

HRESULT STDMETHODCALLTYPE CEDSetupIndex::OnEvent(int control_id, int event_code, void* param) {
  switch (event_code) {
    case kSkinEventClick:
      switch (control_id) {
        case kOneKeyButton: OnBtnOneKey(); break;
        case kGuideButton: OnBtnGuide(); break;
        case kAgreementBox: UpdateInstallButtons(); break;
        case kAgreementLink: ShowAgreement(); break;
        case kCloseButton: OnInstallCancel(); break;
        default: break;
      }
      return kPageHandled;
    case kSkinEventCloseRequest:
      // The window stays; the page closes it itself once the user confirms.
      OnInstallCancel();
      return kPageHandled;
    default:
      return page_base2::OnEvent(control_id, event_code, param);
  }
}

HRESULT STDMETHODCALLTYPE CEDSetupIndex::Invoke(BSTR text) {
  ComPtr<dyn_func> call = ParseNamedCallText(text);
  const std::wstring& name = call->name();
  if (name == L"NOSHOW") {
    silent_ = true;
  } else if (name == L"Incremental") {
    incremental_ = true;
  } else if (name == L"UsbPhone") {
    handset_ = true;
    handset_folder_ = call->ArgOrEmpty(0);
  }
  return kPageHandled;
}

void CEDSetupIndex::OnAttach() {
  ListenTo(kCloseButton);
  ListenTo(kOneKeyButton);
  ListenTo(kGuideButton);
  ListenTo(kAgreementBox);
  ListenTo(kAgreementLink);
  UpdateInstallButtons();
}

void CEDSetupIndex::UpdateInstallButtons() {
  bool ticked = IsControlTicked(window(), kAgreementBox);
  EnableControl(kOneKeyButton, ticked);
  EnableControl(kGuideButton, ticked);
}

void CEDSetupIndex::FindEarlierInstallation() {
  if (handset_) {
    uninstaller_path_ = handset_folder_ + L"\\" + system::kUninstallerExeName;
  } else {
    uninstaller_path_ = system::RegProcess::GetUninstallerPathFromReg();
    if (!FileExists(uninstaller_path_)) {
      uninstaller_path_ = system::DefaultInstallFolder() + L"\\" + system::kUninstallerExeName;
    }
  }
  found_ = FileExists(uninstaller_path_);
  win::Trace(__func__,
             (found_ ? L"found " : L"none at ") + uninstaller_path_);
}

void CEDSetupIndex::InitDecorate() {
  // 1. A running client.
  RunMachine& machine = session_.machine();
  switch (EndRunningClient(*this, machine, machine.ClientRunning(), !SilentRun(), L"Install_Runing", __func__)) {
    case RunningClient::kNoPrompt:
      return;
    case RunningClient::kKept:
      ClosePage();
      session_.PostToMainDialog(workers::kCmdQuit, workers::kQuitAbandoned);
      return;
    case RunningClient::kNotRunning:
    case RunningClient::kEnded:
      break;
  }

  // 2. An earlier installation.
  FindEarlierInstallation();

  // 3. Its removal.
  if (found_ && !incremental_) {
    if (SilentRun()) {
      OpenTrayInInstallerWindow(session_);
      DoUninst();  // goes on from its timer
    } else {
      zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
      if (!prompt) {
        win::Trace(__func__, L"removal prompt cannot be opened");
        return;
      }
      InvokePage(prompt.Get(), MakeNamedCall(L"SetInstallBeforeUninstall", nullptr, {L""}).Get());
      prompt->Create(kPageExStyle, kPageStyle, 0, 0);
      if (ShowPromptModal(prompt.Get()) != kPromptConfirm) {
        ClosePage();
        session_.PostToMainDialog(workers::kCmdQuit, workers::kQuitAbandoned);
        return;
      }
      // Never removed for an installer whose product is damaged.
      const auto& confirm_product_intact = session_.context().confirm_product_intact;
      if (confirm_product_intact && !confirm_product_intact()) {
        ClosePage();
        session_.PostToMainDialog(workers::kCmdQuit, workers::kQuitPlainClose);
        return;
      }
      if (!DoUninst()) return;
    }
  }

  // 4. What comes next.
  if (incremental_ || (SilentRun() && !found_)) {
    CTrayICon& tray = session_.tray_icon();
    if (!tray.owner()) tray.SetOwner(session_.main_dialog());
    OnBtnOneKey();
  } else if (SilentRun()) {
    // The removal wait of DoUninst goes on to the one-click page.
  } else if (found_) {
    HWND own = WindowHandle();
    if (!own) return;
    // The one-click window object made here stays unused (released with the
    // window manager); OnBtnOneKey opens the page that installs.
    OpenPageWindow(L"CEDSetupOneKey", kPageSetupOneKey);
    ::SetForegroundWindow(own);
    OnBtnOneKey();
  }
}

void CEDSetupIndex::StartEarlierRemoval(const std::wstring& parameters) {
  {
    // Held from the check to the start: the file that is started is the
    // one that was judged.
    const system::PinnedProgram pinned = system::PinProgramFile(uninstaller_path_);
    if (pinned && session_.machine().EarlierUninstallerMayRun(uninstaller_path_)) {
      if (!uninstaller_.Start(uninstaller_path_, parameters)) {
        win::Trace(__func__, L"cannot start " + uninstaller_path_);
      }
      return;
    }
  }
  // Nothing a user could have put there runs elevated: the installer's own
  // worker removes the installation (the file let go first), and there is
  // nothing to wait for.
  session_.machine().RemoveEarlierInstallation(WithoutUninstallerName(uninstaller_path_));
}

bool CEDSetupIndex::DoUninst() {
  std::wstring parameters = SilentRun() ? L"NOSHOW" : L"NODeleteTemp";
  const std::wstring& log = session_.context().earlier_uninstaller_log;
  if (!log.empty()) parameters += L" /LOG=" + system::QuoteCommandLineArgument(log);
  StartEarlierRemoval(parameters);
  uninstall_started_ms_ = ::GetTickCount64();

  if (!SilentRun()) {
    if (!uninstaller_.WaitForEnd(uninstall_limit_ms_)) {
      win::Trace(__func__, L"the earlier uninstaller did not end in time");
      ClosePage();
      session_.PostToMainDialog(workers::kCmdQuit, workers::kQuitPlainClose);
      return false;
    }
    return true;
  }
  BindTimerWindow(WindowHandle());
  SetTimer(kUninstallPollMs);
  return true;
}

void CEDSetupIndex::OnTimer() {
  if (uninstaller_.Running()) {
    if (::GetTickCount64() - uninstall_started_ms_ < uninstall_limit_ms_) return;  // still removing
    KillTimer();
    win::Trace(__func__, L"the earlier uninstaller did not end in time");
    ClosePage();
    session_.PostToMainDialog(workers::kCmdQuit, workers::kQuitPlainClose);
    return;
  }
  KillTimer();
  if (ComPtr<ISkinWindow> own = SkinWindow()) own->Show(0, SW_HIDE);
  ::SetForegroundWindow(WindowHandle());
  OnBtnOneKey();
}

void CEDSetupIndex::OnBtnOneKey() {
  zem::win::ComPtr<ISkinWindow> one_key = OpenPageWindow(L"CEDSetupOneKey", kPageSetupOneKey);
  if (!one_key) {
    win::Trace(__func__, L"one-click page cannot be opened");
    EndRunWithoutPage();
    return;
  }
  std::wstring folder = found_ ? WithoutUninstallerName(uninstaller_path_) : std::wstring();
  // A folder chosen with "/DIR=" is the target; an earlier installation
  // elsewhere has been removed as for any overwrite.
  const std::wstring& chosen = session_.context().chosen_install_folder;
  if (!chosen.empty()) folder = chosen;
  // The first that applies: silent, handset, incremental (hidden), an
  // earlier installation (shown, with its folder), or no call (shown).
  const wchar_t* call_name = nullptr;
  std::wstring argument = folder;
  bool visible = false;
  if (silent_) {
    call_name = L"NOSHOW";
  } else if (handset_) {
    call_name = L"UsbPhone";
    argument = handset_folder_;
  } else if (incremental_) {
    call_name = L"Incremental";
  } else {
    visible = true;
    if (found_) call_name = L"Installed";
  }
  if (call_name) InvokePage(one_key.Get(), MakeNamedCall(call_name, nullptr, {argument.c_str()}).Get());
  if (!CreateAndShowPage(one_key.Get(), visible)) {
    win::Trace(__func__, L"one-click window cannot be created");
    EndRunWithoutPage();
    return;
  }
  ClosePage();
}

void CEDSetupIndex::OnBtnGuide() {
  zem::win::ComPtr<ISkinWindow> guide = OpenPageWindow(L"CEDSetupGuide", kPageSetupGuide);
  if (!guide || !guide->Create(kPageExStyle, kPageStyle, 0, 0)) {
    win::Trace(__func__, L"wizard page cannot be opened");
    EndRunWithoutPage();
    return;
  }
  if (PageTakesNamedCalls(guide.Get())) {
    uninstaller_path_ = WithoutUninstallerName(uninstaller_path_);
    // Without an earlier installation the box proposes the default folder
    // (a user expects a folder there, not an empty box to fill in).
    std::wstring folder = found_ ? uninstaller_path_ : system::DefaultInstallFolder();
    // "/DIR=" presets the folder box.
    const std::wstring& chosen = session_.context().chosen_install_folder;
    if (!chosen.empty()) folder = chosen;
    InvokePage(guide.Get(), MakeNamedCall(L"SetSetupDir", nullptr, {folder.c_str()}).Get());
  }
  guide->Show(1, SW_SHOWNORMAL);
  ClosePage();
}

void CEDSetupIndex::EndRunWithoutPage() {
  // No page is left to end the run: without a quit the hidden main dialog
  // would keep the process alive for ever.
  ClosePage();
  session_.PostToMainDialog(workers::kCmdQuit, workers::kQuitPlainClose);
}

void CEDSetupIndex::ShowAgreement() {
  zem::win::ComPtr<ISkinWindow> agreement = OpenPageWindow(L"CEDSetupProrocl", kPageSetupProtocol);
  if (agreement) ShowPromptModal(agreement.Get());
}

void CEDSetupIndex::OnInstallCancel() {
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupCancel", kPageSetupCancel);
  if (!prompt) return;
  if (ShowPromptModal(prompt.Get()) == kPromptConfirm) {
    session_.PostToMainDialog(workers::kCmdQuit, workers::kQuitAbandoned);
    ClosePage();
  }
}

}  // namespace zem::ui::pages
