/*
 * Takes the run from its facts to the page that installs. InitDecorate detects the facts, builds
 * the plan from them and starts RunStepsFrom, which applies the steps through Apply until one has
 * to wait, one ends the run or the install page's phase begins. A waiting removal comes back
 * through OnTimer, which resumes with the step after it; GoOn then opens the next page or leaves
 * the choice to the buttons. Invoke has to come before InitDecorate, because the flags it sets in
 * request_ decide the kind of run that is planned.
 */
#include "pages/setup_index.h"

#include "base/product_names.h"
#include "base/win/trace.h"
#include "pages/install_steps.h"
#include "pages/page_support.h"
#include "run/win/install_detect.h"
#include "run/win/running_client.h"
#include "run/win/tray_icon.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;

// The owner is set before Start; GoOn sets one only when there is none, so it keeps this one.
void OpenTrayInInstallerWindow(RunSession& session) {
  CTrayICon& tray = session.tray_icon();
  tray.SetOwner(session.main_dialog());
  tray.Start();
}

void TraceLines(const char* who, const std::vector<std::wstring>& lines) {
  for (const std::wstring& line : lines) win::Trace(who, line);
}

}  // namespace

std::wstring WithoutUninstallerName(std::wstring path) {
  const std::wstring name = std::wstring(L"\\") + product::kUninstallerExeName;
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
      // A click on a control without a case above counts as handled too and does not reach
      // page_base2.
      return kPageHandled;
    case kSkinEventCloseRequest:
      // The window stays; the page closes it itself once the user confirms.
      OnInstallCancel();
      return kPageHandled;
    default:
      return page_base2::OnEvent(control_id, event_code, param);
  }
}

