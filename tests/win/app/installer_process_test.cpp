// The real ZEMSetup.exe and uninst.exe as child processes, each run with a
// temporary folder of its own (TEMP and TMP point into a scratch folder, so
// an unelevated run's work folders land there; an elevated run's go to the
// system's temporary folder) and the trace in a log file there
// ("/LOG="): the early ends, their exit codes, what they leave, and names
// planted in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/exit_codes.h"
#include "app/install_app.h"
#include "app/uninstall_app.h"
#include "base/file_system.h"
#include "base/utf.h"
#include "base/win/scoped_resource.h"
#include "system/work_folder.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/wait_for.h"

namespace zem::app {
namespace {

using zem::test::Exists;
using zem::test::ScratchFolder;

std::wstring WindowsPath(const wchar_t* unix_path) {
  std::wstring path = std::wstring(L"Z:") + unix_path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

struct ProcessRun {
  DWORD exit_code = 0xFFFFFFFF;
  std::string log;
};

// Runs |program| with exactly |arguments| and TEMP/TMP = |temp| (plus
// |extra_environment|, "NAME=value" entries), in |current_folder| when
// given; waits up to a minute. Returns the exit code only.
ProcessRun RunProcess(const std::wstring& program, const std::wstring& arguments,
                      const std::wstring& temp, const std::wstring& current_folder = L"",
                      const std::vector<std::wstring>& extra_environment = {}) {
  std::wstring environment;
  for (const wchar_t* block = ::GetEnvironmentStringsW(); *block; block += wcslen(block) + 1) {
    std::wstring entry = block;
    if (_wcsnicmp(entry.c_str(), L"TEMP=", 5) == 0 || _wcsnicmp(entry.c_str(), L"TMP=", 4) == 0) {
      continue;
    }
    environment += entry;
    environment.push_back(L'\0');
  }
  std::vector<std::wstring> entries = {L"TEMP=" + temp, L"TMP=" + temp};
  entries.insert(entries.end(), extra_environment.begin(), extra_environment.end());
  for (const std::wstring& entry : entries) {
    environment += entry;
    environment.push_back(L'\0');
  }
  environment.push_back(L'\0');

  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  ProcessRun run;
  if (!::CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, &environment[0],
                        current_folder.empty() ? nullptr : current_folder.c_str(), &startup, &info)) {
    ADD_FAILURE() << "cannot start the installer: " << ::GetLastError();
    return run;
  }
  win::ScopedHandle process(info.hProcess);
  win::ScopedHandle thread(info.hThread);
  if (::WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.Get(), 99);
    ::WaitForSingleObject(process.Get(), 10000);
    ADD_FAILURE() << "the installer did not end";
  }
  ::GetExitCodeProcess(process.Get(), &run.exit_code);
  return run;
}

// Runs |program| with |arguments|, TEMP/TMP = |temp| and the trace going to
// |log_folder|\setup.log (|temp| when empty; "/LOG=", a new file each run),
// in |current_folder| when given; waits up to a minute.
ProcessRun RunInstallerProcess(const std::wstring& program, const std::wstring& arguments,
                               const std::wstring& temp, const std::wstring& current_folder = L"",
                               const std::wstring& log_folder = L"") {
  const std::wstring log = (log_folder.empty() ? temp : log_folder) + L"\\setup.log";
  static_cast<void>(RemoveFile(log));  // a log is only ever made new
  ProcessRun run = RunProcess(program, L"/LOG=\"" + log + L"\" " + arguments, temp, current_folder);
  zem::test::ReadBytes(log, &run.log);
  return run;
}

// The work folders (system/work_folder.h) in |folder|.
std::vector<std::wstring> WorkFoldersIn(const std::wstring& folder) {
  std::vector<std::wstring> found;
  EXPECT_TRUE(EnumerateFolder(folder, [&](const std::wstring& name, bool) {
    if (system::IsWorkFolderName(name)) found.push_back(name);
  }));
  return found;
}

// Everything in |folder| but "." and "..".
std::vector<std::wstring> EntriesIn(const std::wstring& folder) {
  std::vector<std::wstring> found;
  EXPECT_TRUE(EnumerateFolder(folder, [&](const std::wstring& name, bool) {
    if (name != L"." && name != L"..") found.push_back(name);
  }));
  return found;
}

// Where the programs started here make their work folders: with this
// process's token, elevated (or SYSTEM) in the system's temporary folder
// whatever TEMP says (system/work_folder.h), unelevated in |temp|.
std::wstring WorkFolderParent(const std::wstring& temp) {
  return system::ProcessIsElevatedOrSystem() ? system::DefaultWorkFolderParent() : temp;
}

// The work folder that the log's "unpacked into <work folder>\setupmodule"
// names; empty when there is none.
std::wstring UnpackedWorkFolder(const std::string& log) {
  const std::string marker = "unpacked into ";
  const size_t at = log.find(marker);
  if (at == std::string::npos) return std::wstring();
  const size_t end = log.find_first_of("\r\n", at);
  const std::wstring setup_module = zem::Utf8ToWide(log.substr(at + marker.size(), end - at - marker.size()));
  const size_t slash = setup_module.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : setup_module.substr(0, slash);
}

// The work folders in |temp| and, for an elevated run, in the system's
// temporary folder.
std::vector<std::wstring> WorkFoldersOfRuns(const std::wstring& temp) {
  std::vector<std::wstring> found = WorkFoldersIn(temp);
  if (WorkFolderParent(temp) != temp) {
    const std::vector<std::wstring> system_temp = WorkFoldersIn(WorkFolderParent(temp));
    found.insert(found.end(), system_temp.begin(), system_temp.end());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// |path| created with |bytes| and kept open without sharing, as a process
// holding a name it made first.
win::ScopedHandleOrInvalid HoldFile(const std::wstring& path, const std::string& bytes) {
  win::ScopedHandleOrInvalid file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return file;
}

class InstallerProcessTest : public testing::Test {
 protected:
  ScratchFolder temp_{L"installer temp"};
  // What the system's temporary folder held before (other programs' work
  // folders, of test programs that run beside this one).
  const std::vector<std::wstring> work_folders_before_ = WorkFoldersOfRuns(temp_.path());

  // Waits up to |ms| until no work folder is left in |temp| or, for an
  // elevated run, in the system's temporary folder, but those that were
  // there before (the uninstaller's copy and its clean-up run on after
  // the original ended).
  bool WaitUntilNoWorkFolder(const std::wstring& temp, DWORD ms) const {
    return zem::test::WaitFor(
        [&] {
          const std::vector<std::wstring> now = WorkFoldersOfRuns(temp);
          return std::all_of(now.begin(), now.end(), [&](const std::wstring& name) {
            return std::binary_search(work_folders_before_.begin(), work_folders_before_.end(), name);
          });
        },
        ms, 200);
  }
  std::wstring SetupModule() const { return temp_.Join(L"setupmodule"); }

  // uninst.exe in a folder that holds no installation (its copy removes
  // nothing there).
  std::wstring UninstallerWithoutInstallation() {
    const std::wstring product = temp_.Join(L"product");
    EXPECT_TRUE(CreateFolderTree(product));
    const std::wstring uninstaller = product + L"\\uninst.exe";
    EXPECT_TRUE(::CopyFileW(WindowsPath(ZEM_TEST_UNINSTALLER_EXE).c_str(), uninstaller.c_str(), FALSE));
    return uninstaller;
  }
};

TEST_F(InstallerProcessTest, ASecondInstanceEndsAtOnceWith1618) {
  win::ScopedHandle first(::CreateMutexW(nullptr, FALSE, kSetupMutexName));
  ASSERT_TRUE(first);
  ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "an installer runs already";
  ProcessRun run = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_EXE), L"NOSHOW", temp_.path());
  EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitAnotherInstaller));
  EXPECT_FALSE(Exists(SetupModule())) << "nothing is unpacked";
  EXPECT_EQ(WorkFoldersIn(temp_.path()), std::vector<std::wstring>{});
  EXPECT_EQ(run.log.find("main dialog"), std::string::npos) << run.log;
}

