// The product's registry records, written and removed in a redirected
// registry (scratch keys; the machine's own records are never touched).
#include "system/reg_process.h"

#include <gtest/gtest.h>

#include "config/win/ui_strings.h"
#include "system/shortcut.h"
#include "system/uninstall_entry.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::RegistryRedirect;
using testing::RegKeyExists;
using testing::RegSet;
using testing::RegString;
using testing::RegValueExists;
using testing::ScratchFolder;

// Writes the product's registry records through RegProcess, reads them back value by value, and
// then checks the static readers and the removal, which work from what the registry holds and not
// from an instance. An instance carries the install folder, the build.ini path, the product size
// and the link scope, so the last two must be set before the uninstall entry is written. Failures
// are provoked with volatile keys, below which Windows refuses to create ordinary ones. The
// expected values double as the list of what a removal has to find again.
const std::wstring kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEM";
const std::wstring kMuiCache = L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache";
const std::wstring kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kFolder = L"C:\\Program Files\\ZEM Demo";

class RegProcessTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test writes records unless
  // the redirection is in place.
  void SetUp() override { ASSERT_TRUE(redirect_.ok()); }
  RegistryRedirect redirect_;
  ScratchFolder scratch_;
};

TEST_F(RegProcessTest, UninstallEntryHoldsRecordsOneToNine) {
  const std::wstring ini = scratch_.Join(L"build.ini");
  // The names differ between the two sides: "Time" in the file becomes "BuildTime" in the
  // registry, while MainVersion and DisplayVersion keep theirs.
  ASSERT_TRUE(testing::WriteBytes(ini, "[build]\r\nTime=20261216061500\r\nMainVersion=1.0\r\n"
                                          "DisplayVersion=1.0.0.1\r\n"));
  RegProcess records(kFolder.c_str(), ini.c_str());
  EXPECT_TRUE(records.WriteUninstallRegistry());
  struct Value {
    const wchar_t* name;
    std::wstring data;
  } expected[] = {
      {L"BuildTime", L"20261216061500"},
      {L"DisplayIcon", kFolder + L"\\source\\icons\\Corvane.ico"},
      {L"DisplayName", L"Nubiset"},
      {L"MainVersion", L"1.0"},
      {L"DisplayVersion", L"1.0.0.1"},
      {L"Installer Language", L"2052"},
      {L"Publisher", L"Halvern"},
      {L"UninstallString", L"\"" + kFolder + L"\\uninst.exe\""},  // quoted: the folder has spaces
      {L"QuietUninstallString", L"\"" + kFolder + L"\\uninst.exe\" NOSHOW"},
      {L"URLInfoAbout", ProductUrl()},
  };
  for (const Value& value : expected) {
    bool found = false;
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, value.name, &found), value.data) << value.name[0];
    EXPECT_TRUE(found);
  }
  EXPECT_NE(std::wstring(ProductUrl()), L"");
  EXPECT_EQ(RegProcess::GetUninstallerPathFromReg(), kFolder + L"\\uninst.exe");
  EXPECT_EQ(GetInstalledFolderFromReg(), kFolder);
}

// The type filter makes the call fail for a value that is not a REG_DWORD, so |found| vouches for
// the type as well as the presence. A returned 0 means something only together with |found|.
DWORD RegDword(HKEY root, const std::wstring& key, const wchar_t* name, bool* found) {
  DWORD value = 0;
  DWORD bytes = sizeof(value);
  *found = ::RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) == ERROR_SUCCESS;
  return value;
}

