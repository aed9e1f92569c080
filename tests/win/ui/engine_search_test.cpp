// Where the skin engine's own imports come from: a library named like one
// of them (msimg32.dll, not a known DLL) planted beside the engine is never
// loaded; the system folder's is. Wine is told to prefer a library in the
// DLL's own folder (WINEDLLOVERRIDES=msimg32=n,b), as Windows does for a
// library that is not a known DLL. Its own process: a library loaded once
// stays for the process. The control: a program that loads the same engine
// copy without restricting the search (the library's folder first) gets
// the plant, so the plant would work.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/setup_module_files.h"
#include "ui/win/skin_engine_loader.h"

namespace zem::ui {
namespace {

using zem::test::ScratchFolder;

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(::towlower(c));
  return text;
}

TEST(EngineSearchTest, ALibraryPlantedBesideTheEngineIsNotLoaded) {
  ScratchFolder folder(L"zem engine search");
  const std::wstring engine = zem::test::SetupModuleFolder() + L"\\skin_core.dll";
  ASSERT_TRUE(::CopyFileW(engine.c_str(), folder.Join(L"skin_core.dll").c_str(), FALSE));
  ASSERT_TRUE(::CopyFileW(zem::test::PathBesideExecutable(L"planted\\msimg32.dll").c_str(),
                          folder.Join(L"msimg32.dll").c_str(), FALSE));
  ASSERT_EQ(::GetModuleHandleW(L"msimg32.dll"), nullptr) << "msimg32.dll was loaded before the engine";

  // The control, in a process of its own.
  std::wstring command = L"\"" + zem::test::PathBesideExecutable(L"ui_test_plain_engine_loader.exe") + L"\" \"" +
                         folder.Join(L"skin_core.dll") + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  ::CloseHandle(info.hThread);
  ASSERT_EQ(::WaitForSingleObject(info.hProcess, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD control = 2;
  ::GetExitCodeProcess(info.hProcess, &control);
  ::CloseHandle(info.hProcess);
  ASSERT_EQ(control, 0u) << "control: a plain load did not take the plant (1: the system's, 2: no load)";

  ASSERT_EQ(LoadSkinEngine(folder.path()), SkinEngineLoad::kLoaded);
  HMODULE import = ::GetModuleHandleW(L"msimg32.dll");
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(::GetProcAddress(import, "zem_planted_library"), nullptr)
      << "the planted library was loaded from " << Lower(ModulePath(import)).c_str();
  wchar_t system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(Lower(ModulePath(import)), Lower(std::wstring(system, length) + L"\\msimg32.dll"));
  UnloadSkinEngine();
}

}  // namespace
}  // namespace zem::ui