// Ends before the mutex: even with another installer running, the answer is
// the command line's, not 1618.
TEST_F(InstallerProcessTest, UsbPhoneWithoutAFolderEndsBeforeTheMutex) {
  win::ScopedHandle first(::CreateMutexW(nullptr, FALSE, kSetupMutexName));
  ASSERT_TRUE(first);
  for (const wchar_t* arguments : {L"UsbPhone", L"UsbPhone -p", L"UsbPhone -p "}) {
    ProcessRun run = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_EXE), arguments, temp_.path());
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitBadCommandLine)) << run.log;
    EXPECT_FALSE(Exists(SetupModule()));
    EXPECT_EQ(WorkFoldersIn(temp_.path()), std::vector<std::wstring>{});
  }
}

// A setup module without configure\install_conf.xml: unpacked into the
// run's work folder, the engine loaded, then the run ends with no window
// and removes its work folder.
TEST_F(InstallerProcessTest, ASetupModuleWithoutConfigurationEndsWith1603AndLeavesNothing) {
  ProcessRun run = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_NO_CONF_EXE), L"", temp_.path());
  EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitFailed)) << run.log;
  EXPECT_NE(run.log.find("unpacked into " + zem::WideToUtf8(WorkFolderParent(temp_.path())) + "\\zemsetup-"),
            std::string::npos) << run.log;
  EXPECT_NE(run.log.find("skin engine loaded"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("install_conf.xml is missing"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("main dialog"), std::string::npos) << run.log;
  EXPECT_EQ(EntriesIn(temp_.path()), std::vector<std::wstring>{L"setup.log"});
  const std::wstring work = UnpackedWorkFolder(run.log);
  EXPECT_FALSE(work.empty()) << run.log;
  EXPECT_FALSE(Exists(work)) << zem::WideToUtf8(work);
}

// An elevated run makes its work folder in the system's temporary folder,
// found from the Windows folder: where TEMP and TMP point (the user's to
// set, in the user's profile) stays empty, and a TEMP too long for a path
// changes nothing.
TEST_F(InstallerProcessTest, AnElevatedRunUnpacksIntoTheSystemsTemporaryFolderWhateverTempSays) {
  if (!system::ProcessIsElevatedOrSystem()) GTEST_SKIP() << "not elevated: TEMP is the work folder's parent";
  const std::wstring temp = temp_.Join(L"temp");
  ASSERT_TRUE(CreateFolderTree(temp));
  for (const std::wstring& named : {temp, L"C:\\" + std::wstring(MAX_PATH + 40, L'x')}) {
    ProcessRun run = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_NO_CONF_EXE), L"", named, L"", temp_.path());
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitFailed)) << run.log;
    EXPECT_NE(run.log.find("unpacked into " + zem::WideToUtf8(system::DefaultWorkFolderParent()) + "\\zemsetup-"),
              std::string::npos) << run.log;
    EXPECT_NE(run.log.find("install_conf.xml is missing"), std::string::npos) << run.log;
    EXPECT_EQ(EntriesIn(temp), std::vector<std::wstring>{});
    const std::wstring work = UnpackedWorkFolder(run.log);
    EXPECT_FALSE(work.empty()) << run.log;
    EXPECT_FALSE(Exists(work)) << zem::WideToUtf8(work);
  }
}

