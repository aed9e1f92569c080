/*
 * Feeds XML text to the install configuration parser and checks the mode, the file lists and the
 * counts that come out. Most cases pass through one helper that wraps a fragment in a UTF-8
 * document, while the encoding and failure cases hand over whole documents. The last test goes
 * through a real file in a scratch folder and reuses one config object, so each read must also
 * replace what the previous one left.
 */
#include "config/install_config.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "test_util.h"

namespace zem::config {
namespace {

using List = std::vector<std::wstring>;

// The lists hold 2, 1, 1 and 2 entries. Add differs from delete and register from unregister, so
// swapping the two lists of either pair changes the counts.
const char kFullLists[] =
    "<add_file><file>a.dll</file><file>TalvoxPAx\\TalvoxPAx.dll</file></add_file>"
    "<del_file><file>old.dll</file></del_file>"
    "<regsvr_file><file>GlyphMotion.dll</file></regsvr_file>"
    "<unregsvr_file><file>GlyphMotion.dll</file><file>x.dll</file></unregsvr_file>";

// A body that cannot be parsed does not fail here; it shows only as default fields in the returned
// config.
InstallConfig Parse(const std::string& body) {
  InstallConfig config;
  ParseInstallConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?><install_mode>" + body + "</install_mode>",
                     &config);
  return config;
}

// Mode "0" in the result does not tell whether lists were read: an explicit 0 or an empty element
// stops before them, while a missing element also gives "0" but still yields 2, 1, 1 and 2
// entries.
TEST(InstallConfig, ReadingFollowsTheMode) {
  struct Case {
    const char* what;
    std::string body;
    std::wstring mode;
    int32_t adds, deletes;
    size_t registers, unregisters;
  } cases[] = {
      {"mode 0 stops after the mode", std::string("<!-- lists --><mode>0</mode>") + kFullLists, L"0", 0, 0, 0, 0},
      {"mode 1 reads every list", std::string("<mode>1</mode>") + kFullLists, L"1", 2, 1, 1, 2},
      {"no mode element reads the lists", kFullLists, L"0", 2, 1, 1, 2},
      {"an empty mode reads as 0 and stops", std::string("<mode></mode>") + kFullLists, L"0", 0, 0, 0, 0},
      {"white space around the mode", std::string("<mode>\r\n 1 \r\n</mode>") + kFullLists, L"1", 2, 1, 1, 2},
      {"other modes are kept as they are", std::string("<mode>2</mode>") + kFullLists, L"2", 2, 1, 1, 2},
      {"only the first mode counts", std::string("<mode>1</mode><mode>0</mode>") + kFullLists, L"1", 2, 1, 1, 2},
      {"names in other letter case",
       "<MODE>1</MODE><Add_File><FILE>a</FILE><File>b</File></Add_File><DEL_FILE><file>c</file></DEL_FILE>",
       L"1", 2, 1, 0, 0},
      {"empty file entries are skipped",
       "<mode>1</mode><add_file><file></file><file>a</file><file> </file></add_file>", L"1", 1, 0, 0, 0},
      {"only the first list element counts",
       "<mode>1</mode><add_file><file>a</file></add_file><add_file><file>b</file></add_file>", L"1", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    InstallConfig config = Parse(c.body);
    EXPECT_EQ(config.mode, c.mode) << c.what;
    EXPECT_EQ(config.add_count, c.adds) << c.what;
    // The count is a separate field and must agree with the list's length, also when blank entries
    // are dropped: three file elements with one name give 1 for both.
    EXPECT_EQ(static_cast<int32_t>(config.add_list.size()), c.adds) << c.what;
    EXPECT_EQ(config.delete_count, c.deletes) << c.what;
    EXPECT_EQ(config.register_list.size(), c.registers) << c.what;
    EXPECT_EQ(config.unregister_list.size(), c.unregisters) << c.what;
  }
  // The table compares sizes only; this checks the names themselves, their document order and the
  // kept backslash.
  InstallConfig config = Parse(std::string("<mode>1</mode>") + kFullLists);
  EXPECT_EQ(config.add_list, (List{L"a.dll", L"TalvoxPAx\\TalvoxPAx.dll"}));
  EXPECT_EQ(config.unregister_list, (List{L"GlyphMotion.dll", L"x.dll"}));
}

TEST(InstallConfig, HonoursTheDeclaredGb2312Encoding) {
  // "<file>插件\x.dll</file>" with the folder name in GB2312 bytes.
  const std::string gb2312 =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<!-- \xCB\xB5\xC3\xF7 -->\r\n"
      "<install_mode><mode>1</mode><add_file><file>\xB2\xE5\xBC\xFE\\x.dll</file></add_file></install_mode>";
  InstallConfig config;
  ParseInstallConfig(gb2312, &config);
  ASSERT_EQ(config.add_list.size(), 1u);
  // The bytes B2 E5 BC FE must become U+63D2 U+4EF6.
  EXPECT_EQ(config.add_list[0], L"\x63D2\x4EF6\\x.dll");
}

TEST(InstallConfig, UnreadableTextLeavesTheDefaults) {
  const char* bad[] = {"", "<install_mode><mode>1</mode>", "<?xml version=\"1.0\" encoding=\"no-such\"?><a/>",
                       "<?xml version=\"1.0\" encoding=\"gb2312\"?><a><mode>\xFF\xFF</mode></a>"};
  for (const char* text : bad) {
    InstallConfig config;
    // The stale entry proves that a failed parse clears the config instead of leaving it
    // untouched.
    config.add_list.push_back(L"stale");
    ParseInstallConfig(text, &config);
    EXPECT_EQ(config.mode, L"0") << text;
    EXPECT_TRUE(config.add_list.empty()) << text;
  }
}

TEST(InstallConfig, ReadsTheFileBelowTheSetupModule) {
  testing::ScratchDir dir;
  InstallConfig config;
  EXPECT_FALSE(ReadInstallConfig(dir.wide(), &config));
  testing::WriteBytes(dir.path() / "configure" / "install_conf.xml",
                      "<install_mode><mode>1</mode><del_file><file>a</file></del_file></install_mode>");
  ASSERT_TRUE(ReadInstallConfig(dir.wide(), &config));
  EXPECT_EQ(config.mode, L"1");
  EXPECT_EQ(config.delete_count, 1);
  testing::WriteBytes(dir.path() / "configure" / "install_conf.xml", "garbage");
  // Success means that the file could be read, not that it parsed: garbage still returns true, and
  // the earlier mode 1 and delete count fall back to 0.
  ASSERT_TRUE(ReadInstallConfig(dir.wide(), &config));
  EXPECT_EQ(config.mode, L"0");
  EXPECT_EQ(config.delete_count, 0);
}

}  // namespace
}  // namespace zem::config
