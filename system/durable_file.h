// Small files that must survive a power cut whole or not at all: written
// to a scratch file beside them, flushed to the disk, then renamed over
// the old one (write-through). A reader sees the old text or the new one,
// never a part.
//
// Threads: any; no state.
#pragma once

#include <string>

namespace zem::system {

// Replaces |path| with |bytes| as described above; false (traced, with the
// Win32 code) when any step fails, the old file then being as it was. The
// scratch "<path>.new" is always created anew: anything by that name,
// a link included, is removed first and never written through.
[[nodiscard]] bool WriteFileDurably(const std::wstring& path, const std::string& bytes);

// Reads a whole file of at most |limit| bytes; false when it is missing,
// larger, a link, or cannot be read.
[[nodiscard]] bool ReadSmallFile(const std::wstring& path, size_t limit, std::string* bytes);

}  // namespace zem::system