// A setup module without its skin engine: an attended run tells the user
// in one message box; a silent one has nobody to click it, so it ends at
// once with 1603 and says why in the log (RunProcess gives up after a
// minute, as a box nobody answers would make it).
TEST_F(InstallerProcessTest, ASilentRunWithoutTheSkinEngineEndsWith1603WithoutWaiting) {
  ProcessRun run = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_NO_SKIN_EXE), L"NOSHOW", temp_.path());
  EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitFailed)) << run.log;
  EXPECT_NE(run.log.find("skin_core.dll could not be loaded"), std::string::npos) << run.log;
}

// Another process made the old fixed names first and holds files in them
// open: the installer and the uninstaller (original, copy and clean-up)
// neither use nor touch them, and leave no folder of their own.
TEST_F(InstallerProcessTest, NamesPlantedInTheTemporaryFolderAreNeitherUsedNorDisturbed) {
  const std::wstring uninstaller = UninstallerWithoutInstallation();
  const std::wstring temp = temp_.Join(L"temp");
  ASSERT_TRUE(CreateFolderTree(temp + L"\\setupmodule\\skin"));
  ASSERT_TRUE(CreateFolderTree(temp + L"\\uninstsetupmodule"));
  const std::pair<const wchar_t*, const char*> planted[] = {
      {L"setupmodule\\skin_core.dll", "MZ not ours"},
      {L"setupmodule\\skin\\skin.xml", "<not ours/>"},
      {L"uninstsetupmodule\\skin_core.dll", "MZ not ours either"},
      {L"Au_cleanup.cmd", "@echo not ours"},
  };
  for (const auto& file : planted) ASSERT_TRUE(zem::test::WriteBytes(temp + L"\\" + file.first, file.second));
  win::ScopedHandleOrInvalid held[] = {
      HoldFile(temp + L"\\Au_.exe", "MZ held"),
      HoldFile(temp + L"\\setupmodule\\held.txt", "held"),
      HoldFile(temp + L"\\temp.bin", "held"),
  };
  for (const auto& file : held) ASSERT_TRUE(file);

  ProcessRun install = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_NO_CONF_EXE), L"", temp, L"",
                                           temp_.path());
  EXPECT_EQ(install.exit_code, static_cast<DWORD>(kExitFailed)) << install.log;
  EXPECT_NE(install.log.find("skin engine loaded"), std::string::npos) << install.log;
  // A folder without an installation is refused (1603): the copy's
  // verdict, which the original ends with.
  ProcessRun uninstall = RunInstallerProcess(uninstaller, L"NOSHOW", temp, L"", temp_.path());
  EXPECT_EQ(uninstall.exit_code, static_cast<DWORD>(kExitFailed)) << uninstall.log;
  EXPECT_TRUE(WaitUntilNoWorkFolder(temp, 90000)) << "the copy or its clean-up left a folder";
  std::string log;
  zem::test::ReadBytes(temp_.Join(L"setup.log"), &log);
  // The copy writes the log (the original, which only starts it, does not).
  EXPECT_NE(log.find("/ZEMCOPY:"), std::string::npos) << log;
  EXPECT_NE(log.find("RunUninstaller: done; exit code 1603"), std::string::npos) << log;

  for (const auto& file : planted) {
    EXPECT_EQ(zem::test::ReadBytes(temp + L"\\" + file.first), file.second) << zem::WideToUtf8(file.first);
  }
  for (auto& file : held) file.Reset();
  EXPECT_EQ(zem::test::ReadBytes(temp + L"\\Au_.exe"), "MZ held");
  EXPECT_EQ(zem::test::ReadBytes(temp + L"\\setupmodule\\held.txt"), "held");
  EXPECT_EQ(zem::test::ReadBytes(temp + L"\\temp.bin"), "held");
  std::vector<std::wstring> entries = EntriesIn(temp);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"Au_.exe", L"Au_cleanup.cmd", L"setupmodule", L"temp.bin",
                                                 L"uninstsetupmodule"}));
}