// What Programs and Features and inventory tools read, beside records 1-9:
// the numbers as REG_DWORD, the size from the catalog's bytes, the version
// from build.ini's DisplayVersion, the scope of the links.
TEST_F(RegProcessTest, UninstallEntryHoldsWhatInventoryToolsRead) {
  const std::wstring ini = scratch_.Join(L"build.ini");
  ASSERT_TRUE(testing::WriteBytes(ini, "[build]\r\nMainVersion=3.0\r\nDisplayVersion=3.12.0.7\r\n"));
  // The clock is read before and after the write, so that a run crossing midnight may match either
  // day.
  SYSTEMTIME before = {};
  ::GetLocalTime(&before);
  RegProcess records(kFolder.c_str(), ini.c_str());
  // One byte above 147 MB shows the rounding: 147 * 1024 is 150528 KB, and the extra byte makes it
  // 150529.
  records.SetProductBytes(147ull * 1024 * 1024 + 1);
  records.SetLinkScope(LinkScope::kAllUsers);
  EXPECT_TRUE(records.WriteUninstallRegistry());
  SYSTEMTIME after = {};
  ::GetLocalTime(&after);

  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), kFolder);
  const std::wstring date = RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDate");
  EXPECT_TRUE(date == InstallDateText(before) || date == InstallDateText(after)) << date.size();
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"LinkScope"), L"AllUsers");
  struct {
    const wchar_t* name;
    DWORD value;
  } const numbers[] = {
      {L"EstimatedSize", 147u * 1024 + 1},  // KB, rounded up
      {L"NoModify", 1},
      {L"NoRepair", 1},
      {L"VersionMajor", 3},
      {L"VersionMinor", 12},
  };
  for (const auto& number : numbers) {
    bool found = false;
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, kUninstallKey, number.name, &found), number.value) << number.name[0];
    // Index 7 needs names of at least eight characters; NoModify and NoRepair have exactly eight,
    // so a shorter name added to the table would be read past its terminator.
    EXPECT_TRUE(found) << "not a DWORD value: " << number.name[7];
  }
  EXPECT_EQ(RegProcess::GetRecordedLinkScope(), LinkScope::kAllUsers);
  // The product's own records keep their values.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"3.12.0.7");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"MainVersion"), L"3.0");

  // The removal takes them with the key.
  EXPECT_TRUE(RegProcess::DeleteRegistry());
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  // With the entry gone the scope falls back to the current user, so code that needs the recorded
  // scope has to read it before the removal.
  EXPECT_EQ(RegProcess::GetRecordedLinkScope(), LinkScope::kCurrentUser);
}

// An entry written before the scope was recorded, or by a current user's
// install: the links are the current user's.
TEST_F(RegProcessTest, RecordedLinkScopeIsTheCurrentUserUnlessAllUsers) {
  EXPECT_EQ(RegProcess::GetRecordedLinkScope(), LinkScope::kCurrentUser);  // no entry
  RegSet(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"C:\\x\\uninst.exe");
  EXPECT_EQ(RegProcess::GetRecordedLinkScope(), LinkScope::kCurrentUser);  // no value
  // The match ignores case but takes the whole text: "allusers" counts, while a trailing space or
  // the shortened "All" falls back to the current user.
  const std::pair<const wchar_t*, LinkScope> cases[] = {
      {L"AllUsers", LinkScope::kAllUsers},  {L"allusers", LinkScope::kAllUsers},
      {L"CurrentUser", LinkScope::kCurrentUser}, {L"", LinkScope::kCurrentUser},
      {L"AllUsers ", LinkScope::kCurrentUser}, {L"All", LinkScope::kCurrentUser},
  };
  for (const auto& c : cases) {
    RegSet(HKEY_LOCAL_MACHINE, kUninstallKey, L"LinkScope", c.first);
    // The message gives the index of the failing case, found from its address in the array.
    EXPECT_EQ(RegProcess::GetRecordedLinkScope(), c.second) << (&c - cases);
  }
}

TEST_F(RegProcessTest, WithoutBuildIniTheBuildValuesAreEmpty) {
  RegProcess records(kFolder.c_str(), scratch_.Join(L"missing\\build.ini").c_str());
  EXPECT_TRUE(records.WriteUninstallRegistry());
  // Missing build values are written as empty strings rather than left out, which |found| tells
  // apart from an absent value.
  for (const wchar_t* name : {L"BuildTime", L"MainVersion", L"DisplayVersion"}) {
    bool found = false;
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, name, &found), L"");
    EXPECT_TRUE(found);
  }
  // The numbers are written as 0 in the same way: there is no version text to take them from, and
  // SetProductBytes was not called.
  for (const wchar_t* name : {L"VersionMajor", L"VersionMinor", L"EstimatedSize"}) {
    bool found = false;
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, kUninstallKey, name, &found), 0u);
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"LinkScope"), L"CurrentUser");
  // Null paths are accepted and held as empty strings.
  RegProcess empty(nullptr, nullptr);
  EXPECT_EQ(empty.install_folder(), L"");
  EXPECT_EQ(empty.build_ini_path(), L"");
}

