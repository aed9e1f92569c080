/*
 * Turns the typed folder text into an install path and judges free space, without touching the
 * disk.
 */
#include "ui/install_folder_rules.h"

namespace zem::ui {
namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

std::u16string NormalizeInstallFolder(const std::u16string& typed) {
  std::u16string folder = typed;
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  // Without this return an empty text would go on to become "\ZEM".
  if (folder.empty()) return folder;
  size_t slash = folder.rfind(u'\\');
  // Trimming has cut "D:\" to "D:", which has no backslash, so the whole text is compared and one
  // backslash is added back.
  std::u16string last = slash == std::u16string::npos ? folder : folder.substr(slash + 1);
  if (!EqualsIgnoringAsciiCase(last, kProductFolderName)) {
    folder += u'\\';
    folder += kProductFolderName;
  }
  return folder;
}

// The cast comes first so that the fraction survives; 73400320 bytes give exactly 70.0, which
// HasRoomForInstall refuses.
double BytesToMiB(uint64_t bytes) { return static_cast<double>(bytes) / 1024 / 1024; }

bool HasRoomForInstall(double free_mib) { return free_mib > kRequiredFreeMiB; }

}  // namespace zem::ui
