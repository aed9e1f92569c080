// Files the tests find beside their own executable: the staged setup
// module of this build and what it ships.
//
// The build stages the setup module once; each test executable that needs
// it gets ZEM_TEST_SETUP_MODULE_RELATIVE, the staged folder relative to
// the folder the executable is built in (zem_test_uses_setup_module() in
// tests/win/common/CMakeLists.txt), and finds it from the folder the
// running executable sits in, wherever the tests are run from.
#pragma once

#include <string>

#include "tests/win/common/scratch_folder.h"

namespace zem::test {

// |relative| (forward or back slashes) taken from the folder of the
// running executable, as a full path.
std::wstring PathBesideExecutable(std::wstring relative);

#ifdef ZEM_TEST_SETUP_MODULE_RELATIVE
// The staged setup module, as a full path.
inline std::wstring SetupModuleFolder() { return PathBesideExecutable(ZEM_TEST_SETUP_MODULE_RELATIVE); }
// A shipped file, |relative| to the staged setup module (backslashes);
// false when it cannot be read.
inline bool ReadSetupModuleFile(const std::wstring& relative, std::string* bytes) {
  return ReadBytes(SetupModuleFolder() + L"\\" + relative, bytes);
}
#endif

}  // namespace zem::test
