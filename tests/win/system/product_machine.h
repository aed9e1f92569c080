// A scratch "machine" for the worker tests: the demo product copied into
// "<a scratch folder in Program Files>\ZEM Demo" (an elevated removal
// runs regsvr32 only on DLLs where nobody but administrators can have put
// them, and under Wine that is Program Files), the registry redirected to scratch
// keys, and the Start-menu programs, desktop and application-data folders
// in scratch folders. Clean-up also removes what regsvr32 (a child
// process, not redirected) wrote for the demo COM servers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "demo/demo_product.h"
#include "system/environment.h"
#include "system/program_files.h"
#include "tests/win/system/test_support.h"

namespace zem::system::testing {

class ProductMachineTest : public ::testing::Test {
 protected:
  ProductMachineTest()
      : folders_{scratch_.Join(L"Programs"), scratch_.Join(L"Desktop"), scratch_.Join(L"AppData")},
        redirect_(Prepare(scratch_, folders_)),
        program_files_(L"zem worker test", ProgramFilesFolder()),
        install_(program_files_.Join(L"ZEM Demo")) {}

  void SetUp() override {
    ASSERT_TRUE(redirect_.ok());
    ASSERT_TRUE(CopyTree(DemoProductFolder(), install_));
    ForgetServers();
  }

  void TearDown() override {
    WaitFor([] { return !FindProcessByName(L"regsvr32.exe", nullptr); });
    ForgetServers();
  }

  static const RegistryRedirect::ShellFolders& Prepare(const ScratchFolder& scratch,
                                                       const RegistryRedirect::ShellFolders& folders) {
    ::CreateDirectoryW(scratch.Join(L"Program Files").c_str(), nullptr);
    for (const std::wstring* folder : {&folders.programs, &folders.desktop, &folders.app_data}) {
      ::CreateDirectoryW(folder->c_str(), nullptr);
    }
    return folders;
  }

  // Whether regsvr32 registered the demo server |clsid| for |dll| (real
  // registry).
  bool ServerRegistered(const wchar_t* clsid, const std::wstring& dll) {
    return RegString(redirect_.real_clsid_key(), std::wstring(clsid) + L"\\InprocServer32", nullptr) == dll;
  }
  bool ServerKeyExists(const wchar_t* clsid) { return RegKeyExists(redirect_.real_clsid_key(), clsid); }
  void ForgetServers() {
    ::RegDeleteTreeW(redirect_.real_clsid_key(), demo::kGlyphMotionClsid);
    ::RegDeleteTreeW(redirect_.real_clsid_key(), demo::kTalvoxClsid);
  }

  std::wstring Dll1() const { return install_ + L"\\GlyphMotion.dll"; }
  std::wstring Dll2() const { return install_ + L"\\TalvoxPAx\\TalvoxPAx.dll"; }
  std::wstring Group() const { return folders_.programs + L"\\Nubiset\\"; }
  std::wstring DesktopLink() const { return folders_.desktop + L"\\Nubiset.LNK"; }
  std::wstring QuickLaunch() const { return folders_.app_data + L"\\Microsoft\\Internet Explorer\\Quick Launch"; }
  std::wstring QuickLaunchLink() const { return QuickLaunch() + L"\\Nubiset.LNK"; }
  std::wstring Profile() const { return folders_.app_data + L"\\ZEM\\userhome"; }
  void MakeQuickLaunchFolder() const {
    for (const wchar_t* part : {L"\\Microsoft", L"\\Microsoft\\Internet Explorer",
                                L"\\Microsoft\\Internet Explorer\\Quick Launch"}) {
      ::CreateDirectoryW((folders_.app_data + part).c_str(), nullptr);
    }
  }

  static inline const std::wstring kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEM";
  static inline const std::wstring kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

  ScratchFolder scratch_;
  RegistryRedirect::ShellFolders folders_;
  RegistryRedirect redirect_;
  ScratchFolder program_files_;
  std::wstring install_;
};

}  // namespace zem::system::testing