TEST_F(RegProcessTest, ProtocolRecordsTenToFifteen) {
  // The protocol records need only the folder, so no build.ini is given.
  RegProcess records(kFolder.c_str(), nullptr);
  EXPECT_TRUE(records.WriteCorvaneRegistry());
  const std::wstring handler = kFolder + L"\\Rovik.exe";
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, L"ZEM", nullptr), L"CorvaneProtocol");
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, L"ZEM", L"URL Protocol"), handler);
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, L"ZEM", L"AutoUploadLog"), L"1");
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, L"ZEM\\DefaultIcon", nullptr), handler + L",1");
  // The program and "%1" are quoted separately, so that spaces in the folder or in the opened
  // address do not split them into several arguments.
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, L"ZEM\\shell\\open\\command", nullptr),
            L"\"" + handler + L"\" \"%1\"");
  // The name of this value is the full path of ZEM.exe, not of the protocol handler Rovik.exe, so
  // it depends on the install folder.
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kMuiCache, (kFolder + L"\\ZEM.exe").c_str()), L"Nubiset");
}

TEST_F(RegProcessTest, ProtocolKeyFailureEndsWithFalseButKeepsWhatWasWritten) {
  // A volatile "ZEM" key cannot hold the non-volatile "DefaultIcon" key.
  win::ScopedRegKey volatile_key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ZEM", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              volatile_key.Receive(), nullptr),
            ERROR_SUCCESS);
  // Closing the handle does not remove the key; it stays volatile, and the write below opens it as
  // an existing key.
  volatile_key.Reset();
  RegProcess records(kFolder.c_str(), nullptr);
  // The results show the order of the writes: the values of "ZEM" itself come first and stay,
  // "DefaultIcon" fails, and the cache value that would follow is not written. Nothing is rolled
  // back.
  EXPECT_FALSE(records.WriteCorvaneRegistry());
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, L"ZEM", L"AutoUploadLog"), L"1");
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, L"ZEM", nullptr), L"CorvaneProtocol");
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM\\DefaultIcon"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kMuiCache, (kFolder + L"\\ZEM.exe").c_str()));
}

TEST_F(RegProcessTest, UninstallKeyFailureWritesNothing) {
  win::ScopedRegKey parent;
  // This key is created as an ordinary one first, so that only "Uninstall" below it is volatile
  // and the failure falls on the product's own entry.
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, parent.Receive(), nullptr),
            ERROR_SUCCESS);
  win::ScopedRegKey volatile_key;
  ASSERT_EQ(::RegCreateKeyExW(parent.Get(), L"Uninstall", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              volatile_key.Receive(), nullptr),
            ERROR_SUCCESS);
  RegProcess records(kFolder.c_str(), nullptr);
  EXPECT_FALSE(records.WriteUninstallRegistry());
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  // Without an entry the folder reads as empty, the same answer as on a machine where the product
  // was never installed.
  EXPECT_EQ(GetInstalledFolderFromReg(), L"");
}

TEST_F(RegProcessTest, UninstallerPathAcceptsQuotedAndUnquotedValues) {
  // A quoted value ends at its closing quote, so "/S" is dropped. An unquoted one is taken whole,
  // because its spaces may belong to the path. A bare file name gives a path but no folder.
  struct Case {
    std::wstring stored;
    std::wstring path;
    std::wstring folder;
  } cases[] = {
      {L"\"C:\\Program Files\\ZEM\\uninst.exe\"", L"C:\\Program Files\\ZEM\\uninst.exe", L"C:\\Program Files\\ZEM"},
      {L"C:\\Program Files\\ZEM\\uninst.exe", L"C:\\Program Files\\ZEM\\uninst.exe", L"C:\\Program Files\\ZEM"},
      {L"\"D:\\ZEM\\uninst.exe\" /S", L"D:\\ZEM\\uninst.exe", L"D:\\ZEM"},
      {L"uninst.exe", L"uninst.exe", L""},
      {L"", L"", L""},
  };
  // Before the loop there is no entry at all, which has to read the same as the stored empty
  // string in the last case.
  EXPECT_EQ(RegProcess::GetUninstallerPathFromReg(), L"");
  EXPECT_EQ(GetInstalledFolderFromReg(), L"");
  for (const Case& c : cases) {
    RegSet(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", c.stored);
    EXPECT_EQ(RegProcess::GetUninstallerPathFromReg(), c.path) << testing::Describe(testing::Report{0, 0, c.stored});
    EXPECT_EQ(GetInstalledFolderFromReg(), c.folder) << testing::Describe(testing::Report{0, 0, c.stored});
  }
  // An expandable string is read as it stands.
  win::ScopedRegKey key;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey.c_str(), 0, KEY_ALL_ACCESS, key.Receive()),
            ERROR_SUCCESS);
  // The data is stored with its terminator, hence size plus one characters, and has to come back
  // with %ProgramFiles% unexpanded.
  std::wstring expandable = L"%ProgramFiles%\\ZEM\\uninst.exe";
  ::RegSetValueExW(key.Get(), L"UninstallString", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expandable.c_str()),
                   static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(RegProcess::GetUninstallerPathFromReg(), expandable);
}

