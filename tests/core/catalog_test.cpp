#include "package/package_catalog.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "test_util.h"

namespace zem::package {
namespace {

TEST(CatalogParse, KeepsDocumentOrderAndIgnoresOtherChildren) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<catalog><f n=\"first\" l=\"3\"></f><!-- note --><P N=\"x\" n=\"\\a\\\"><F n=\"in-a\" l=\"2\"/>"
      "<other n=\"ignored\"/></P><p n=\"\\b\\\"></p><f n=\"second\"></f>text</catalog>";
  PackageCatalog catalog;
  ASSERT_TRUE(ParseCatalog(text, &catalog));
  const CatalogFolder& root = catalog.root;
  ASSERT_EQ(root.folders.size(), 2u);
  ASSERT_EQ(root.files.size(), 2u);
  EXPECT_EQ(root.folders[0].path, L"\\a\\");
  EXPECT_EQ(root.folders[1].path, L"\\b\\");
  EXPECT_EQ(root.files[0].name, L"first");
  EXPECT_EQ(root.files[0].length, 3u);
  EXPECT_EQ(root.files[1].length, 0u);
  ASSERT_EQ(root.folders[0].files.size(), 1u);
  EXPECT_EQ(root.folders[0].files[0].name, L"in-a");
  using K = CatalogFolder::Kind;
  EXPECT_EQ(root.order, (std::vector<K>{K::kFile, K::kFolder, K::kFolder, K::kFile}));
}

TEST(CatalogParse, LengthAttributeReadsLeadingDigits) {
  struct Case {
    const char* text;
    uint32_t expected;
  } cases[] = {{"838", 838},   {"", 0},       {"12abc", 12},         {"abc", 0},
               {"-5", 0},      {" 7", 0},     {"4294967295", UINT32_MAX},
               {"99999999999999999999", UINT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ParseLengthAttribute(c.text), c.expected) << c.text;
}

// The size a package occupies once extracted: every file at every depth,
// and no 32-bit overflow for a product of several GB.
TEST(CatalogContentBytes, SumsEveryFileBelowTheFolder) {
  PackageCatalog catalog;
  ASSERT_TRUE(ParseCatalog(
      "<catalog><f n=\"a\" l=\"10\"/><p n=\"\\x\\\"><f n=\"b\" l=\"5\"/>"
      "<p n=\"\\x\\y\\\"><f n=\"c\" l=\"4294967295\"/><f n=\"empty\"/></p></p><p n=\"\\z\\\"/></catalog>",
      &catalog));
  EXPECT_EQ(CatalogContentBytes(catalog.root), 10u + 5u + 4294967295ull);
  EXPECT_EQ(CatalogContentBytes(catalog.root.folders[0].folders[0]), 4294967295ull);
  EXPECT_EQ(CatalogContentBytes(catalog.root.folders[1]), 0u);
  EXPECT_EQ(CatalogContentBytes(CatalogFolder()), 0u);
}

TEST(CatalogParse, RejectsMalformedText) {
  const char* bad[] = {"", "<catalog>", "<catalog><p n=\"x\"></catalog>", "not xml at all",
                       "<a></a><b></b>"};
  for (const char* text : bad) {
    PackageCatalog catalog;
    std::string error;
    EXPECT_FALSE(ParseCatalog(text, &catalog, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(CatalogParse, RefusesNestingBeyondTheLimit) {
  std::string deep;
  for (int i = 0; i <= kMaxCatalogDepth; ++i) deep += "<p n=\"\\d\\\">";
  for (int i = 0; i <= kMaxCatalogDepth; ++i) deep += "</p>";
  PackageCatalog catalog;
  std::string error;
  EXPECT_FALSE(ParseCatalog("<catalog>" + deep + "</catalog>", &catalog, &error));
  EXPECT_NE(error.find("deeper"), std::string::npos);
}

TEST(CatalogWrite, ProducesTheExactDocumentForm) {
  PackageCatalog catalog;
  CatalogFolder& configure = catalog.root.AddFolder(L"\\configure\\");
  configure.AddFile(L"install_conf.xml", 838);
  catalog.root.AddFile(L"empty.txt", 0);
  CatalogFolder& skin = catalog.root.AddFolder(L"\\skin\\");
  skin.AddFolder(L"\\skin\\default\\").AddFile(L"a&b<c>\"d\".txt", 5);
  catalog.root.AddFile(L"\x4E2D\x6587.dll", 7);
  EXPECT_EQ(WriteCatalogText(catalog),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<catalog><p n=\"\\configure\\\"><f n=\"install_conf.xml\" l=\"838\"></f></p>"
            "<f n=\"empty.txt\"></f>"
            "<p n=\"\\skin\\\"><p n=\"\\skin\\default\\\"><f n=\"a&amp;b&lt;c&gt;&quot;d&quot;.txt\" l=\"5\"></f></p></p>"
            "<f n=\"\xE4\xB8\xAD\xE6\x96\x87.dll\" l=\"7\"></f></catalog>\r\n");
}

TEST(CatalogWrite, ParsesBackToTheSameTree) {
  PackageCatalog catalog;
  catalog.root.AddFile(L"tab\there\nnewline");
  CatalogFolder& a = catalog.root.AddFolder(L"\\a b\\");
  a.AddFile(L"'quote'", 1);
  a.AddFolder(L"\\a b\\c\\");
  catalog.root.AddFile(L"last", UINT32_MAX);
  PackageCatalog back;
  ASSERT_TRUE(ParseCatalog(WriteCatalogText(catalog), &back));
  EXPECT_EQ(WriteCatalogText(back), WriteCatalogText(catalog));
  EXPECT_EQ(back.root.files[0].name, L"tab\there\nnewline");
  EXPECT_EQ(back.root.files[1].length, UINT32_MAX);
}

TEST(CatalogWrite, SaveWritesTheFile) {
  testing::ScratchDir dir;
  PackageCatalog catalog;
  catalog.root.AddFile(L"x", 1);
  std::wstring path = testing::Wide(dir.path() / "cat.xml");
  ASSERT_TRUE(SaveCatalog(catalog, path));
  EXPECT_EQ(testing::ReadBytes(dir.path() / "cat.xml"), WriteCatalogText(catalog));
  EXPECT_FALSE(SaveCatalog(catalog, testing::Wide(dir.path() / "missing" / "cat.xml")));
}

}  // namespace
}  // namespace zem::package
