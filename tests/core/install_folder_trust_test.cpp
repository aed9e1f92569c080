// Which folders an elevated installer installs into: every way a folder
// can be found, and the ones an ordinary user could have prepared.
#include <gtest/gtest.h>

#include "base/install_folder_trust.h"

namespace zem {
namespace {

TEST(InstallFolderTrust, DecidesFromWhatWasFound) {
  using U = InstallFolderUse;
  struct Case {
    const char* what;
    InstallFolderFacts facts;  // link_on_path, exists, is_folder, empty, inside_program_files, admin_only,
                               // parents_keep_names
    U use;
  } cases[] = {
      {"missing in Program Files", {false, false, false, false, true, false}, U::kCreate},
      {"missing elsewhere", {false, false, false, false, false, false}, U::kCreate},
      {"missing behind a junction", {true, false, false, false, false, false}, U::kRefuseLink},
      {"existing in Program Files, with the product", {false, true, true, false, true, true}, U::kUseAsIs},
      {"existing in Program Files as Wine reads it", {false, true, true, false, true, false}, U::kUseAsIs},
      {"a folder the installer secured earlier", {false, true, true, false, false, true, true}, U::kUseAsIs},
      // A user may rename a folder above it and put theirs in its place.
      {"secured, below a folder a user may rename", {false, true, true, false, false, true, false},
       U::kRefuseNotEmpty},
      {"empty, below a folder a user may rename", {false, true, true, true, false, false, false},
       U::kTakeOverEmpty},
      {"an empty folder a user made", {false, true, true, true, false, false}, U::kTakeOverEmpty},
      {"a user's folder with a file planted", {false, true, true, false, false, false}, U::kRefuseNotEmpty},
      {"a junction a user made, empty target", {true, true, true, true, false, false}, U::kRefuseLink},
      {"a junction into Program Files", {true, true, true, false, true, true}, U::kRefuseLink},
      {"a junction above an admin-only folder", {true, true, true, false, false, true}, U::kRefuseLink},
      {"a file of that name", {false, true, false, false, false, false}, U::kRefuseNotFolder},
      {"a file of that name in Program Files", {false, true, false, false, true, true}, U::kRefuseNotFolder},
  };
  for (const Case& c : cases) {
    const U use = DecideInstallFolderUse(c.facts);
    EXPECT_EQ(use, c.use) << c.what;
    EXPECT_EQ(IsRefusal(use), c.use == U::kRefuseLink || c.use == U::kRefuseNotFolder || c.use == U::kRefuseNotEmpty)
        << c.what;
    EXPECT_NE(std::wstring(DescribeInstallFolderUse(use)), L"?") << c.what;
  }
}

}  // namespace
}  // namespace zem
