// Probes and process control for real under Wine: the demo client and
// guard processes, the runtime probe (redirected registry) and the runtime
// package through msiexec, regsvr32 with the demo COM servers, child
// processes, build.ini and the per-user folders.
#include "system/environment.h"

#include <gtest/gtest.h>

#include "demo/demo_product.h"
#include "system/ini_file.h"
#include "system/product_names.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::EndProcess;
using testing::Exists;
using testing::HasExited;
using testing::RegistryRedirect;
using testing::ScratchFolder;
using testing::StartProgram;
using testing::WaitFor;

// A copy of the demo product in a scratch folder whose path holds spaces.
class DemoProductCopy {
 public:
  DemoProductCopy() : scratch_(L"zem demo product") {
    folder_ = scratch_.Join(L"Program Files\\ZEM Demo");
    ::CreateDirectoryW(scratch_.Join(L"Program Files").c_str(), nullptr);
    // Fatal gtest assertions cannot be used in a constructor, so the result is kept here, and a
    // test that makes a copy asserts copied() before it starts anything from the folder.
    copied_ = testing::CopyTree(testing::DemoProductFolder(), folder_);
  }
  bool copied() const { return copied_; }
  const std::wstring& folder() const { return folder_; }
  std::wstring Path(const std::wstring& relative) const { return folder_ + L"\\" + relative; }

 private:
  ScratchFolder scratch_;
  std::wstring folder_;
  bool copied_ = false;
};

// Meaningful only after the process has ended: while it runs, Windows reports STILL_ACTIVE (259).
// Callers therefore wait on the handle first. If the query fails, the initial 0 comes back, which
// looks like a normal exit.
DWORD ExitCode(const win::ScopedHandle& process) {
  DWORD code = 0;
  ::GetExitCodeProcess(process.Get(), &code);
  return code;
}

// Starts the demo client and waits until its window is up.
win::ScopedHandle StartClient(const DemoProductCopy& product) {
  win::ScopedHandle client = StartProgram(product.Path(ClientExeName()));
  EXPECT_TRUE(client.IsValid());
  DWORD pid = ::GetProcessId(client.Get());
  // FindWindowW matches by title alone, so the window's owner is compared with the started
  // process: a window of the same title from another process does not end the wait.
  EXPECT_TRUE(WaitFor([&] {
    HWND window = ::FindWindowW(nullptr, kClientWindowTitle);
    DWORD owner = 0;
    if (window) ::GetWindowThreadProcessId(window, &owner);
    return owner == pid;
  }));
  return client;
}

// OpenMutexW opens an existing mutex and never creates one, so asking does not change the answer.
// The handle is held only for the call; a named mutex lives until its last handle is closed.
bool MutexExists() {
  win::ScopedHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, ClientMutexName().c_str()));
  return mutex.IsValid();
}

TEST(ClientProbeTest, FalseWithoutClientAndLeavesNoMutex) {
  // The mutex name is shared between processes, so a client started outside the test would make
  // the checks below fail for the wrong reason.
  ASSERT_FALSE(MutexExists()) << "a client runs already";
  DWORD pid = 0;
  EXPECT_FALSE(IsClientRunning(&pid));
  EXPECT_EQ(pid, 0u);
  // A probe that created the mutex and kept its handle would make the next probe report a client
  // that is not there.
  EXPECT_FALSE(MutexExists());
}

TEST(ClientProbeTest, FindsTheRunningClientAndItsWindow) {
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  win::ScopedHandle client = StartClient(product);
  DWORD pid = 0;
  EXPECT_TRUE(IsClientRunning(&pid));
  EXPECT_EQ(pid, ::GetProcessId(client.Get()));
  EndProcess(client);
  // Polled, because the mutex disappears only when the last handle to it is closed.
  // IsClientRunning is asked after that, so it cannot see the ended client's leftover mutex.
  EXPECT_TRUE(WaitFor([] { return !MutexExists(); }));
  EXPECT_FALSE(IsClientRunning(&pid));
}

TEST(ClientProbeTest, MutexWithoutWindowIsRunningWithoutProcessId) {
  // The test owns the mutex itself and so plays a client whose window is not up. The probe must
  // still say "running", but has no window to take a process id from and leaves pid at 0.
  win::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, ClientMutexName().c_str()));
  ASSERT_TRUE(mutex.IsValid());
  ASSERT_EQ(::FindWindowW(nullptr, kClientWindowTitle), nullptr);
  DWORD pid = 0;
  EXPECT_TRUE(IsClientRunning(&pid));
  EXPECT_EQ(pid, 0u);
}