// A temporary folder (as in a profile folder of such a name) with the
// command interpreter's own characters, a percent variable, and
// characters no OEM code page holds: the installer, the uninstaller's copy
// and the copy's clean-up leave nothing in it.
TEST_F(InstallerProcessTest, ATemporaryFolderWithUnusualCharactersIsLeftEmpty) {
  const std::wstring uninstaller = UninstallerWithoutInstallation();
  const std::wstring temp = temp_.Join(L"a&b (c) ^d !e! %PATH% \xFF02\x4E2D\x6587");
  ASSERT_TRUE(CreateFolderTree(temp));
  ProcessRun install = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_NO_CONF_EXE), L"", temp, L"",
                                           temp_.path());
  EXPECT_EQ(install.exit_code, static_cast<DWORD>(kExitFailed)) << install.log;
  EXPECT_NE(install.log.find("skin engine loaded"), std::string::npos) << install.log;
  EXPECT_EQ(EntriesIn(temp), std::vector<std::wstring>{});

  ProcessRun uninstall = RunInstallerProcess(uninstaller, L"NOSHOW", temp, L"", temp_.path());
  EXPECT_EQ(uninstall.exit_code, static_cast<DWORD>(kExitFailed)) << uninstall.log;  // refused: no installation
  EXPECT_TRUE(WaitUntilNoWorkFolder(temp, 90000)) << "the copy or its clean-up left a folder";
  std::string log;
  zem::test::ReadBytes(temp_.Join(L"setup.log"), &log);
  EXPECT_NE(log.find("RunUninstaller: done; exit code 1603"), std::string::npos) << log;
  EXPECT_EQ(EntriesIn(temp), std::vector<std::wstring>{});
  EXPECT_TRUE(Exists(uninstaller)) << "a folder without an installation keeps its uninstaller";
}

