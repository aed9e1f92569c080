// The folders that depend on bitness, chosen from what Windows reported.
//
// A 32-bit program on 64-bit Windows (WOW64) is told other folders than a
// 64-bit one: its FOLDERID_ProgramFiles is "Program Files (x86)", and its
// system folder is redirected to SysWOW64. The installer still proposes
// the 64-bit Program Files (the client is the same product whatever the
// installer's bitness, and an earlier installation is found there), must
// protect every Program Files root of the machine, and starts the system
// programs of its own bitness. Each of these is a pure function over a
// SystemFolderReport, so the rules are tested on any machine with tables
// of what 64-bit Windows, a 32-bit program on it, 32-bit Windows and Wine
// report (system/system_folder_report.h reads the report of this process).
//
// The report holds only what an ordinary user cannot change: the known
// folders, and values under HKLM. The environment (ProgramW6432 and the
// like) is the caller's, so it never decides a folder the elevated
// installer trusts.
//
// Paths are Windows paths; every result is normalized (NormalizeFolderPath:
// no trailing backslash). Threads: any; no state.
#pragma once

#include <string>
#include <vector>

namespace zem {

struct SystemFolderReport {
  // IsWow64Process: a 32-bit process on 64-bit Windows.
  bool wow64 = false;
  // SHGetKnownFolderPath(FOLDERID_ProgramFiles) of this process: the
  // 64-bit root for a 64-bit process, "Program Files (x86)" under WOW64.
  std::wstring known_program_files;
  // SHGetKnownFolderPath(FOLDERID_ProgramFilesX86): "Program Files (x86)"
  // on 64-bit Windows, "Program Files" on 32-bit Windows.
  std::wstring known_program_files_x86;
  // HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion, read in the 64-bit
  // registry view (KEY_WOW64_64KEY): "ProgramW6432Dir" (Windows has it on
  // 64-bit systems; Wine 8 has not) and "ProgramFilesDir" (Windows and
  // Wine alike). Empty when not there.
  std::wstring program_w6432_dir;
  std::wstring program_files_dir_64;
  // GetSystemDirectory: "C:\Windows\system32" for every process (WOW64
  // redirects a 32-bit process's file access there to SysWOW64).
  std::wstring system_folder;
  // GetSystemWow64Directory: SysWOW64 on 64-bit Windows; empty on 32-bit
  // Windows, where the call fails.
  std::wstring wow64_system_folder;
};

// The Program Files folder of the system's native programs: on 64-bit
// Windows the 64-bit one, whatever this process's bitness. Under WOW64
// "ProgramW6432Dir", else the 64-bit view's "ProgramFilesDir", else the
// known folder; otherwise the known folder; "C:\Program Files" when
// nothing usable was reported. Usable: an absolute path that is no drive
// root and holds nothing to expand ("%SystemDrive%\...").
std::wstring ChooseProgramFilesFolder(const SystemFolderReport& report);

// Every Program Files root the report names (the chosen folder first, then
// the known folders and the 64-bit view's values), each once, compared
// without ASCII case.
std::vector<std::wstring> ProgramFilesRoots(const SystemFolderReport& report);

// The folder whose system programs (regsvr32, msiexec, cmd, ping) have this
// process's bitness, named as they really lie: SysWOW64 under WOW64 (the
// 32-bit regsvr32 registers the 32-bit build's COM DLLs), else the system
// folder. Empty when the report has no system folder.
std::wstring SystemProgramFolder(const SystemFolderReport& report);

}  // namespace zem
