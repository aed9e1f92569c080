// The wizard's checks of the folder the user chose, as pure rules.
//
// Portable: texts are UTF-16 (std::u16string), as in ui/named_call.h.
#pragma once

#include <cstdint>
#include <string>

namespace zem::ui {

// The product's own folder name, appended unless the chosen folder already
// ends in it.
inline constexpr char16_t kProductFolderName[] = u"ZEM";

// The install folder for the text of the folder box: every trailing
// backslash and slash removed, then "\ZEM" appended unless the part after
// the last backslash (the whole text when there is none) already is "ZEM",
// compared without regard to ASCII case. Empty when nothing is left after
// the trailing separators are removed (the path is refused).
//   "D:\" -> "D:\ZEM"; "D:\Apps\zem\" -> "D:\Apps\zem";
//   "E:\Tools" -> "E:\Tools\ZEM"; "", "\/\" -> "".
std::u16string NormalizeInstallFolder(const std::u16string& typed);

// Free space the install needs: strictly more than this many MiB.
inline constexpr double kRequiredFreeMiB = 70.0;

// |bytes| in MiB (bytes / 1024 / 1024, not rounded).
double BytesToMiB(uint64_t bytes);

// True when |free_mib| is strictly more than kRequiredFreeMiB.
[[nodiscard]] bool HasRoomForInstall(double free_mib);

}  // namespace zem::ui
