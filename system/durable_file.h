// Small files that must survive a power cut whole or not at all: written
// to a scratch file beside them, flushed to the disk, then renamed over
// the old one (write-through). A reader sees the old text or the new one,
// never a part.
//
// These are the files the installer writes for whoever started it (the
// report, the plan, the update journal), often elevated and in folders
// others can change. The file's folder is opened once, one folder at a
// time from the volume's root, and a link anywhere on the path (a junction
// or a symbolic link in place of a folder) refuses the write: nothing is
// deleted or written, and the trace says "a link stands on the path: not
// written". The scratch is made, and renamed over the file, by its name in
// that open folder (system/nt_file.h), never by a path that could be
// turned elsewhere in between.
//
// Threads: any; no state.
#pragma once

#include <string>

namespace zem::system {

// Replaces |path| with |bytes| as described above; false (traced, with the
// Win32 code) when any step fails or a link stands on the path, the old
// file then being as it was. The scratch "<path>.new" is always created
// anew: a file by that name is removed first, a link as a link (never what
// it points to) and never written through; a folder there, or a link that
// cannot be opened as itself, refuses the write.
[[nodiscard]] bool WriteFileDurably(const std::wstring& path, const std::string& bytes);

// Reads a whole file of at most |limit| bytes, through its folder opened as
// above; false when it is missing, larger, a link, has a link on its path,
// or cannot be read.
[[nodiscard]] bool ReadSmallFile(const std::wstring& path, size_t limit, std::string* bytes);

}  // namespace zem::system
