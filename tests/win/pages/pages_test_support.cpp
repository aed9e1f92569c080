#include "pages_test_support.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/win/com_ptr.h"
#include "base/product_names.h"
#include "tests/win/common/setup_module_files.h"
#include "ui/pages/run_context.h"
#include "ui/pages/setup_pages.h"
#include "ui/pages/tray_icon.h"
#include "ui/win/skin_engine_loader.h"

namespace zem::ui::pages::testing {

using zem::win::ComPtr;

// ---- The machine -------------------------------------------------------------------

namespace {

RunMachine& Real() { return machine::RealRunMachine(); }

// A worker that never runs; stopping it is recorded.
class RecordedWorker : public RunWorker {
 public:
  explicit RecordedWorker(std::vector<std::wstring>* actions) : actions_(actions) {}
  bool Running() override { return false; }
  void Stop() override { actions_->push_back(L"stop worker"); }
  void WaitForEnd() override {}
  bool FolderRefused() const override { return false; }

 private:
  std::vector<std::wstring>* actions_;
};

// A real worker whose stop is recorded too.
class LoggedWorker : public RunWorker {
 public:
  LoggedWorker(std::unique_ptr<RunWorker> real, std::vector<std::wstring>* actions)
      : real_(std::move(real)), actions_(actions) {}
  bool Running() override { return real_->Running(); }
  void Stop() override {
    actions_->push_back(L"stop worker");
    real_->Stop();
  }
  void WaitForEnd() override { real_->WaitForEnd(); }
  bool FolderRefused() const override { return real_->FolderRefused(); }

 private:
  std::unique_ptr<RunWorker> real_;
  std::vector<std::wstring>* actions_;
};

}  // namespace

std::wstring RecordingMachine::RegisteredUninstaller() { return Real().RegisteredUninstaller(); }
std::wstring RecordingMachine::RecordedInstallFolder() { return Real().RecordedInstallFolder(); }
std::wstring RecordingMachine::DefaultInstallFolder() { return Real().DefaultInstallFolder(); }
bool RecordingMachine::FileExists(const std::wstring& path) { return Real().FileExists(path); }
bool RecordingMachine::EarlierUninstallerMayRun(const std::wstring& path) {
  return Real().EarlierUninstallerMayRun(path);
}

void RecordingMachine::EndClientProcesses() {
  Log(L"end client");
  ++client_ended;
  client_running = false;
}

void RecordingMachine::LaunchClient(const std::wstring& folder) {
  Log(L"launch " + folder + L"\\" + product::ClientExeName());
}

EarlierRemoval RecordingMachine::StartEarlierRemoval(const std::wstring& uninstaller, const std::wstring& parameters,
                                                     const std::wstring& log, const std::wstring& folder) {
  Log(L"remove earlier " + uninstaller + L" " + parameters);
  if (!real_earlier_removal) return EarlierRemoval::kDoneByOwnWorker;
  return Real().StartEarlierRemoval(uninstaller, parameters, log, folder);
}

bool RecordingMachine::EarlierRemovalRunning() { return real_earlier_removal && Real().EarlierRemovalRunning(); }

bool RecordingMachine::WaitForEarlierRemoval(DWORD limit_ms) {
  return !real_earlier_removal || Real().WaitForEarlierRemoval(limit_ms);
}

RuntimeStart RecordingMachine::StartVcRuntime(const std::wstring&, win::ScopedHandle* process) {
  Log(L"runtime");
  if (!runtime_never_ends) return RuntimeStart::kPresent;
  *process = win::ScopedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return RuntimeStart::kStarted;
}

bool RecordingMachine::FolderExists(const std::wstring& folder) {
  if (real_folders) return Real().FolderExists(folder);
  return std::find(made_folders_.begin(), made_folders_.end(), folder) != made_folders_.end();
}

InstallFolderPrep RecordingMachine::PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                                         std::vector<std::wstring>* created) {
  if (real_folders) return Real().PrepareInstallFolder(folder, create_in_program_files, created);
  if (refuse_folders) {
    Log(L"refuse " + folder);
    return InstallFolderPrep::kRefused;
  }
  if (FolderExists(folder)) return InstallFolderPrep::kExisting;
  // As inside Program Files: the extraction makes it.
  if (!create_in_program_files) return InstallFolderPrep::kLeftToExtraction;
  Log(L"create " + folder);
  if (create_fails) return InstallFolderPrep::kFailed;
  made_folders_.push_back(folder);
  if (created) created->push_back(folder);
  return InstallFolderPrep::kPlainCreated;
}

bool RecordingMachine::MarkInstallFolder(const std::wstring& folder) {
  // Fake folders are not marked (nor recorded: the mark is the worker
  // step's own first act).
  return real_folders ? Real().MarkInstallFolder(folder) : true;
}

bool RecordingMachine::ReadFreeBytes(const std::wstring& drive, uint64_t* bytes) {
  drives_read.push_back(drive);
  auto it = free_bytes.find(drive);
  if (it == free_bytes.end()) return false;
  *bytes = it->second;
  return true;
}

std::unique_ptr<RunWorker> RecordingMachine::StartInstallWorker(const InstallWorkerJob& job) {
  Log(L"worker");
  if (worker_fails) return nullptr;
  if (!real_workers) return std::make_unique<RecordedWorker>(&actions);
  std::unique_ptr<RunWorker> real = Real().StartInstallWorker(job);
  return real ? std::make_unique<LoggedWorker>(std::move(real), &actions) : nullptr;
}