TEST_F(RegProcessTest, DeleteRegistryRemovesRecordsOneToFifteenOnly) {
  RegProcess records(kFolder.c_str(), nullptr);
  ASSERT_TRUE(records.WriteUninstallRegistry());
  ASSERT_TRUE(records.WriteCorvaneRegistry());
  ASSERT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString"));
  RegSet(HKEY_LOCAL_MACHINE, kUninstallKey, L"OlderValue", L"x");  // goes with the key
  // Another program's value in the same shared key, there to show that the removal picks out a
  // single value and does not delete the key.
  RegSet(HKEY_CURRENT_USER, kMuiCache, L"C:\\Other\\Tool.exe", L"Other tool");
  // Writes the Run value, which is not among the fifteen records and so has to outlive
  // DeleteRegistry; removing it is left to other code.
  ASSERT_TRUE(CShortCut::CreateStartupShortcut(kFolder));

  EXPECT_TRUE(RegProcess::DeleteRegistry());
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString"));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kMuiCache, (kFolder + L"\\ZEM.exe").c_str()));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kMuiCache, L"C:\\Other\\Tool.exe"), L"Other tool");
  // Only the product's own subkey goes; the shared "Uninstall" key above it stays for other
  // programs.
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kRunKey, L"ZEM"), L"\"" + kFolder + L"\\ZEM.exe\"");

  EXPECT_TRUE(RegProcess::DeleteRegistry());  // nothing left: counts as removed
}

TEST_F(RegProcessTest, DeleteRegistryFindsTheCacheValueOfAnUnquotedEntry) {
  RegProcess records(kFolder.c_str(), nullptr);
  ASSERT_TRUE(records.WriteCorvaneRegistry());
  // DeleteRegistry takes no folder, so the name of the cache value has to come from the recorded
  // entry. Here that entry has no quotes although the folder contains a space; cutting it at the
  // space would miss the value.
  RegSet(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", kFolder + L"\\uninst.exe");  // older form
  EXPECT_TRUE(RegProcess::DeleteRegistry());
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kMuiCache, (kFolder + L"\\ZEM.exe").c_str()));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM"));
}

TEST_F(RegProcessTest, RewritingKeepsUnlistedValues) {
  RegProcess records(kFolder.c_str(), nullptr);
  ASSERT_TRUE(records.WriteUninstallRegistry());
  RegSet(HKEY_LOCAL_MACHINE, kUninstallKey, L"OlderValue", L"x");
  RegSet(HKEY_LOCAL_MACHINE, kUninstallKey, L"Publisher", L"someone else");
  // The second write sets the listed values again, so Publisher returns to "Halvern", but it does
  // not clear the key first, and OlderValue survives.
  ASSERT_TRUE(records.WriteUninstallRegistry());
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"OlderValue"), L"x");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Publisher"), L"Halvern");
}

TEST(UnquoteCommandPathTest, Forms) {
  // The text between the first pair of quotes is the result and the arguments after it are
  // dropped. Without a closing quote the rest of the text is taken, and without an opening one the
  // text comes back unchanged.
  EXPECT_EQ(UnquoteCommandPath(L"\"C:\\a b\\x.exe\" \"%1\""), L"C:\\a b\\x.exe");
  EXPECT_EQ(UnquoteCommandPath(L"C:\\a b\\x.exe"), L"C:\\a b\\x.exe");
  EXPECT_EQ(UnquoteCommandPath(L"\"C:\\unterminated"), L"C:\\unterminated");
  EXPECT_EQ(UnquoteCommandPath(L""), L"");
}

}  // namespace
}  // namespace zem::system
