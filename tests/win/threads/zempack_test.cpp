// zempack.exe under Wine: the worker-thread runs of pack and extract, their
// --verbose report lines, --retry and --pause-ms, exit codes and usage.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "base/win/scoped_resource.h"
#include "tests/win/threads/test_support.h"

namespace {

using zem::test::ScratchFolder;

std::wstring ZempackPath() {
  // The build passes the Unix path of the tool; Wine maps "/" to Z:.
  std::wstring path = L"Z:" + zem::Utf8ToWide(ZEMPACK_EXE_UNIX);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

struct RunResult {
  DWORD exit_code = 0xFFFFFFFF;
  std::vector<std::string> out;  // stdout lines, CR LF or LF
  std::string err;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The environment of this process with |overrides| ("NAME=value") in place
// of the variables they name, as a CreateProcessW block.
std::wstring EnvironmentWith(const std::vector<std::wstring>& overrides) {
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    bool replaced = false;
    for (const std::wstring& o : overrides) {
      const size_t name_end = o.find(L'=') + 1;
      replaced = replaced || _wcsnicmp(text.c_str(), o.c_str(), name_end) == 0;
    }
    if (!replaced) block += text + L'\0';
  }
  ::FreeEnvironmentStringsW(strings);
  for (const std::wstring& o : overrides) block += o + L'\0';
  return block + L'\0';
}

// Runs zempack with |args|, standard output and error going to files in
// |work|; with |environment| ("NAME=value" overrides) and in
// |current_folder| when given.
RunResult RunZempack(const ScratchFolder& work, const std::wstring& args,
                     const std::vector<std::wstring>& environment = {},
                     const std::wstring& current_folder = L"") {
  RunResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // Fresh names per run: a finished child's inherited handles can outlive
  // it for a moment under Wine.
  static int run_number = 0;
  const std::wstring suffix = std::to_wstring(++run_number) + L".txt";
  const std::wstring out_path = work.Join(L"stdout" + suffix);
  const std::wstring err_path = work.Join(L"stderr" + suffix);
  {
    zem::win::ScopedHandleOrInvalid out(::CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                 &inherit, CREATE_ALWAYS, 0, nullptr));
    zem::win::ScopedHandleOrInvalid err(::CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                 &inherit, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(out.IsValid() && err.IsValid()) << ::GetLastError() << " " << zem::WideToUtf8(out_path);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    std::wstring command = L"\"" + ZempackPath() + L"\" " + args;
    PROCESS_INFORMATION process = {};
    std::wstring block = EnvironmentWith(environment);
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                          &block[0], current_folder.empty() ? nullptr : current_folder.c_str(),
                          &startup, &process)) {
      ADD_FAILURE() << "cannot start " << zem::WideToUtf8(command);
      return result;
    }
    zem::win::ScopedHandle process_handle(process.hProcess);
    zem::win::ScopedHandle thread_handle(process.hThread);
    EXPECT_EQ(::WaitForSingleObject(process_handle.Get(), 120000), WAIT_OBJECT_0);
    ::GetExitCodeProcess(process_handle.Get(), &result.exit_code);
  }
  std::string out_text;
  zem::test::ReadBytes(out_path, &out_text);
  zem::test::ReadBytes(err_path, &result.err);
  result.out = SplitLines(out_text);
  return result;
}

std::wstring Quote(const std::wstring& path) { return L"\"" + path + L"\""; }

// Every name in |folder| but "." and "..".
std::vector<std::wstring> Listing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found = {};
  zem::win::ScopedFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find.IsValid()) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find.Get(), &found));
  return names;
}

class ZempackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CreateDirectoryW(work_.Join(L"src").c_str(), nullptr);
    ::CreateDirectoryW(work_.Join(L"src\\sub").c_str(), nullptr);
    ASSERT_TRUE(zem::test::WriteBytes(work_.Join(L"src\\sub\\inner.txt"), "inner file"));
    ASSERT_TRUE(zem::test::WriteBytes(work_.Join(L"src\\empty.txt"), ""));
    ASSERT_TRUE(zem::test::WriteBytes(work_.Join(L"src\\held.txt"), std::string(4000, 'h')));
  }

  // Packs src; returns the pack run.
  RunResult PackSource() {
    return RunZempack(work_, L"pack --verbose " + Quote(work_.Join(L"src")) + L" " +
                          Quote(work_.Join(L"p.xml")) + L" " + Quote(work_.Join(L"p.dat")));
  }

  ScratchFolder work_{L"zem_threads"};
};

// Last write time of |path| in milliseconds; 0 when it cannot be read.
ULONGLONG WriteTimeMs(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  ULARGE_INTEGER time;
  time.LowPart = data.ftLastWriteTime.dwLowDateTime;
  time.HighPart = data.ftLastWriteTime.dwHighDateTime;
  return time.QuadPart / 10000;
}

