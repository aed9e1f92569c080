/*
 * Checks the package catalog from both ends: parsing XML text into a tree of folders and files,
 * and writing such a tree back to text or to a file. Parsing tests feed in literal documents and
 * inspect the resulting tree, while writing tests build the tree with AddFolder and AddFile. Round
 * trips join the two, so a value has to survive both the writer and the parser. Every test builds
 * its own catalogs, and the file test works in its own scratch directory.
 */
#include "package/package_catalog.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "test_util.h"

namespace zem::package {
namespace {

TEST(CatalogParse, KeepsDocumentOrderAndIgnoresOtherChildren) {
  // Mixes upper- and lower-case tags, self-closed and explicitly closed elements, an XML comment,
  // stray text and an unknown element. The first folder carries both N and n, and its path must
  // come from n.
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
  // The file "second" has no l attribute, which reads as length 0 and is no parse error.
  EXPECT_EQ(root.files[1].length, 0u);
  ASSERT_EQ(root.folders[0].files.size(), 1u);
  EXPECT_EQ(root.folders[0].files[0].name, L"in-a");
  using K = CatalogFolder::Kind;
  // Folders and files sit in separate lists, so only this sequence keeps how they were interleaved
  // in the document.
  EXPECT_EQ(root.order, (std::vector<K>{K::kFile, K::kFolder, K::kFolder, K::kFile}));
}

TEST(CatalogParse, LengthAttributeReadsLeadingDigits) {
  // Parsing stops at the first character that is not a digit, so "12abc" gives 12. A leading sign
  // or space already counts as such a character, hence 0 for "-5" and " 7".
  struct Case {
    const char* text;
    uint64_t expected;
  } cases[] = {{"838", 838},   {"", 0},       {"12abc", 12},         {"abc", 0},
               {"-5", 0},      {" 7", 0},
               // Around 2^31, 2^32 and above: a length is 64-bit.
               {"2147483647", 2147483647ull},  {"2147483648", 2147483648ull},
               {"4294967295", 4294967295ull},  {"4294967296", 4294967296ull},
               {"4294967297x", 4294967297ull}, {"1099511627776", 1ull << 40},
               {"18446744073709551615", UINT64_MAX},
               // Past 64 bits: saturates, which lies past every data stream.
               {"18446744073709551616", UINT64_MAX}, {"99999999999999999999", UINT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ParseLengthAttribute(c.text), c.expected) << c.text;
}

// A length is written in full and read back in full, whatever its size: a
// conversion through 32 bits anywhere on the way would cut the ones past
// 2^32 down to their low bits.
TEST(CatalogWrite, LengthsAround32BitEdgesSurviveTheText) {
  // Zero is not listed because the writer leaves out the l attribute for it, and the text search
  // below would find nothing.
  const uint64_t lengths[] = {1,
                              (1ull << 31) - 1,
                              1ull << 31,
                              (1ull << 31) + 1,
                              (1ull << 32) - 1,
                              1ull << 32,
                              (1ull << 32) + 1,
                              5000000000ull,
                              1ull << 40,
                              UINT64_MAX};
  for (uint64_t length : lengths) {
    PackageCatalog catalog;
    catalog.root.AddFolder(L"\\big\\").AddFile(L"huge.bin", length);
    const std::string text = WriteCatalogText(catalog);
    // The closing quote is part of the search, so a length of 1 cannot match a longer number that
    // starts with 1.
    EXPECT_NE(text.find("l=\"" + std::to_string(length) + "\""), std::string::npos) << text;
    PackageCatalog back;
    ASSERT_TRUE(ParseCatalog(text, &back)) << length;
    ASSERT_EQ(back.root.folders.size(), 1u);
    EXPECT_EQ(back.root.folders[0].files.at(0).length, length);
    EXPECT_EQ(CatalogContentBytes(back.root), length);
  }
}

// The size a package occupies once extracted: every file at every depth,
// and no 32-bit overflow for a product of several GB.
TEST(CatalogContentBytes, SumsEveryFileBelowTheFolder) {
  PackageCatalog catalog;
  ASSERT_TRUE(ParseCatalog(
      "<catalog><f n=\"a\" l=\"10\"/><p n=\"\\x\\\"><f n=\"b\" l=\"5\"/>"
      "<p n=\"\\x\\y\\\"><f n=\"c\" l=\"4294967295\"/><f n=\"empty\"/></p></p><p n=\"\\z\\\"/></catalog>",
      &catalog));
  // The sum is 4294967310, which 32-bit arithmetic would cut down to 14.
  EXPECT_EQ(CatalogContentBytes(catalog.root), 10u + 5u + 4294967295ull);
  EXPECT_EQ(CatalogContentBytes(catalog.root.folders[0].folders[0]), 4294967295ull);
  EXPECT_EQ(CatalogContentBytes(catalog.root.folders[1]), 0u);
  EXPECT_EQ(CatalogContentBytes(CatalogFolder()), 0u);
  // Files of 4 GiB and more count whole, and a sum that would pass 2^64
  // stays at the top instead of wrapping to a small size.
  ASSERT_TRUE(ParseCatalog(
      "<catalog><f n=\"a\" l=\"4294967297\"/><p n=\"\\x\\\"><f n=\"b\" l=\"6000000000\"/></p></catalog>",
      &catalog));
  // The same catalog object is parsed into again, so this total also shows that the earlier tree
  // was replaced and not added to.
  EXPECT_EQ(CatalogContentBytes(catalog.root), 4294967297ull + 6000000000ull);
  ASSERT_TRUE(ParseCatalog(
      "<catalog><f n=\"a\" l=\"18446744073709551615\"/><f n=\"b\" l=\"2\"/></catalog>", &catalog));
  // Plain 64-bit addition would wrap here: UINT64_MAX + 2 gives 1.
  EXPECT_EQ(CatalogContentBytes(catalog.root), UINT64_MAX);
}

TEST(CatalogParse, RejectsMalformedText) {
  const char* bad[] = {"", "<catalog>", "<catalog><p n=\"x\"></catalog>", "not xml at all",
                       "<a></a><b></b>"};
  for (const char* text : bad) {
    // A fresh error string for each case keeps a message left by one case from satisfying the
    // check in the next.
    PackageCatalog catalog;
    std::string error;
    EXPECT_FALSE(ParseCatalog(text, &catalog, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(CatalogParse, RefusesNestingBeyondTheLimit) {
  std::string deep;
  // The inclusive bound opens kMaxCatalogDepth + 1 nested folders, one past the limit.
  for (int i = 0; i <= kMaxCatalogDepth; ++i) deep += "<p n=\"\\d\\\">";
  for (int i = 0; i <= kMaxCatalogDepth; ++i) deep += "</p>";
  PackageCatalog catalog;
  std::string error;
  EXPECT_FALSE(ParseCatalog("<catalog>" + deep + "</catalog>", &catalog, &error));
  // The tags balance, so the message is checked to make sure that depth caused the refusal.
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
  // The comparison is byte for byte: CRLF after the declaration and at the end, explicit closing
  // tags even for empty elements, no l for a zero length, escaped markup characters, and names in
  // UTF-8.
  EXPECT_EQ(WriteCatalogText(catalog),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<catalog><p n=\"\\configure\\\"><f n=\"install_conf.xml\" l=\"838\"></f></p>"
            "<f n=\"empty.txt\"></f>"
            "<p n=\"\\skin\\\"><p n=\"\\skin\\default\\\"><f n=\"a&amp;b&lt;c&gt;&quot;d&quot;.txt\" l=\"5\"></f></p></p>"
            "<f n=\"\xE4\xB8\xAD\xE6\x96\x87.dll\" l=\"7\"></f></catalog>\r\n");
}

TEST(CatalogWrite, ParsesBackToTheSameTree) {
  PackageCatalog catalog;
  // XML parsers normally turn a literal tab or newline inside an attribute into a space, so this
  // name tests that both come back unchanged.
  catalog.root.AddFile(L"tab\there\nnewline");
  CatalogFolder& a = catalog.root.AddFolder(L"\\a b\\");
  a.AddFile(L"'quote'", 1);
  a.AddFolder(L"\\a b\\c\\");
  catalog.root.AddFile(L"last", UINT32_MAX + 2ull);
  PackageCatalog back;
  ASSERT_TRUE(ParseCatalog(WriteCatalogText(catalog), &back));
  EXPECT_EQ(WriteCatalogText(back), WriteCatalogText(catalog));
  // Equal texts alone would miss a value that the writer itself loses, so these checks compare
  // with the original values. Cut to 32 bits, the length below would be 1.
  EXPECT_EQ(back.root.files[0].name, L"tab\there\nnewline");
  EXPECT_EQ(back.root.files[1].length, UINT32_MAX + 2ull);
}

TEST(CatalogWrite, SaveWritesTheFile) {
  testing::ScratchDir dir;
  PackageCatalog catalog;
  catalog.root.AddFile(L"x", 1);
  std::wstring path = testing::Wide(dir.path() / "cat.xml");
  ASSERT_TRUE(SaveCatalog(catalog, path));
  EXPECT_EQ(testing::ReadBytes(dir.path() / "cat.xml"), WriteCatalogText(catalog));
  // The folder "missing" was never created, so saving must report failure.
  EXPECT_FALSE(SaveCatalog(catalog, testing::Wide(dir.path() / "missing" / "cat.xml")));
}

}  // namespace
}  // namespace zem::package