TEST(ProcessTest, FindIgnoresAsciiCaseButKillMatchesExactly) {
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  win::ScopedHandle first = StartProgram(product.Path(ClientExeName()));
  win::ScopedHandle second = StartProgram(product.Path(ClientExeName()));
  ASSERT_TRUE(first.IsValid() && second.IsValid());
  const DWORD first_pid = ::GetProcessId(first.Get());
  const DWORD second_pid = ::GetProcessId(second.Get());

  DWORD pid = 0;
  EXPECT_TRUE(FindProcessByName(L"zem.exe", &pid));
  // Two processes share the name and the order of the process list is not fixed, so either id is
  // right.
  EXPECT_TRUE(pid == first_pid || pid == second_pid) << pid;
  // The whole file name is compared: "zem" without its extension is not taken as a prefix of
  // "ZEM.exe".
  EXPECT_FALSE(FindProcessByName(L"zem", &pid));
  EXPECT_FALSE(FindProcessByName(nullptr, &pid));

  KillProcessesByName(L"zem.exe");  // not the exact name: nothing ends
  HANDLE both[] = {first.Get(), second.Get()};
  // With the wait-for-all argument FALSE, one ended process would be enough to return early, so a
  // timeout proves that both are still running. A passing run spends the full second here.
  EXPECT_EQ(::WaitForMultipleObjects(2, both, FALSE, 1000), static_cast<DWORD>(WAIT_TIMEOUT));

  KillProcessesByName(L"ZEM.exe");  // every match ends, with exit code 0
  EXPECT_EQ(::WaitForMultipleObjects(2, both, TRUE, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(ExitCode(first), 0u);
  EXPECT_EQ(ExitCode(second), 0u);
  EXPECT_FALSE(FindProcessByName(L"ZEM.exe", nullptr));
  KillProcessesByName(nullptr);
}

TEST(ProcessTest, KillGuardProcessEndsOneGuardAtATime) {
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  EXPECT_FALSE(KillGuardProcess());
  win::ScopedHandle guards[2] = {StartProgram(product.Path(kGuardExeName)),
                                 StartProgram(product.Path(kGuardExeName))};
  ASSERT_TRUE(guards[0].IsValid() && guards[1].IsValid());
  // One guard in the process list is enough to go on, since KillGuardProcess looks for a single
  // process.
  ASSERT_TRUE(WaitFor([] { return FindProcessByName(kGuardExeName, nullptr); }));

  EXPECT_TRUE(KillGuardProcess());
  HANDLE both[] = {guards[0].Get(), guards[1].Get()};
  // The wait returns WAIT_OBJECT_0 plus the index of the ended guard, so the subtraction gives
  // that index. If guards[1] ended, ended is 1 and 1 - ended picks guards[0]. A timeout (258) or a
  // failure (0xFFFFFFFF) gives a number above 1, which the assertion below stops before it is used
  // as an index.
  DWORD ended = ::WaitForMultipleObjects(2, both, FALSE, 30000) - WAIT_OBJECT_0;
  ASSERT_LT(ended, 2u);
  // This is -1 as a DWORD. It tells a guard ended by KillGuardProcess from a client ended by
  // KillProcessesByName, which leaves 0.
  EXPECT_EQ(ExitCode(guards[ended]), 0xFFFFFFFFu);
  EXPECT_FALSE(HasExited(guards[1 - ended])) << "only the first guard is terminated";

  EXPECT_TRUE(KillGuardProcess());
  EXPECT_EQ(::WaitForSingleObject(guards[1 - ended].Get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(KillGuardProcess());
}

TEST(LaunchProcessTest, StartsQuotedProgramAndWaitsWhenAsked) {
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  const std::wstring log = product.Path(demo::kUninstallerLog);
  const std::wstring program = product.Path(kUninstallerExeName);
  EXPECT_TRUE(LaunchProcess(program, L"NOSHOW", true));
  std::string recorded = testing::ReadBytes(log);  // written before the wait ended
  EXPECT_NE(recorded.find("NOSHOW"), std::string::npos) << recorded;

  EXPECT_TRUE(LaunchProcess(program, L"NOSHOW second", false));
  // Without the wait LaunchProcess may return before the program has written its log, so the file
  // is polled. The word "second" occurs only in this run's arguments, so the first run's record
  // cannot satisfy the check.
  EXPECT_TRUE(WaitFor([&] { return testing::ReadBytes(log).find("second") != std::string::npos; }));

  EXPECT_FALSE(LaunchProcess(product.Path(L"missing.exe"), L"", true));
}

// --- the VC runtime ----------------------------------------------------------

TEST(VcRuntimeProbeTest, AnyOfTheFiveKeysWithAVersionCounts) {
  for (int only = 0; only < 5; ++only) {
    // A new redirect for each pass starts with none of the five keys set, as the next check
    // confirms. With one shared redirect, the key from pass 0 would make the later passes succeed
    // whatever their own key did.
    RegistryRedirect redirect;
    ASSERT_TRUE(redirect.ok());
    EXPECT_FALSE(IsVcRuntimeInstalled());
    testing::RegSet(HKEY_LOCAL_MACHINE, kVcRuntimeProductKeys[only], L"DisplayVersion", L"14.0.24215");
    EXPECT_TRUE(IsVcRuntimeInstalled()) << "key " << only + 1;
  }
}

TEST(VcRuntimeProbeTest, EmptyOrMissingVersionDoesNotCount) {
  RegistryRedirect redirect;
  ASSERT_TRUE(redirect.ok());
  testing::RegSet(HKEY_LOCAL_MACHINE, kVcRuntimeProductKeys[0], L"DisplayVersion", L"");
  testing::RegSet(HKEY_LOCAL_MACHINE, kVcRuntimeProductKeys[1], L"DisplayName", L"runtime");
  EXPECT_FALSE(IsVcRuntimeInstalled());
  // The last key counts although two earlier ones were unusable, so the probe must go on past a
  // key with an empty or missing version. A bare "9" is enough: no minimum version is asked for.
  testing::RegSet(HKEY_LOCAL_MACHINE, kVcRuntimeProductKeys[4], L"DisplayVersion", L"9");
  EXPECT_TRUE(IsVcRuntimeInstalled());
}

// The demo runtime package through the real msiexec; removed again.
TEST(VcRuntimeInstallTest, InstallsTheDemoPackageThroughMsiexec) {
  const std::wstring product_key = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                                   demo::kRuntimeProductCode;
  // This test uses no RegistryRedirect. Going on with the package already present would prove
  // nothing about the install, and the removal at the end would take away something this test did
  // not put there.
  if (testing::RegKeyExists(HKEY_LOCAL_MACHINE, product_key)) {
    GTEST_SKIP() << "the demo runtime is installed already (by another test run?)";
  }
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  win::ScopedHandle msiexec;
  EXPECT_FALSE(StartVcRuntimeInstall(nullptr, &msiexec));

  // Another runtime package may be on the system, so the state before is remembered and the last
  // check compares with it instead of expecting false.
  bool was_installed = IsVcRuntimeInstalled();
  ASSERT_TRUE(StartVcRuntimeInstall(product.Path(kVcRuntimePackageName).c_str(), &msiexec));
  EXPECT_EQ(::WaitForSingleObject(msiexec.Get(), 120000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, product_key));
  EXPECT_TRUE(IsVcRuntimeInstalled());

  // LaunchProcess is told to wait, so the product key can be checked straight after it without
  // polling.
  EXPECT_TRUE(LaunchProcess(GetSystemFolder() + L"\\msiexec.exe",
                            std::wstring(L"/quiet /x ") + demo::kRuntimeProductCode, true));
  EXPECT_FALSE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, product_key));
  EXPECT_EQ(IsVcRuntimeInstalled(), was_installed);
}

// --- regsvr32 ------------------------------------------------------------------

std::wstring ServerKey(const wchar_t* clsid) { return std::wstring(demo::kClassesClsidKey) + clsid; }

bool NoRegsvr32Running() { return !FindProcessByName(L"regsvr32.exe", nullptr); }

TEST(ComRegistrationTest, Regsvr32RegistersAndUnregistersTheDemoServers) {
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  struct Server {
    std::wstring path;
    const wchar_t* clsid;
  } servers[] = {{product.Path(kComDll1), demo::kGlyphMotionClsid},
                 {product.Path(kComDll2), demo::kTalvoxClsid}};
  // Keys left by an earlier run are deleted first, or the wait for the registered path could
  // succeed before regsvr32 has done anything. No process handle is asked for, so the calls return
  // after the launch and the registry has to be polled.
  for (const Server& server : servers) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ServerKey(server.clsid).c_str());
    EXPECT_TRUE(RegisterComDll(server.path.c_str()));
  }
  for (const Server& server : servers) {
    const std::wstring key = ServerKey(server.clsid) + L"\\InprocServer32";
    EXPECT_TRUE(WaitFor([&] { return testing::RegString(HKEY_CURRENT_USER, key, nullptr) == server.path; }))
        << testing::Describe(testing::Report{0, 0, server.path});
  }
  for (const Server& server : servers) EXPECT_TRUE(UnregisterComDll(server.path.c_str()));
  for (const Server& server : servers) {
    EXPECT_TRUE(WaitFor([&] { return !testing::RegKeyExists(HKEY_CURRENT_USER, ServerKey(server.clsid)); }));
  }
  // The keys are deleted only after the last regsvr32 has ended, so none can still be working on
  // them during the cleanup.
  EXPECT_TRUE(WaitFor(NoRegsvr32Running));
  for (const Server& server : servers) ::RegDeleteTreeW(HKEY_CURRENT_USER, ServerKey(server.clsid).c_str());
}