// The copy that finds another uninstaller running ends with 1618 and still
// goes, with its folder: it must not stay in the temporary folder.
TEST_F(InstallerProcessTest, ACopyThatFindsAnotherUninstallerRemovesItself) {
  const std::wstring uninstaller = UninstallerWithoutInstallation();
  const std::wstring temp = temp_.Join(L"temp");
  ASSERT_TRUE(CreateFolderTree(temp));
  win::ScopedHandle other(::CreateMutexW(nullptr, FALSE, kUninstallMutexName));
  ASSERT_TRUE(other);
  ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "an uninstaller runs already";

  ProcessRun uninstall = RunInstallerProcess(uninstaller, L"NOSHOW", temp, L"", temp_.path());
  EXPECT_EQ(uninstall.exit_code, static_cast<DWORD>(kExitAnotherInstaller)) << "the copy's verdict";
  EXPECT_TRUE(WaitUntilNoWorkFolder(temp, 90000)) << "the copy stayed in the temporary folder";
  std::string log;
  zem::test::ReadBytes(temp_.Join(L"setup.log"), &log);
  EXPECT_NE(log.find("another uninstaller is running"), std::string::npos) << log;
  EXPECT_NE(log.find("DeleteSelfAfterExit: clean-up started"), std::string::npos) << log;
  EXPECT_EQ(EntriesIn(temp), std::vector<std::wstring>{});
}

// No temporary folder (TEMP and TMP too long for a path) for an unelevated
// run: the installer and the uninstaller end with 1603 before unpacking anything, and nothing
// lands in the folder they were started in. The uninstaller runs from a
// copy in a folder of its own that holds no installation, so even a run
// that went on would remove nothing.
TEST_F(InstallerProcessTest, WithoutATemporaryFolderTheRunEndsWith1603) {
  if (system::ProcessIsElevatedOrSystem()) {
    GTEST_SKIP() << "elevated: TEMP is not read for the work folder (see the test above)";
  }
  const std::wstring too_long = L"C:\\" + std::wstring(MAX_PATH + 40, L'x');
  const std::wstring current = temp_.Join(L"current");
  const std::wstring product = temp_.Join(L"product");
  ASSERT_TRUE(CreateFolderTree(current));
  ASSERT_TRUE(CreateFolderTree(product));
  const std::wstring uninstaller = product + L"\\uninst.exe";
  ASSERT_TRUE(::CopyFileW(WindowsPath(ZEM_TEST_UNINSTALLER_EXE).c_str(), uninstaller.c_str(), FALSE));
  for (const std::wstring& program : {WindowsPath(ZEM_TEST_SETUP_EXE), uninstaller}) {
    ProcessRun run = RunInstallerProcess(program, L"NOSHOW", too_long, current, temp_.path());
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitFailed)) << zem::WideToUtf8(program) << run.log;
    EXPECT_NE(run.log.find("no temporary folder"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("unpacked into"), std::string::npos) << run.log;
    std::vector<std::wstring> left;
    EXPECT_TRUE(EnumerateFolder(current, [&](const std::wstring& name, bool) {
      if (name != L"." && name != L"..") left.push_back(name);
    }));
    EXPECT_EQ(left, std::vector<std::wstring>{}) << zem::WideToUtf8(program);
    EXPECT_TRUE(RemoveFile(temp_.Join(L"setup.log")));
  }
}

