#include "package/catalog_walk.h"

#include <gtest/gtest.h>

#include "base/file_system.h"
#include "base/utf.h"

namespace zem::package {
namespace {

// The setup module's shape: the root-level skin_core.dll stands between
// \skin\ and \source\ in the document but comes last in the walk.
const char kSetupModuleShape[] =
    "<catalog><p n=\"\\configure\\\"><f n=\"install_conf.xml\" l=\"838\"></f></p>"
    "<p n=\"\\skin\\\"><p n=\"\\skin\\default\\\"><f n=\"a.xml\" l=\"1\"></f></p></p>"
    "<f n=\"skin_core.dll\" l=\"9\"></f>"
    "<p n=\"\\source\\\"><p n=\"\\source\\icons\\\"><f n=\"install1.ico\" l=\"4\"></f></p></p>"
    "</catalog>";

std::vector<std::string> Trace(PackageCatalog& catalog, const std::function<bool()>& stop = {}) {
  std::vector<std::string> events;
  WalkSteps steps;
  steps.folder_step = [&](CatalogFolder& f) { events.push_back("dir " + WideToUtf8(f.path)); };
  steps.pause_gate = [&] { events.push_back("gate"); };
  steps.file_step = [&](CatalogFolder& parent, CatalogFile& file) {
    events.push_back("file " + WideToUtf8(FileRelativePath(parent, file)));
  };
  steps.should_stop = stop;
  static_cast<void>(WalkCatalog(catalog, steps));  // the events show where it stopped
  return events;
}

TEST(CatalogWalk, SubFoldersFirstThenOwnFilesWithAGateBeforeEach) {
  PackageCatalog catalog;
  ASSERT_TRUE(ParseCatalog(kSetupModuleShape, &catalog));
  EXPECT_EQ(Trace(catalog), (std::vector<std::string>{
                                "dir \\configure\\", "gate", "file \\configure\\install_conf.xml",
                                "dir \\skin\\", "dir \\skin\\default\\", "gate",
                                "file \\skin\\default\\a.xml", "dir \\source\\",
                                "dir \\source\\icons\\", "gate", "file \\source\\icons\\install1.ico",
                                "gate", "file \\skin_core.dll"}));
}

TEST(CatalogWalk, StopIsCheckedBeforeEveryFolderAndFile) {
  PackageCatalog catalog;
  ASSERT_TRUE(ParseCatalog(kSetupModuleShape, &catalog));
  std::vector<std::string> events;
  int budget = 0;
  WalkSteps steps;
  steps.folder_step = [&](CatalogFolder&) { events.push_back("step"); };
  steps.file_step = [&](CatalogFolder&, CatalogFile&) { events.push_back("step"); };
  steps.pause_gate = [&] { events.push_back("gate"); };
  steps.should_stop = [&] {
    events.push_back("check");
    return budget-- <= 0;
  };
  for (int allowed = 0; allowed <= 20; ++allowed) {
    events.clear();
    budget = allowed;
    bool finished = WalkCatalog(catalog, steps);
    // Each step directly follows a check (the gate may stand between).
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i] != "step") continue;
      size_t j = i;
      while (j > 0 && events[j - 1] == "gate") --j;
      ASSERT_GT(j, 0u);
      EXPECT_EQ(events[j - 1], "check") << "step " << i << " with budget " << allowed;
    }
    // A stop ends the walk at once: nothing after the refusing check.
    if (!finished) {
      EXPECT_EQ(events.back(), "check");
    }
  }
  budget = 1000;
  EXPECT_TRUE(WalkCatalog(catalog, steps));
}

TEST(CatalogWalk, DestinationPaths) {
  PackageCatalog catalog;
  ASSERT_TRUE(ParseCatalog(
      "<catalog><p n=\"\\skin\\\"><f n=\"a\" l=\"1\"></f></p><p n=\"\\bare\"><f n=\"b\" l=\"1\"></f></p>"
      "<f n=\"c\" l=\"1\"></f></catalog>",
      &catalog));
  const std::wstring d = L"D";
  EXPECT_EQ(FolderDestinationPath(d, catalog.root.folders[0]), NativePath(L"D\\skin\\"));
  EXPECT_EQ(FileDestinationPath(d, catalog.root.folders[0], catalog.root.folders[0].files[0]),
            NativePath(L"D\\skin\\a"));
  // A folder written without its trailing backslash joins its files' names.
  EXPECT_EQ(FileDestinationPath(d, catalog.root.folders[1], catalog.root.folders[1].files[0]),
            NativePath(L"D\\bareb"));
  // Root-level files get a single backslash.
  EXPECT_EQ(FileDestinationPath(d, catalog.root, catalog.root.files[0]), NativePath(L"D\\c"));
}

