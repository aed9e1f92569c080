// The shipped install configuration in the staged setup module: GB2312,
// mode "0", and four example lists that a full install never reads.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "config/install_config.h"
#include "tests/win/common/setup_module_files.h"

namespace zem::ui {
namespace {

using zem::test::SetupModuleFolder;

TEST(ShippedInstallConfig, IsAFullInstallThatReadsNoLists) {
  zem::config::InstallConfig config;
  ASSERT_TRUE(zem::config::ReadInstallConfig(SetupModuleFolder(), &config));
  EXPECT_EQ(config.mode, L"0");
  EXPECT_EQ(config.add_count, 0);
  EXPECT_EQ(config.delete_count, 0);
  EXPECT_TRUE(config.add_list.empty());
  EXPECT_TRUE(config.delete_list.empty());
  EXPECT_TRUE(config.register_list.empty());
  EXPECT_TRUE(config.unregister_list.empty());
}

TEST(ShippedInstallConfig, IsGb2312WithFourWellFormedExampleLists) {
  std::string bytes;
  ASSERT_TRUE(zem::test::ReadSetupModuleFile(L"configure\\install_conf.xml", &bytes));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?>", 0), 0u);
  // The comment is Chinese in GB2312: "安装" is B0 B2 D7 B0 there, and no
  // UTF-8 lead byte of it (E5 AE 89) is left.
  EXPECT_NE(bytes.find("\xB0\xB2\xD7\xB0"), std::string::npos);
  EXPECT_EQ(bytes.find("\xE5\xAE\x89"), std::string::npos);

  // With the mode taken out, the examples are read as an incremental
  // configuration would be.
  std::string without_mode = bytes;
  size_t mode = without_mode.find("<mode>0</mode>");
  ASSERT_NE(mode, std::string::npos);
  without_mode.erase(mode, std::string("<mode>0</mode>").size());
  zem::config::InstallConfig config;
  zem::config::ParseInstallConfig(without_mode, &config);
  EXPECT_EQ(config.mode, L"0");
  EXPECT_EQ(config.add_list, (std::vector<std::wstring>{L"TalvoxPAx\\TalvoxPAx.dll",
                                                        L"GlyphMotion.dll",
                                                        L"source\\skin\\main_bg.bmp"}));
  EXPECT_EQ(config.add_count, 3);
  EXPECT_EQ(config.delete_count, 2);
  EXPECT_EQ(config.delete_list.size(), 2u);
  EXPECT_EQ(config.register_list,
            (std::vector<std::wstring>{L"TalvoxPAx\\TalvoxPAx.dll", L"GlyphMotion.dll"}));
  EXPECT_EQ(config.unregister_list, config.register_list);
}

}  // namespace
}  // namespace zem::ui
