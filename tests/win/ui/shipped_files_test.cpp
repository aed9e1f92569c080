// The shipped install configuration in the staged setup module: GB2312,
// mode "0", and four example lists that a full install never reads.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/install_config.h"

#ifndef ZEM_TEST_SETUP_MODULE_RELATIVE
#error "ZEM_TEST_SETUP_MODULE_RELATIVE must name the staged setup module"
#endif

namespace zem::ui {
namespace {

std::wstring StagedSetupModule() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  folder = folder.substr(0, folder.find_last_of(L'\\'));
  std::wstring relative = ZEM_TEST_SETUP_MODULE_RELATIVE;
  for (wchar_t& c : relative) {
    if (c == L'/') c = L'\\';
  }
  wchar_t full[MAX_PATH] = {};
  ::GetFullPathNameW((folder + L"\\" + relative).c_str(), MAX_PATH, full, nullptr);
  return full;
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ShippedInstallConfig, IsAFullInstallThatReadsNoLists) {
  zem::config::InstallConfig config;
  ASSERT_TRUE(zem::config::ReadInstallConfig(StagedSetupModule(), &config));
  EXPECT_EQ(config.mode, L"0");
  EXPECT_EQ(config.add_count, 0);
  EXPECT_EQ(config.delete_count, 0);
  EXPECT_TRUE(config.add_list.empty());
  EXPECT_TRUE(config.delete_list.empty());
  EXPECT_TRUE(config.register_list.empty());
  EXPECT_TRUE(config.unregister_list.empty());
}

TEST(ShippedInstallConfig, IsGb2312WithFourWellFormedExampleLists) {
  std::string bytes = ReadBytes(StagedSetupModule() + L"\\configure\\install_conf.xml");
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