TEST(CatalogWalk, ContainedRelativePaths) {
  struct Case {
    const wchar_t* path;
    bool contained;
  } cases[] = {
      {L"\\skin\\default\\a.xml", true},
      {L"\\a..b\\c", true},
      {L"\\.hidden", true},
      {L"\\dir\\\\double", true},
      {L"\\..\\evil", false},
      {L"\\a\\..\\..\\evil", false},
      {L"\\a/../../evil", false},
      {L"\\..", false},
      {L"\\...\\x", false},
      {L"\\. .\\x", false},
      {L"\\.\\x", false},
      {L"\\C:\\Windows\\x", false},
      {L"\\file.txt:stream", false},
      {L"\\a\\ \\b", false},
      // Names Windows opens as devices, whatever follows the first dot and
      // with the trailing dots and spaces it strips.
      {L"\\CON", false},
      {L"\\con", false},
      {L"\\bin\\nul.txt", false},
      {L"\\CON.tar.gz", false},
      {L"\\CON .\\x", false},
      {L"\\aux.", false},
      {L"\\Prn", false},
      {L"\\x/AUX.dll", false},
      {L"\\com1", false},
      {L"\\COM9.log", false},
      {L"\\lPt5", false},
      {L"\\LPT9 .txt", false},
      {L"\\COM\u00B9", false},
      // Names that only look like them.
      {L"\\COM0", true},
      {L"\\LPT0.txt", true},
      {L"\\CONSOLE", true},
      {L"\\com10", true},
      {L"\\nullable.txt", true},
      {L"\\ CON", true},
      {L"\\auxiliary\\a", true},
      {L"\\xCON.txt", true},
      // Joined to the destination by concatenation: without its leading
      // separator a path names a place beside the destination.
      {L"x\\", false},
      {L"x\\a.txt", false},
      {L"x", false},
      {L"ZEM2\\evil.dll", false},
      {L"/x/", true},
      {L"", true},  // the destination itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsContainedRelativePath(c.path), c.contained) << WideToUtf8(c.path);
  }
}

TEST(CatalogWalk, PathInsideFolderComparesCanonicalPrefixes) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* path;
    bool inside;
  } cases[] = {
      {L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZEM\\a.txt", true},
      {L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZEM", true},
      {L"C:\\Program Files\\ZEM\\", L"C:\\Program Files\\ZEM\\skin\\", true},
      {L"C:\\Program Files\\ZEM", L"c:/program files//zem/Skin/x", true},
      // Beside the destination, not in it.
      {L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZEMx\\", false},
      {L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZEM2\\a.dll", false},
      {L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZE", false},
      {L"C:\\Program Files\\ZEM", L"D:\\Program Files\\ZEM\\a", false},
      {L"C:\\", L"C:\\a", true},
      {L"", L"C:\\a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPathInsideFolder(c.folder, c.path), c.inside)
        << WideToUtf8(c.folder) << " / " << WideToUtf8(c.path);
  }
  // A catalog folder without its leading separator, joined as extraction
  // joins it, lands beside the destination.
  PackageCatalog catalog;
  ASSERT_TRUE(ParseCatalog(std::string("<catalog><p n=\"x\\\"><f n=\"a\" l=\"1\"></f></p></catalog>"),
                           &catalog));
  ASSERT_EQ(catalog.root.folders.size(), 1u);
  const CatalogFolder& folder = catalog.root.folders[0];
  EXPECT_FALSE(IsContainedRelativePath(folder.path));
  EXPECT_FALSE(IsPathInsideFolder(L"D\\ZEM", FolderDestinationPath(L"D\\ZEM", folder)));
  EXPECT_FALSE(IsContainedRelativePath(FileRelativePath(folder, folder.files[0])));
}

}  // namespace
}  // namespace zem::package
