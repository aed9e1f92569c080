// The target of a shell link file (.lnk), read from its bytes without the
// shell: the binary format of IShellLink's saved links. The whole file is
// walked and bounds-checked: the header (size 0x4C and the shell link
// class id), the item id list, the location (LinkInfo), the strings and
// the extra data blocks up to their terminal block. The target is the
// location's local path: LocalBasePathUnicode and its Unicode suffix when
// the location has them, else the ANSI LocalBasePath and suffix decoded by
// the caller's decoder (ASCII only when none is given). A link that names
// its target through an environment-variable block too must name the same
// path there. The item id list is checked for its bounds only; its items
// are the shell's own (they differ between Windows and Wine) and are not
// read as a path.
//
// Portable: no windows.h; no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zem {

// Decodes the ANSI text of a link (the system's ANSI code page on Windows);
// nullopt when it cannot.
using AnsiTextDecoder = std::optional<std::wstring> (*)(std::string_view ansi);

// The local path |bytes| link to; nullopt when the bytes are not a whole
// shell link, the link has no local path, or its paths disagree.
[[nodiscard]] std::optional<std::wstring> ReadShellLinkTarget(std::string_view bytes,
                                                              AnsiTextDecoder decode_ansi = nullptr);

}  // namespace zem
