// The folders that depend on bitness, over what each kind of system
// reports: 64-bit Windows to a 64-bit and to a 32-bit program, 32-bit
// Windows, Wine's 64-bit prefix to both (Wine 8 has no "ProgramW6432Dir"),
// and systems whose Program Files was moved or renamed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/protected_folders.h"
#include "base/system_folder_rules.h"

namespace zem {
namespace {

const wchar_t kPf[] = L"C:\\Program Files";
const wchar_t kPf86[] = L"C:\\Program Files (x86)";

// One system: what it reports, then the answer expected from each of the three functions. Both
// tests run over the same rows, so a new row must satisfy the protection test as well.
struct Reported {
  const char* system;
  SystemFolderReport report;
  const wchar_t* program_files;            // ChooseProgramFilesFolder
  // Compared as a whole, so order and duplicates matter: the chosen folder comes first, and a
  // folder reported twice, as on 32-bit Windows, appears once.
  std::vector<std::wstring> roots;         // ProgramFilesRoots
  const wchar_t* system_programs;          // SystemProgramFolder
};

// In these rows a leading true goes with SysWOW64 as the system program folder. The strings that
// follow are the known folder, its x86 twin, ProgramW6432Dir, ProgramFilesDir from the 64-bit
// view, and the two system folders. A 32-bit program is told the x86 folder as its known one, so
// the 64-bit values go first: in the renamed Wine row ProgramW6432Dir is empty and C:\Programme
// wins over kPf86. Trailing backslashes are dropped; relative, unexpanded and drive root values
// are passed over, down to kPf if nothing usable remains.
std::vector<Reported> Systems() {
  return {
      {"64-bit Windows, 64-bit program",
       {false, kPf, kPf86, kPf, kPf, L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"},
       kPf, {kPf, kPf86}, L"C:\\Windows\\system32"},
      {"64-bit Windows, 32-bit program",
       {true, kPf86, kPf86, kPf, kPf, L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"},
       kPf, {kPf, kPf86}, L"C:\\Windows\\SysWOW64"},
      {"32-bit Windows",
       {false, kPf, kPf, L"", kPf, L"C:\\Windows\\system32", L""},
       kPf, {kPf}, L"C:\\Windows\\system32"},
      {"Wine, 64-bit program",
       {false, kPf, kPf86, L"", kPf, L"C:\\windows\\system32", L"C:\\windows\\syswow64"},
       kPf, {kPf, kPf86}, L"C:\\windows\\system32"},
      {"Wine, 32-bit program (no ProgramW6432Dir)",
       {true, kPf86, kPf86, L"", kPf, L"C:\\windows\\system32", L"C:\\windows\\syswow64"},
       kPf, {kPf, kPf86}, L"C:\\windows\\syswow64"},
      {"Wine, 32-bit program, ProgramFilesDir renamed",
       {true, kPf86, kPf86, L"", L"C:\\Programme", L"C:\\windows\\system32", L"C:\\windows\\syswow64"},
       L"C:\\Programme", {L"C:\\Programme", kPf86}, L"C:\\windows\\syswow64"},
      {"64-bit Windows, 32-bit program, Program Files moved to D:",
       {true, L"D:\\Apps (x86)\\", L"D:\\Apps (x86)", L"D:\\Apps\\", L"D:\\Apps", L"C:\\Windows\\system32",
        L"C:\\Windows\\SysWOW64"},
       L"D:\\Apps", {L"D:\\Apps", L"D:\\Apps (x86)"}, L"C:\\Windows\\SysWOW64"},
      {"32-bit program, the 64-bit view unreadable",
       {true, kPf86, kPf86, L"", L"", L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"},
       kPf86, {kPf86}, L"C:\\Windows\\SysWOW64"},
      {"64-bit program, known folder unreadable",
       {false, L"", L"", L"", L"E:\\Progs", L"C:\\Windows\\system32", L""},
       L"E:\\Progs", {L"E:\\Progs"}, L"C:\\Windows\\system32"},
      {"Wine, 32-bit program, HKLM unreadable: known folders unexpanded",
       {true, L"%SystemDrive%\\Program Files (x86)", L"%SystemDrive%\\Program Files (x86)", L"", L"",
        L"C:\\windows\\system32", L"C:\\windows\\syswow64"},
       kPf, {kPf}, L"C:\\windows\\syswow64"},
      {"a relative value", {false, L"Program Files", L"", L"", L"", L"", L""}, kPf, {kPf}, L""},
      {"nothing reported",
       {false, L"", L"", L"", L"", L"", L""},
       kPf, {kPf}, L""},
      {"drive roots reported as Program Files: never a root, the usual folder instead",
       {true, L"C:\\", kPf86, L"C:\\", L"D:", L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"},
       kPf, {kPf, kPf86}, L"C:\\Windows\\SysWOW64"},
  };
}

TEST(SystemFolderRules, EachSystemAsItReports) {
  for (const Reported& c : Systems()) {
    SCOPED_TRACE(c.system);
    EXPECT_EQ(ChooseProgramFilesFolder(c.report), c.program_files);
    EXPECT_EQ(ProgramFilesRoots(c.report), c.roots);
    EXPECT_EQ(SystemProgramFolder(c.report), c.system_programs);
  }
}

// Whatever the program's bitness, every Program Files root it is told of
// is protected from removal, and the proposed folder is one of them.
TEST(SystemFolderRules, BothRootsAreProtectedInBothBitnesses) {
  // The range-for keeps the returned vector alive for the whole loop, so c stays valid.
  for (const Reported& c : Systems()) {
    SCOPED_TRACE(c.system);
    ProtectedFolderSet set;
    // The set holds only the computed roots, as a caller would fill it, not the raw values of the
    // report.
    set.folders = ProgramFilesRoots(c.report);
    const std::wstring chosen = ChooseProgramFilesFolder(c.report);
    EXPECT_TRUE(IsProtectedFolder(chosen, set));
    // Some reported values never become roots, such as C:\, D: and the unexpanded %SystemDrive%
    // path. IsProtectedFolder must refuse those by itself, without finding them in the set.
    for (const std::wstring* reported : {&c.report.known_program_files, &c.report.known_program_files_x86,
                                         &c.report.program_w6432_dir, &c.report.program_files_dir_64}) {
      // Empty means the system did not report this value, so there is no folder to check.
      if (!reported->empty()) {
        EXPECT_TRUE(IsProtectedFolder(*reported, set)) << *reported;
      }
    }
    // Protection must end at the root itself. Without this check a function that protects every
    // path would pass, and the product's own folder could not be removed.
    EXPECT_FALSE(IsProtectedFolder(chosen + L"\\ZEM", set));
  }
}

}  // namespace
}  // namespace zem