TEST(ComRegistrationTest, ProcessHandleLetsTheCallerWaitForRegsvr32) {
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  const std::wstring dll = product.Path(kComDll1);
  const std::wstring key = ServerKey(demo::kGlyphMotionClsid) + L"\\InprocServer32";
  ::RegDeleteTreeW(HKEY_CURRENT_USER, ServerKey(demo::kGlyphMotionClsid).c_str());
  win::ScopedHandle process;
  ASSERT_TRUE(RegisterComDll(dll.c_str(), &process));
  ASSERT_TRUE(process.IsValid());
  ASSERT_EQ(::WaitForSingleObject(process.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  // Registration is done by the time regsvr32 has ended, so the registry is read once, without
  // WaitFor.
  EXPECT_EQ(testing::RegString(HKEY_CURRENT_USER, key, nullptr), dll);
  ASSERT_TRUE(UnregisterComDll(dll.c_str(), &process));
  ASSERT_EQ(::WaitForSingleObject(process.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(testing::RegKeyExists(HKEY_CURRENT_USER, ServerKey(demo::kGlyphMotionClsid)));
  // process still holds the handle of the finished regsvr32 here. A refused call must clear it, or
  // the caller would wait on the old process and take that for success.
  EXPECT_FALSE(UnregisterComDll(L"", &process));
  EXPECT_FALSE(process.IsValid());
}

TEST(ComRegistrationTest, OnlyTheLaunchDecides) {
  ScratchFolder scratch;
  // The return value tells whether regsvr32 was started, not whether the DLL was registered. A
  // caller that needs to know the outcome has to wait on the process handle and check for itself.
  // Null and empty paths are refused without a launch.
  EXPECT_TRUE(RegisterComDll(scratch.Join(L"no such.dll").c_str()));  // regsvr32 fails on its own
  EXPECT_TRUE(UnregisterComDll(scratch.Join(L"no such.dll").c_str()));
  EXPECT_FALSE(RegisterComDll(nullptr));
  EXPECT_FALSE(RegisterComDll(L""));
  EXPECT_FALSE(UnregisterComDll(L""));
  EXPECT_TRUE(WaitFor(NoRegsvr32Running));
}

// --- build.ini and folders -------------------------------------------------------

TEST(BuildIniTest, ReadsTheThreeKeysOfTheBuildSection) {
  ScratchFolder scratch;
  const std::wstring ini = scratch.Join(L"build.ini");
  // The second section repeats Time with another value, so a reader that ignored section names
  // could return 1 instead of the [build] value.
  ASSERT_TRUE(testing::WriteBytes(ini,
                                     "[build]\r\nTime=20261216055500\r\nVersion=3.1.0.7\r\nMainVersion=3.1\r\n"
                                     "DisplayVersion=3.1.0.7\r\n[other]\r\nTime=1\r\n"));
  EXPECT_EQ(ReadBuildTime(ini), L"20261216055500");
  EXPECT_EQ(ReadMainVersion(ini), L"3.1");
  EXPECT_EQ(ReadDisplayVersion(ini), L"3.1.0.7");
  EXPECT_EQ(IniFile(ini).ReadString(L"build", L"Missing"), L"");
  EXPECT_EQ(ReadBuildTime(scratch.Join(L"missing.ini")), L"");
  EXPECT_EQ(ReadBuildTime(L""), L"");

  const std::wstring demo = testing::DemoProductFolder() + L"\\" + kBuildIniName;
  // Only the length is compared, 14 characters as in the 20261216055500 above, so the demo product
  // can carry a different time without breaking this test.
  EXPECT_EQ(ReadBuildTime(demo).size(), 14u);
  EXPECT_EQ(ReadMainVersion(demo), L"1.0");
  EXPECT_EQ(ReadDisplayVersion(demo), L"1.0.0.1");
}

TEST(BuildIniTest, LongValuesAreCutTo519Characters) {
  ScratchFolder scratch;
  const std::wstring ini = scratch.Join(L"build.ini");
  ASSERT_TRUE(testing::WriteBytes(ini, "[build]\r\nTime=" + std::string(700, '7') + "\r\n"));
  // Of the 700 characters written, the first 519 come back: a value that is too long is shortened
  // without an error, not rejected.
  EXPECT_EQ(ReadBuildTime(ini), std::wstring(519, L'7'));
}

TEST(FoldersTest, TemporarySetupModuleFolder) {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns a path that ends in a backslash, so the folder name is appended without a
  // separator.
  EXPECT_EQ(GetTempSetupModuleFolder(), std::wstring(temp) + L"setupmodule");
}

TEST(FoldersTest, ProductDataFolderIsNamedBelowApplicationDataAndNotCreated) {
  ScratchFolder scratch;
  RegistryRedirect::ShellFolders folders{scratch.Join(L"Programs"), scratch.Join(L"Desktop"),
                                         scratch.Join(L"AppData")};
  ::CreateDirectoryW(folders.app_data.c_str(), nullptr);
  RegistryRedirect redirect(folders);
  ASSERT_TRUE(redirect.ok());
  EXPECT_EQ(GetProductDataFolder(), folders.app_data + L"\\ZEM");
  // Asking for the path must not create the folder; a caller that wants to write there has to make
  // it first.
  EXPECT_FALSE(testing::Exists(folders.app_data + L"\\ZEM"));
  ASSERT_TRUE(::CreateDirectoryW((folders.app_data + L"\\ZEM").c_str(), nullptr));
  EXPECT_EQ(GetProductDataFolder(), folders.app_data + L"\\ZEM");  // an existing folder is fine
}

// Decoys named msiexec.exe and regsvr32.exe (the demo uninstaller, which
// records its command line beside itself) wait in the current folder, where
// a program started by bare name would be looked for first: the real
// programs from the system folder must run instead.
TEST(CommandLineTest, SystemProgramsAreStartedByFullPath) {
  const std::wstring system_folder = GetSystemFolder();
  ASSERT_FALSE(system_folder.empty());
  // Callers append "\\msiexec.exe" and the like themselves, so the folder must come without a
  // trailing backslash.
  EXPECT_NE(system_folder.back(), L'\\');
  DemoProductCopy product;
  ASSERT_TRUE(product.copied());
  ScratchFolder scratch;
  for (const wchar_t* decoy : {L"msiexec.exe", L"regsvr32.exe"}) {
    ASSERT_TRUE(::CopyFileW(product.Path(kUninstallerExeName).c_str(), scratch.Join(decoy).c_str(), FALSE));
  }
  // The current folder belongs to the whole process, so it is saved here and put back before any
  // result is checked.
  wchar_t previous[MAX_PATH] = {};
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(scratch.path().c_str()));

  // A package that is not there: msiexec starts, fails on its own and ends.
  win::ScopedHandle msiexec;
  // Both results are kept in variables and asserted later: a failing ASSERT at this point would
  // leave the test with the scratch folder still current, and later tests would run from there.
  const bool msiexec_started = StartVcRuntimeInstall(scratch.Join(L"missing.msi").c_str(), &msiexec);
  win::ScopedHandle regsvr32;
  const bool regsvr32_started = RegisterComDll(scratch.Join(L"missing.dll").c_str(), &regsvr32);
  ::SetCurrentDirectoryW(previous);

  EXPECT_TRUE(msiexec_started);
  if (msiexec) {
    EXPECT_EQ(::WaitForSingleObject(msiexec.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  }
  ASSERT_TRUE(regsvr32_started);
  ASSERT_TRUE(regsvr32.IsValid());
  // The open handle keeps the process object after regsvr32 has ended, so its image path can still
  // be asked for below.
  ASSERT_EQ(::WaitForSingleObject(regsvr32.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  wchar_t image[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  ASSERT_TRUE(::QueryFullProcessImageNameW(regsvr32.Get(), 0, image, &length));
  // Windows paths ignore case, so the comparison does too; the system may report the folder in a
  // different case than GetSystemFolder.
  EXPECT_EQ(::lstrcmpiW(image, (system_folder + L"\\regsvr32.exe").c_str()), 0)
      << testing::Describe(testing::Report{0, 0, image});
  EXPECT_FALSE(Exists(scratch.Join(demo::kUninstallerLog)));  // no decoy ran
}

}  // namespace
}  // namespace zem::system