// Calls add up: a flag once set is not cleared by a later call, and an unknown name changes
// nothing but is still reported as handled.
HRESULT STDMETHODCALLTYPE CEDSetupIndex::Invoke(BSTR text) {
  ComPtr<dyn_func> call = ParseNamedCallText(text);
  const std::wstring& name = call->name();
  if (name == L"NOSHOW") {
    request_.silent = true;
    request_.plug_in = session_.context().plug_in;
  } else if (name == L"Incremental") {
    request_.incremental = true;
  } else if (name == L"UsbPhone") {
    request_.handset = true;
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
  // Brings the buttons in line with the box as the layout delivers it; otherwise they would keep
  // the layout's own state until the first click on the box.
  UpdateInstallButtons();
}

void CEDSetupIndex::UpdateInstallButtons() {
  bool ticked = IsControlTicked(window(), kAgreementBox);
  EnableControl(kOneKeyButton, ticked);
  EnableControl(kGuideButton, ticked);
}

void CEDSetupIndex::InitDecorate() {
  // Must come first: kind() needs only the request, but the plan below reads the facts that Detect
  // stores in the session.
  Detect();
  InstallChoices choices;
  choices.limits = session_.context().limits;
  plan_ = BuildInstallPlan(kind(), session_.context().install_config, session_.install_facts(), choices);
  TraceLines(__func__, DescribeInstallPlan(plan_));
  session_.ReportRun(InstallRunKindName(plan_.kind), plan_.folder);
  session_.ReportStep("detected", L"detect", StepResult::kDone);
  RunStepsFrom(0);
}

void CEDSetupIndex::Detect() {
  session_.SetInstallFacts(DetectInstallFacts(session_.machine(), session_.context(), kind(), handset_folder_));
  TraceLines(__func__, DescribeInstallFacts(session_.install_facts()));
}

// Runs again from the middle after a wait: if step 1 of the plan returns kLater, waiting_step_
// becomes 1 and OnTimer later calls this with 2.
void CEDSetupIndex::RunStepsFrom(size_t first) {
  for (size_t i = first; i < plan_.steps.size(); ++i) {
    const PlannedStep& step = plan_.steps[i];
    // Stops at the first step of another phase, so a plan has to list all steps for this page
    // ahead of the others.
    if (PhaseOf(step.step) != StepPhase::kBeforeInstallPage) break;
    const std::wstring name = StepName(step.step);
    switch (Apply(step)) {
      case StepEnd::kNext:
        session_.ReportStep("before install page", name, StepResult::kDone);
        continue;
      case StepEnd::kLater:
        session_.ReportStep("before install page", name, StepResult::kGoingOn);
        waiting_step_ = i;
        return;
      case StepEnd::kRunEnded:
        session_.ReportStep("before install page", name, StepResult::kEndedRun);
        return;
    }
  }
  // Reached only when no step is pending and none has ended the run, also when the plan has no
  // step for this page.
  GoOn();
}

CEDSetupIndex::StepEnd CEDSetupIndex::Apply(const PlannedStep& step) {
  switch (step.step) {
    case InstallStep::kCloseClient:
      // A step that does not ask passes a null prompt function instead of one that opens the
      // dialog.
      switch (EndRunningClient(session_.machine(), session_.machine().ClientRunning(),
                               step.ask ? std::function<ClientPrompt()>(
                                              [this] { return AskToCloseClient(*this, L"Install_Runing", __func__); })
                                        : nullptr,
                               __func__)) {
        case RunningClient::kNoPrompt:
          // The page stays without a way on: the user closes it.
          return StepEnd::kRunEnded;
        case RunningClient::kKept:
          return EndRun(protocol::kQuitAbandoned);
        case RunningClient::kNotRunning:
        case RunningClient::kEnded:
          return StepEnd::kNext;
      }
      return StepEnd::kNext;
    case InstallStep::kAskToRemoveEarlier: {
      ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
      if (!prompt) {
        win::Trace(__func__, L"removal prompt cannot be opened");
        return StepEnd::kRunEnded;
      }
      // The prompt gets its named call before its window is created.
      InvokePage(prompt.Get(), MakeNamedCall(L"SetInstallBeforeUninstall", nullptr, {L""}).Get());
      prompt->Create(kPageExStyle, kPageStyle, 0, 0);
      // Every answer except kPromptConfirm abandons the run.
      if (ShowPromptModal(prompt.Get()) != kPromptConfirm) return EndRun(protocol::kQuitAbandoned);
      return StepEnd::kNext;
    }
    case InstallStep::kConfirmProduct: {
      const auto& confirm_product_intact = session_.context().confirm_product_intact;
      // A context that sets no such function passes this step.
      if (confirm_product_intact && !confirm_product_intact()) return EndRun(protocol::kQuitPlainClose);
      return StepEnd::kNext;
    }
    case InstallStep::kRemoveEarlier:
      return RemoveEarlier(step);
    // Listing the steps instead of writing a default lets a compiler that checks enum switches
    // point out a newly added InstallStep.
    case InstallStep::kEndGuardProcess:
    case InstallStep::kUnregisterDlls:
    case InstallStep::kDeleteFiles:
    case InstallStep::kBeginUpdate:
    case InstallStep::kStageInstalled:
    case InstallStep::kPrepareFolder:
    case InstallStep::kExtract:
    case InstallStep::kSwap:
    case InstallStep::kRegisterDlls:
    case InstallStep::kReportUpdated:
    case InstallStep::kVcRuntime:
    case InstallStep::kInstallWorker:
      break;
  }
  // The install page's steps never reach here (RunStepsFrom stops at the
  // first); a plan that put one first ends the run rather than skip it.
  win::Trace(__func__, std::wstring(L"not a step of the welcome page: ") + StepName(step.step));
  return EndRun(protocol::kQuitPlainClose);
}

// Has two ways to wait: a blocking step returns only after the removal has ended or its limit has
// passed, while the other kind starts a timer and returns kLater, which makes RunStepsFrom leave
// at once.
CEDSetupIndex::StepEnd CEDSetupIndex::RemoveEarlier(const PlannedStep& step) {
  RunMachine& machine = session_.machine();
  if (!step.block) OpenTrayInInstallerWindow(session_);
  const EarlierRemoval removal = machine.StartEarlierRemoval(step.path, step.parameters, step.log, step.folder);
  if (removal != EarlierRemoval::kStarted) return StepEnd::kNext;  // nothing to wait for
  if (step.block) {
    if (!machine.WaitForEarlierRemoval(step.limit_ms)) {
      win::Trace(__func__, L"the earlier uninstaller did not end in time");
      return EndRun(protocol::kQuitPlainClose);
    }
    return StepEnd::kNext;
  }
  // OnTimer measures the limit from this moment, so it is taken before the first tick can arrive.
  removal_started_ms_ = ::GetTickCount64();
  BindTimerWindow(WindowHandle());
  SetTimer(step.poll_ms);
  return StepEnd::kLater;
}

void CEDSetupIndex::OnTimer() {
  const PlannedStep& step = plan_.steps[waiting_step_];
  // The end of the removal is checked before the limit, so a removal that has ended counts as done
  // even if the tick that notices it comes late.
  if (session_.machine().EarlierRemovalRunning()) {
    // With a start at 1000 and a limit of 5000, a tick at 5999 keeps waiting (4999 < 5000) and one
    // at 6000 ends the run.
    if (::GetTickCount64() - removal_started_ms_ < step.limit_ms) return;  // still removing
    KillTimer();
    win::Trace(__func__, L"the earlier uninstaller did not end in time");
    EndRun(protocol::kQuitPlainClose);
    return;
  }
  // The timer stops before the remaining steps run; a further tick would otherwise finish the same
  // step again and open a second install page.
  KillTimer();
  session_.ReportStep("before install page", StepName(step.step), StepResult::kDone);
  RunStepsFrom(waiting_step_ + 1);
}

// Returns kRunEnded in every case so that Apply can pass it straight on. It still uses session_
// after ClosePage, so the page object has to outlive that call.
CEDSetupIndex::StepEnd CEDSetupIndex::EndRun(LPARAM reason) {
  ClosePage();
  session_.PostToMainDialog(protocol::kCmdQuit, reason);
  return StepEnd::kRunEnded;
}

// A normal run that found no earlier installation matches neither branch: the page stays and the
// buttons decide. found() still answers from the facts taken before the removal, so it remains
// true after the earlier installation is gone.
void CEDSetupIndex::GoOn() {
  const InstallRunKind run_kind = kind();
  const bool unasked = RunsWithoutAsking(run_kind);
  if (run_kind == InstallRunKind::kIncremental || unasked) {
    CTrayICon& tray = session_.tray_icon();
    if (!tray.owner()) tray.SetOwner(session_.main_dialog());
    if (found() && unasked) {
      // After the silent removal: the welcome page goes out of sight.
      if (ComPtr<ISkinWindow> own = SkinWindow()) own->Show(0, SW_HIDE);
      ::SetForegroundWindow(WindowHandle());
    }
    OnBtnOneKey();
  } else if (found()) {
    HWND own = WindowHandle();
    if (!own) return;
    // The one-click window object made here stays unused (released with the
    // window manager); OnBtnOneKey opens the page that installs.
    OpenPageWindow(L"CEDSetupOneKey", kPageSetupOneKey);
    ::SetForegroundWindow(own);
    OnBtnOneKey();
  }
}

// Reached from the button and from GoOn. This page closes only after the next window exists; both
// failures end the run through EndRunWithoutPage.
void CEDSetupIndex::OnBtnOneKey() {
  zem::win::ComPtr<ISkinWindow> one_key = OpenPageWindow(L"CEDSetupOneKey", kPageSetupOneKey);
  if (!one_key) {
    win::Trace(__func__, L"one-click page cannot be opened");
    EndRunWithoutPage();
    return;
  }
  const InstallFacts& facts = session_.install_facts();
  // The folder the run installs into, the dry run's too ("/DIR=" first: an
  // earlier installation elsewhere has been removed as for any overwrite).
  const std::wstring folder = OneClickInstallFolder(kind(), facts, handset_folder_);
  // The first that applies: silent, handset, incremental (hidden), an
  // earlier installation (shown, with its folder), or no call (shown).
  const wchar_t* call_name = nullptr;
  const std::wstring& argument = folder;
  bool visible = false;
  // The order matters when several flags are set: a request that is both silent and incremental
  // sends "NOSHOW" only. A normal run without an earlier installation sends no call, and the page
  // keeps the folder from its own constructor.
  if (request_.silent) {
    call_name = L"NOSHOW";
  } else if (request_.handset) {
    call_name = L"UsbPhone";
  } else if (request_.incremental) {
    call_name = L"Incremental";
  } else {
    visible = true;
    if (facts.earlier_found()) call_name = L"Installed";
  }
  // Has to precede the window: the one-click page begins its run when it is decorated, and a later
  // call would change the plan too late.
  if (call_name) InvokePage(one_key.Get(), MakeNamedCall(call_name, nullptr, {argument.c_str()}).Get());
  if (!CreateAndShowPage(one_key.Get(), visible)) {
    win::Trace(__func__, L"one-click window cannot be created");
    EndRunWithoutPage();
    return;
  }
  ClosePage();
}

// Unlike the one-click page, the wizard gets its call after its window is created, since the call
// fills a control there, and it is shown only once the folder is in place.
void CEDSetupIndex::OnBtnGuide() {
  zem::win::ComPtr<ISkinWindow> guide = OpenPageWindow(L"CEDSetupGuide", kPageSetupGuide);
  if (!guide || !guide->Create(kPageExStyle, kPageStyle, 0, 0)) {
    win::Trace(__func__, L"wizard page cannot be opened");
    EndRunWithoutPage();
    return;
  }
  if (PageTakesNamedCalls(guide.Get())) {
    const InstallFacts& facts = session_.install_facts();
    // Without an earlier installation the box proposes the default folder
    // (a user expects a folder there, not an empty box to fill in).
    std::wstring folder = facts.earlier_found() ? facts.earlier_folder() : facts.default_folder;
    // "/DIR=" presets the folder box.
    const std::wstring& chosen = session_.context().chosen_install_folder;
    // The chosen folder wins over both others: with "D:\Apps" chosen and an earlier installation
    // in "C:\ZEM", the box shows "D:\Apps".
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
  session_.PostToMainDialog(protocol::kCmdQuit, protocol::kQuitPlainClose);
}

// The answer is not used: reading the agreement does not tick the box.
void CEDSetupIndex::ShowAgreement() {
  zem::win::ComPtr<ISkinWindow> agreement = OpenPageWindow(L"CEDSetupProrocl", kPageSetupProtocol);
  if (agreement) ShowPromptModal(agreement.Get());
}

// Without a prompt, or with any answer but kPromptConfirm, nothing changes and the page stays
// open.
void CEDSetupIndex::OnInstallCancel() {
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupCancel", kPageSetupCancel);
  if (!prompt) return;
  if (ShowPromptModal(prompt.Get()) == kPromptConfirm) {
    session_.PostToMainDialog(protocol::kCmdQuit, protocol::kQuitAbandoned);
    ClosePage();
  }
}

}  // namespace zem::ui::pages