TEST_F(ZempackTest, PackAndExtractPrintEveryReportInOrder) {
  RunResult pack = PackSource();
  ASSERT_EQ(pack.exit_code, 0u) << pack.err;
  // Files come in walk order: the sub-folder's contents before the root's.
  ASSERT_EQ(pack.out.size(), 7u);
  EXPECT_EQ(pack.out[0], "100 1");
  EXPECT_EQ(pack.out[1], "101 10 inner.txt");
  std::vector<std::string> root_files = {pack.out[2], pack.out[3]};
  std::sort(root_files.begin(), root_files.end());
  EXPECT_EQ(root_files, (std::vector<std::string>{"101 0 empty.txt", "101 4000 held.txt"}));
  EXPECT_EQ(pack.out[4], "106 1");
  EXPECT_EQ(pack.out[5], "102 1");
  EXPECT_EQ(pack.out[6].rfind("packed 2 files, ", 0), 0u) << pack.out[6];

  // Paused after the first file (inner.txt, in the sub-folder) for 700 ms:
  // the next file (held.txt) is written that much later.
  RunResult extract =
      RunZempack(work_, L"extract --verbose --pause-ms 700 " + Quote(work_.Join(L"p.xml")) + L" " +
                     Quote(work_.Join(L"p.dat")) + L" " + Quote(work_.Join(L"out\\deeper")));
  ASSERT_EQ(extract.exit_code, 0u) << extract.err;
  std::vector<std::string> lines = extract.out;
  ASSERT_EQ(lines.size(), 5u);
  // 103 is posted, the 104s sent: a sent report may overtake it.
  std::vector<std::string> first_three(lines.begin(), lines.begin() + 3);
  std::sort(first_three.begin(), first_three.end());
  EXPECT_EQ(first_three, (std::vector<std::string>{"103 1", "104 1 held.txt", "104 1 inner.txt"}));
  EXPECT_EQ(lines[3], "105 1");
  EXPECT_EQ(lines[4].rfind("extracted 2 files, ", 0), 0u) << lines[4];
  std::string got;
  ASSERT_TRUE(zem::test::ReadBytes(work_.Join(L"out\\deeper\\sub\\inner.txt"), &got));
  EXPECT_EQ(got, "inner file");
  EXPECT_FALSE(zem::test::Exists(work_.Join(L"out\\deeper\\empty.txt")));
  const ULONGLONG first = WriteTimeMs(work_.Join(L"out\\deeper\\sub\\inner.txt"));
  const ULONGLONG next = WriteTimeMs(work_.Join(L"out\\deeper\\held.txt"));
  ASSERT_TRUE(first != 0 && next != 0);
  EXPECT_GE(next, first + 600) << "the pause did not hold the next file";  // timer slack
}

TEST_F(ZempackTest, RetryAnswersFailedWritesThenSkips) {
  ASSERT_EQ(PackSource().exit_code, 0u);
  ASSERT_TRUE(::CreateDirectoryW(work_.Join(L"out").c_str(), nullptr));
  zem::win::ScopedHandleOrInvalid holder(::CreateFileW(work_.Join(L"out\\held.txt").c_str(),
                                                  GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                                  nullptr));
  ASSERT_TRUE(holder.IsValid());
  RunResult extract = RunZempack(work_, L"extract --verbose --retry 1 " + Quote(work_.Join(L"p.xml")) +
                                     L" " + Quote(work_.Join(L"p.dat")) + L" " +
                                     Quote(work_.Join(L"out")));
  EXPECT_EQ(extract.exit_code, 3u);
  int held_reports = 0;
  for (const std::string& line : extract.out) held_reports += line == "104 0 held.txt";
  EXPECT_EQ(held_reports, 2);  // the failure, and the one retry
  EXPECT_NE(extract.err.find("warning: cannot write"), std::string::npos) << extract.err;
  EXPECT_NE(extract.err.find("1 files could not be written"), std::string::npos) << extract.err;
  std::string got;
  ASSERT_TRUE(zem::test::ReadBytes(work_.Join(L"out\\sub\\inner.txt"), &got));
  EXPECT_EQ(got, "inner file");
}