// Another process made the installer's (or the uninstaller's) mutex first,
// with a DACL that lets no one open it: the run still ends at once with
// 1618, never waits, and unpacks nothing.
TEST_F(InstallerProcessTest, AMutexThatShutsUsOutStillMeansAnotherInstaller) {
  SECURITY_DESCRIPTOR no_access;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&no_access, SECURITY_DESCRIPTOR_REVISION));
  ACL empty_acl;
  ASSERT_TRUE(::InitializeAcl(&empty_acl, sizeof(empty_acl), ACL_REVISION));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&no_access, TRUE, &empty_acl, FALSE));
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &no_access, FALSE};
  win::ScopedHandle planted(::CreateMutexW(&attributes, TRUE, kSetupMutexName));
  ASSERT_TRUE(planted);
  ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "an installer runs already";
  {
    // The DACL holds: not even this process can open the mutex again.
    win::ScopedHandle again(::CreateMutexW(nullptr, FALSE, kSetupMutexName));
    if (again) GTEST_SKIP() << "this system does not enforce the DACL of a named mutex";
  }
  // The installer without an install configuration: one that got past the
  // mutex would unpack its setup module and end with 1603, installing
  // nothing.
  const ULONGLONG start = ::GetTickCount64();
  ProcessRun run = RunInstallerProcess(WindowsPath(ZEM_TEST_SETUP_NO_CONF_EXE), L"NOSHOW", temp_.path());
  EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitAnotherInstaller)) << run.log;
  EXPECT_LT(::GetTickCount64() - start, 30000u);
  EXPECT_FALSE(Exists(SetupModule())) << "nothing is unpacked";
  EXPECT_NE(run.log.find("another installer is running"), std::string::npos) << run.log;
}

// "/LOG" alone: a new file named after the program and the time in the
// temporary folder, in UTF-8, with the command line in it.
TEST_F(InstallerProcessTest, LogSwitchWithoutAFileWritesANewLogInTheTemporaryFolder) {
  win::ScopedHandle first(::CreateMutexW(nullptr, FALSE, kSetupMutexName));
  ASSERT_TRUE(first);
  ProcessRun run = RunProcess(WindowsPath(ZEM_TEST_SETUP_EXE), L"/LOG NOSHOW", temp_.path());
  EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitAnotherInstaller));
  std::vector<std::wstring> logs;
  ASSERT_TRUE(EnumerateFolder(temp_.path(), [&](const std::wstring& name, bool is_folder) {
    if (!is_folder && name.size() > 13 && name.compare(0, 9, L"ZEMSetup-") == 0 &&
        name.compare(name.size() - 4, 4, L".log") == 0) {
      logs.push_back(name);
    }
  }));
  ASSERT_EQ(logs.size(), 1u);
  std::string text;
  ASSERT_TRUE(zem::test::ReadBytes(temp_.Join(logs[0]), &text));
  EXPECT_NE(text.find("RunInstaller: command line: /LOG NOSHOW"), std::string::npos) << text;
  EXPECT_NE(text.find("another installer is running"), std::string::npos) << text;
}

// The log is always a new file: an existing file at that name (someone
// else's, or a link) is neither appended to nor overwritten, and the run
// goes on without a log, as it does when the folder does not exist. The
// environment names no log any more.
TEST_F(InstallerProcessTest, ALogThatCannotBeCreatedNewIsNotWrittenAndTheRunGoesOn) {
  win::ScopedHandle first(::CreateMutexW(nullptr, FALSE, kSetupMutexName));
  ASSERT_TRUE(first);
  const std::wstring existing = temp_.Join(L"someone else's.txt");
  ASSERT_TRUE(zem::test::WriteBytes(existing, "keep me"));
  for (const std::wstring& log : {existing, temp_.Join(L"no such folder\\setup.log")}) {
    ProcessRun run = RunProcess(WindowsPath(ZEM_TEST_SETUP_EXE), L"/LOG=\"" + log + L"\" NOSHOW",
                                temp_.path());
    // 1618: the run went on to the mutex, past the failed log.
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitAnotherInstaller)) << zem::WideToUtf8(log);
  }
  std::string text;
  ASSERT_TRUE(zem::test::ReadBytes(existing, &text));
  EXPECT_EQ(text, "keep me");
  EXPECT_FALSE(Exists(temp_.Join(L"no such folder")));

  const std::wstring named = temp_.Join(L"from the environment.log");
  ProcessRun run = RunProcess(WindowsPath(ZEM_TEST_SETUP_EXE), L"NOSHOW", temp_.path(), L"",
                              {L"ZEM_SETUP_LOG=" + named});
  EXPECT_EQ(run.exit_code, static_cast<DWORD>(kExitAnotherInstaller));
  EXPECT_FALSE(Exists(named)) << "the environment chose the log file";
}

}  // namespace
}  // namespace zem::app