std::unique_ptr<RunWorker> RecordingMachine::StartUninstallWorker(const UninstallWorkerJob& job) {
  Log(L"worker");
  uninstall_job = job;
  if (worker_fails) return nullptr;
  if (!real_workers) return std::make_unique<RecordedWorker>(&actions);
  std::unique_ptr<RunWorker> real = Real().StartUninstallWorker(job);
  return real ? std::make_unique<LoggedWorker>(std::move(real), &actions) : nullptr;
}

BOOL RecordingMachine::NotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
  shell_calls.push_back({message, *data});
  return TRUE;
}

// ---- The fixture -------------------------------------------------------------------

namespace {

// The page table with the test's own pages in some rows.
class TestPages : public SetupPages {
 public:
  using SetupPages::SetupPages;
  page_base2* CreatePage(int page_id) override {
    auto it = overrides.find(page_id);
    return it != overrides.end() ? it->second(session()) : SetupPages::CreatePage(page_id);
  }
  std::map<int, std::function<page_base2*(RunSession&)>> overrides;
};

struct Fixture {
  RecordingMachine machine;
  std::unique_ptr<RunSession> session;
  std::unique_ptr<TestPages> pages;
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

}  // namespace

RecordingMachine& Machine() { return TheFixture().machine; }
RunSession& Session() { return *TheFixture().session; }
RunContext& Context() { return Session().mutable_context(); }
std::vector<ShellCall>& ShellCalls() { return Machine().shell_calls; }
void ClearShellCalls() { ShellCalls().clear(); }

void OverridePage(int page_id, std::function<page_base2*(RunSession&)> create) {
  TheFixture().pages->overrides[page_id] = std::move(create);
}

void PagesTest::SetUp() {
  ReleaseAllPages();
  ASSERT_EQ(LoadSkinEngine(zem::test::SetupModuleFolder()), SkinEngineLoad::kLoaded);
  Fixture& fixture = TheFixture();
  fixture.machine = RecordingMachine();
  RunContext context = DefaultRunContext();
  context.setup_module_folder = zem::test::SetupModuleFolder();
  fixture.session = std::make_unique<RunSession>(std::move(context), fixture.machine);
  fixture.pages = std::make_unique<TestPages>(*fixture.session);
}

void PagesTest::TearDown() {
  Fixture& fixture = TheFixture();
  CTrayICon& tray = fixture.session->tray_icon();
  if (tray.started()) tray.Stop();
  UnloadSkinEngine();  // the pages go before their session
  fixture.pages.reset();
  fixture.session.reset();
}

ISkinView* RootView(ISkinWindow* window) {
  if (!window) return nullptr;
  ComPtr<ISkinView> view = zem::win::As<ISkinView>(window);
  return view.Get();  // borrowed: the window object keeps its root alive
}

std::wstring ControlText(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  if (!control) return L"<missing>";
  ComPtr<ISkinText> text = zem::win::As<ISkinText>(control);
  if (!text) return L"<no text>";
  BSTR value = nullptr;
  text->GetText(&value);
  std::wstring result = value ? value : L"";
  ::SysFreeString(value);
  return result;
}

std::wstring EditText(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  if (!control) return L"<missing>";
  ComPtr<ISkinEdit> edit = zem::win::As<ISkinEdit>(control);
  if (!edit) return L"<no edit>";
  BSTR value = nullptr;
  edit->GetText(&value);
  std::wstring result = value ? value : L"";
  ::SysFreeString(value);
  return result;
}

int ProgressPosition(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  if (!control) return -1;
  ComPtr<ISkinProgress> progress = zem::win::As<ISkinProgress>(control);
  return progress ? progress->GetPosition() : -1;
}

DWORD ControlState(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  return control ? control->GetState() : 0xFFFFFFFF;
}

namespace {
std::function<void()>* g_inside = nullptr;
UINT_PTR g_inside_timer = 0;

void CALLBACK InsideTimer(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (id != g_inside_timer || !g_inside) return;
  g_inside_timer = 0;
  std::function<void()> action = *g_inside;
  g_inside = nullptr;
  action();
}
}  // namespace

void RunWithActionInside(const std::function<void()>& run, const std::function<void()>& inside, UINT delay_ms) {
  std::function<void()> action = inside;
  g_inside = &action;
  g_inside_timer = ::SetTimer(nullptr, 0, delay_ms, &InsideTimer);
  run();
  if (g_inside_timer) ::KillTimer(nullptr, g_inside_timer);
  g_inside_timer = 0;
  g_inside = nullptr;
}

ScratchHklm::ScratchHklm() {
  path_ = L"Software\\ZEM page tests\\" + std::to_wstring(::GetCurrentProcessId());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  ok_ = ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          key_.Receive(), nullptr) == ERROR_SUCCESS &&
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_.Get()) == ERROR_SUCCESS;
}

ScratchHklm::~ScratchHklm() {
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  key_.Reset();
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZEM page tests");
}

void SetRegisteredUninstaller(const std::wstring& value) {
  win::ScopedRegKey key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEM", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExW(key.Get(), L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace zem::ui::pages::testing