TEST_F(ZempackTest, RefusedEntriesAndUsage) {
  ASSERT_TRUE(zem::test::WriteBytes(work_.Join(L"src\\after.txt"), "after"));
  ASSERT_EQ(PackSource().exit_code, 0u);
  std::string catalog;
  ASSERT_TRUE(zem::test::ReadBytes(work_.Join(L"p.xml"), &catalog));
  // One entry that walks up, one that names a device.
  for (const auto& rename : {std::make_pair("n=\"held.txt\"", "n=\"..\\held.txt\""),
                             std::make_pair("n=\"inner.txt\"", "n=\"Aux.txt\"")}) {
    size_t at = catalog.find(rename.first);
    ASSERT_NE(at, std::string::npos) << rename.first;
    catalog.replace(at, std::string(rename.first).size(), rename.second);
  }
  ASSERT_TRUE(zem::test::WriteBytes(work_.Join(L"evil.xml"), catalog));
  RunResult extract = RunZempack(work_, L"extract " + Quote(work_.Join(L"evil.xml")) + L" " +
                                     Quote(work_.Join(L"p.dat")) + L" " +
                                     Quote(work_.Join(L"out")));
  EXPECT_EQ(extract.exit_code, 3u);
  EXPECT_NE(extract.err.find("\\..\\held.txt"), std::string::npos) << extract.err;
  EXPECT_NE(extract.err.find("\\sub\\Aux.txt"), std::string::npos) << extract.err;
  EXPECT_NE(extract.err.find("2 entries refused"), std::string::npos) << extract.err;
  EXPECT_FALSE(zem::test::Exists(work_.Join(L"held.txt")));
  // Nothing was written in the refused entry's folder (a lookup by the
  // device name itself would reach the device).
  EXPECT_TRUE(zem::test::Exists(work_.Join(L"out\\sub")));
  EXPECT_EQ(Listing(work_.Join(L"out\\sub")), std::vector<std::wstring>{});
  std::string after;
  ASSERT_TRUE(zem::test::ReadBytes(work_.Join(L"out\\after.txt"), &after));
  EXPECT_EQ(after, "after");

  struct Case {
    const wchar_t* args;
    DWORD exit_code;
    const char* in_stdout;
  } cases[] = {
      {L"", 2, nullptr},
      {L"--help", 0, "usage: zempack COMMAND"},
      {L"extract --help", 0, "--pause-ms MS"},
      {L"pack --help", 0, "--retry N"},
      {L"list --help", 0, "usage: zempack list"},
      {L"conf --help", 0, "usage: zempack conf"},
      {L"list --verbose x.xml", 2, nullptr},
      {L"extract --retry many a b c", 2, nullptr},
      {L"extract --exact-filter-choice a b c", 2, nullptr},  // a choice of packing only
      {L"pack --help", 0, "--exact-filter-choice"},
      {L"pack a b", 2, nullptr},
      {L"frobnicate", 2, nullptr},
      {L"list Z:\\no\\such\\catalog.xml", 1, nullptr},
  };
  for (const Case& c : cases) {
    RunResult run = RunZempack(work_, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << zem::WideToUtf8(c.args);
    if (c.in_stdout) {
      std::string all;
      for (const auto& line : run.out) all += line + "\n";
      EXPECT_NE(all.find(c.in_stdout), std::string::npos) << zem::WideToUtf8(c.args) << all;
    }
  }
}

// An installer paused at its cancel prompt holds the shared pause event
// reset; zempack, packing and extracting (with a pause of its own) beside
// it, leaves it so.
TEST_F(ZempackTest, RunsLeaveAPausedInstallerPaused) {
  zem::win::ScopedHandle paused(
      ::CreateEventW(nullptr, TRUE, FALSE, L"_CCompressDir_PAUSE_SUPPORT_"));
  ASSERT_TRUE(paused);
  ::ResetEvent(paused.Get());
  RunResult pack = PackSource();
  ASSERT_EQ(pack.exit_code, 0u) << pack.err;
  auto still_reset = [&] { return ::WaitForSingleObject(paused.Get(), 0) == WAIT_TIMEOUT; };
  EXPECT_TRUE(still_reset()) << "pack set it";
  RunResult extract =
      RunZempack(work_, L"extract --pause-ms 100 " + Quote(work_.Join(L"p.xml")) + L" " +
                     Quote(work_.Join(L"p.dat")) + L" " + Quote(work_.Join(L"out")));
  ASSERT_EQ(extract.exit_code, 0u) << extract.err;
  EXPECT_TRUE(still_reset()) << "extract set it";
}

// No temporary folder (TMP and TEMP too long for a path): both commands
// fail, and nothing is decoded or written in the current folder or the
// destination.
TEST_F(ZempackTest, WithoutATemporaryFolderNothingIsWritten) {
  ASSERT_EQ(PackSource().exit_code, 0u);
  const std::wstring too_long = L"C:\\" + std::wstring(MAX_PATH + 40, L'x');
  const std::vector<std::wstring> environment = {L"TMP=" + too_long, L"TEMP=" + too_long};
  const std::wstring current = work_.Join(L"current");
  ASSERT_TRUE(::CreateDirectoryW(current.c_str(), nullptr));
  RunResult extract = RunZempack(work_,
                                 L"extract " + Quote(work_.Join(L"p.xml")) + L" " +
                                     Quote(work_.Join(L"p.dat")) + L" " + Quote(work_.Join(L"out")),
                                 environment, current);
  EXPECT_EQ(extract.exit_code, 1u) << extract.err;
  EXPECT_NE(extract.err.find("temporary"), std::string::npos) << extract.err;
  EXPECT_FALSE(zem::test::Exists(work_.Join(L"out")));
  RunResult pack = RunZempack(work_,
                              L"pack " + Quote(work_.Join(L"src")) + L" " +
                                  Quote(work_.Join(L"q.xml")) + L" " + Quote(work_.Join(L"q.dat")),
                              environment, current);
  EXPECT_EQ(pack.exit_code, 1u) << pack.err;
  EXPECT_FALSE(zem::test::Exists(work_.Join(L"q.xml")));
  EXPECT_FALSE(zem::test::Exists(work_.Join(L"q.dat")));
  EXPECT_EQ(Listing(current), std::vector<std::wstring>{});
}

}  // namespace
