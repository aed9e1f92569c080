// A roll back puts back only the product's own links: the target read from
// a shell link's bytes (base/shell_link_target.h), on a link the product's
// code saved under Wine and on links damaged or made by hand, and the
// decision over each kept link (base/snapshot_link_rules.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/shell_link_target.h"
#include "base/snapshot_link_rules.h"
#include "base/utf.h"

namespace zem {
namespace {

// The desktop link system/shortcut.cpp saved (IShellLink under Wine 8) for
// a client in C:\Program Files\ZEM Demo: item ids, a location with an ANSI
// local path only, and the icon location.
const char kWineClientLinkHex[] =
    "4c0000000114020000000000c000000000000046c3000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000001000000000000000000000000000000f90014001f00e04fd020ea3a6910a2d808002b30309d190023433a5c00000000"
    "0000000000000000000000000000004e00310000000000925de65a100050726f6772616d2046696c6573003200000000000000925de6"
    "5a925de65a00000000500072006f006700720061006d002000460069006c006500730000001c0040003100000000000000000010005a"
    "454d2044656d6f000028000000000000000000000000000000000000005a0045004d002000440065006d006f00000018003c00320000"
    "0000000000000000005a454d2e6578650026000000000000000000000000000000000000005a0045004d002e00650078006500000016"
    "000000500000001c000000010000001c0000002d000000000000004f0000001100000003000000000000431000000000433a5c50726f"
    "6772616d2046696c65735c5a454d2044656d6f5c5a454d2e6578650000220043003a005c00500072006f006700720061006d00200046"
    "0069006c00650073005c005a0045004d002000440065006d006f005c005a0045004d002e00650078006500000000000000";
const wchar_t kWineClientTarget[] = L"C:\\Program Files\\ZEM Demo\\ZEM.exe";

std::string FromHex(const char* hex) {
  std::string bytes;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (const char* at = hex; at[0] && at[1]; at += 2) bytes += static_cast<char>(digit(at[0]) * 16 + digit(at[1]));
  return bytes;
}

void Put32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}
void Append16(std::string* bytes, uint32_t value) {
  *bytes += static_cast<char>(value & 0xff);
  *bytes += static_cast<char>(value >> 8);
}
void Append32(std::string* bytes, uint32_t value) {
  Append16(bytes, value & 0xffff);
  Append16(bytes, value >> 16);
}
void AppendUtf16Z(std::string* bytes, const std::wstring& text) {
  for (wchar_t c : text) Append16(bytes, static_cast<uint32_t>(c));
  Append16(bytes, 0);
}

// A link as Windows saves one, made by hand: no item ids, a location with
// both the ANSI and the Unicode local path (header 0x24), and, when given,
// an environment-variable block naming |environment_target|.
std::string HandMadeLink(const std::string& ansi_path, const std::wstring& unicode_path,
                         const std::optional<std::wstring>& environment_target = std::nullopt) {
  std::string link = FromHex("4c0000000114020000000000c000000000000046");
  Append32(&link, 0x2 | 0x80 | (environment_target ? 0x200 : 0));  // location, Unicode, environment block
  link.resize(0x4C, '\0');
  std::string info(0x24, '\0');
  const std::string volume = FromHex("10000000030000000000000010000000") + std::string(1, '\0');
  const uint32_t volume_at = 0x24, base_at = volume_at + static_cast<uint32_t>(volume.size());
  const uint32_t suffix_at = base_at + static_cast<uint32_t>(ansi_path.size()) + 1;
  const uint32_t base_unicode_at = suffix_at + 1;
  const uint32_t suffix_unicode_at = base_unicode_at + 2 * static_cast<uint32_t>(unicode_path.size() + 1);
  info += volume + ansi_path + std::string(2, '\0');
  AppendUtf16Z(&info, unicode_path);
  Append16(&info, 0);
  Put32(&info, 4, 0x24);
  Put32(&info, 8, 1);
  Put32(&info, 12, volume_at);
  Put32(&info, 16, base_at);
  Put32(&info, 24, suffix_at);
  Put32(&info, 28, base_unicode_at);
  Put32(&info, 32, suffix_unicode_at);
  Put32(&info, 0, static_cast<uint32_t>(info.size()));
  link += info;
  if (environment_target) {
    std::string block;
    Append32(&block, 0x314);
    Append32(&block, 0xA0000001);
    block.resize(8 + 260, '\0');
    AppendUtf16Z(&block, *environment_target);
    block.resize(0x314, '\0');
    link += block;
  }
  Append32(&link, 0);
  return link;
}

size_t LinkInfoAt(const std::string& link) {
  return 0x4C + 2 + (static_cast<unsigned char>(link[0x4C]) | static_cast<unsigned char>(link[0x4D]) << 8);
}

TEST(ShellLinkTarget, ReadsTheTargetOfLinksTheProductSaves) {
  const std::string wine = FromHex(kWineClientLinkHex);
  ASSERT_EQ(wine.size(), 481u);
  EXPECT_EQ(ReadShellLinkTarget(wine), std::optional<std::wstring>(kWineClientTarget));
  // Windows keeps the Unicode path beside the ANSI one, and reads it.
  EXPECT_EQ(ReadShellLinkTarget(HandMadeLink("C:\\ZEM\\ZEM.exe", L"C:\\ZEM\\Zem-\u00e9.exe")),
            std::optional<std::wstring>(L"C:\\ZEM\\Zem-\u00e9.exe"));
  // An ANSI path with other than ASCII needs the system's code page.
  std::string ansi = wine;
  ansi[ansi.find("Demo", LinkInfoAt(wine))] = static_cast<char>(0xC4);
  EXPECT_EQ(ReadShellLinkTarget(ansi), std::nullopt);
  auto latin1 = [](std::string_view text) -> std::optional<std::wstring> {
    std::wstring wide;
    for (unsigned char c : text) wide += static_cast<wchar_t>(c);
    return wide;
  };
  EXPECT_EQ(ReadShellLinkTarget(ansi, latin1),
            std::optional<std::wstring>(L"C:\\Program Files\\ZEM \u00c4emo\\ZEM.exe"));
  // An environment-variable block naming the same path, or another.
  EXPECT_EQ(ReadShellLinkTarget(HandMadeLink("C:\\ZEM\\ZEM.exe", L"C:\\ZEM\\ZEM.exe", L"c:\\zem\\zem.exe")),
            std::optional<std::wstring>(L"C:\\ZEM\\ZEM.exe"));
  EXPECT_EQ(ReadShellLinkTarget(HandMadeLink("C:\\ZEM\\ZEM.exe", L"C:\\ZEM\\ZEM.exe", L"%TEMP%\\evil.exe")),
            std::nullopt);
}

TEST(ShellLinkTarget, RefusesBytesThatAreNotAWholeLink) {
  const std::string wine = FromHex(kWineClientLinkHex);
  // Every cut of the link, and the link with anything at all in front.
  for (size_t size = 0; size < wine.size(); ++size) {
    EXPECT_EQ(ReadShellLinkTarget(wine.substr(0, size)), std::nullopt) << "cut to " << size;
  }
  EXPECT_EQ(ReadShellLinkTarget("MZ" + wine), std::nullopt);
  const size_t info = LinkInfoAt(wine);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"header size", 0, 0x4D},
      {"class id", 4, 0x00021402},
      {"item id list past the end", 0x4C, 0x0014fff9},  // the first item's size (0x14) kept
      {"items that run past their list", 0x4C, 0x001400f0},
      {"location size past the end", info, 0x5000},
      {"location header past its size", info + 4, 0x60},
      {"local path offset past the location", info + 16, 0x50},
      {"local path offset inside the header", info + 16, 0x8},
      {"suffix offset past the location", info + 24, 0x1000},
      {"no local path", info + 8, 0x2},
      {"no location", 20, 0xc1},
      {"location ignored", 20, 0x1c3},
      {"a string that runs past the end", info + 0x50, 0x0043ffff},  // its first character ('C') kept
  };
  for (const Case& c : cases) {
    std::string bad = wine;
    Put32(&bad, c.at, c.value);
    EXPECT_EQ(ReadShellLinkTarget(bad), std::nullopt) << c.what;
  }
  // A local path that never ends inside the location.
  std::string unended = wine;
  unended[info + 0x4F] = 'x';
  unended[info + 0x4E] = 'x';
  EXPECT_EQ(ReadShellLinkTarget(unended), std::nullopt);
}

TEST(SnapshotLinkRules, PutsBackOnlyProductLinksAtProductLinkPaths) {
  using A = SnapshotLinkAction;
  const std::wstring folder = L"C:\\Program Files\\ZEM";
  const std::vector<std::wstring> allowed = {
      L"C:\\users\\ann\\Desktop\\Nubiset.lnk",
      L"C:\\users\\ann\\Start Menu\\Programs\\Nubiset\\Nubiset.lnk",
      L"C:\\users\\Public\\Desktop\\Nubiset.lnk",
  };
  const ProductLinkPlaces places = {allowed, {}};
  const std::wstring desktop = allowed[0];
  const std::optional<std::wstring> client = folder + L"\\ZEM.exe";
  struct Case {
    const char* what;
    std::wstring path;
    std::optional<std::wstring> target;
    A action;
  } cases[] = {
      {"the client link", desktop, client, A::kRestore},
      {"the uninstaller link in the group", allowed[1], folder + L"\\uninst.exe", A::kRestore},
      {"the path in other letter case", L"c:\\USERS\\ann\\desktop\\nubiset.LNK", client, A::kRestore},
      {"a target deeper in the folder", allowed[2], folder + L"\\source\\icons\\uninst.ico", A::kRestore},
      {"another path", L"C:\\Program Files\\ZEM\\GlyphMotion.dll", client, A::kSkipNotALinkPath},
      {"another link in the link folder", L"C:\\users\\ann\\Desktop\\Other.lnk", client, A::kSkipNotALinkPath},
      {"a path climbing out", L"C:\\users\\ann\\Desktop\\..\\Desktop\\Nubiset.lnk", client, A::kSkipNotALinkPath},
      {"a path that is not local", L"\\\\?\\C:\\users\\ann\\Desktop\\Nubiset.lnk", client, A::kSkipNotALinkPath},
      {"bytes that are no link", desktop, std::nullopt, A::kSkipNotAProductLink},
      {"a target elsewhere", desktop, L"C:\\Windows\\System32\\cmd.exe", A::kSkipNotAProductLink},
      {"a target in a folder of a longer name", desktop, L"C:\\Program Files\\ZEM2\\ZEM.exe", A::kSkipNotAProductLink},
      {"the folder itself", desktop, folder, A::kSkipNotAProductLink},
      {"a target climbing out", desktop, folder + L"\\..\\Evil\\x.exe", A::kSkipNotAProductLink},
      {"a target with the other slash", desktop, folder + L"\\a/../../../Windows\\x.exe", A::kSkipNotAProductLink},
      {"a stream of a file", desktop, folder + L"\\ZEM.exe:hidden", A::kSkipNotAProductLink},
      {"a relative target", desktop, L"ZEM.exe", A::kSkipNotAProductLink},
      {"a network target", desktop, L"\\\\server\\share\\ZEM.exe", A::kSkipNotAProductLink},
      {"an empty component", desktop, L"C:\\Program Files\\ZEM\\\\ZEM.exe", A::kSkipNotAProductLink},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideSnapshotLinkRestore(c.path, places, c.target, folder), c.action) << c.what;
  }
  // The install folder as the snapshot names it, with or without a
  // trailing backslash; no folder at all restores nothing.
  EXPECT_EQ(DecideSnapshotLinkRestore(desktop, places, client, folder + L"\\"), A::kRestore);
  EXPECT_EQ(DecideSnapshotLinkRestore(desktop, places, client, L""), A::kSkipNotAProductLink);
  // The bytes decide through their target: the product's link, and the
  // same link pointing one letter out of the folder.
  const std::string wine = FromHex(kWineClientLinkHex);
  EXPECT_EQ(DecideSnapshotLinkRestore(desktop, places, ReadShellLinkTarget(wine), L"C:\\Program Files\\ZEM Demo"),
            A::kRestore);
  std::string moved = wine;
  moved[moved.find("Demo", LinkInfoAt(wine))] = 'd';
  EXPECT_EQ(DecideSnapshotLinkRestore(desktop, places, ReadShellLinkTarget(moved), L"C:\\Program Files\\ZEM Demo"),
            A::kRestore)
      << "letter case is no other folder";
  moved[moved.find("demo", LinkInfoAt(wine)) + 3] = 'x';
  EXPECT_EQ(DecideSnapshotLinkRestore(desktop, places, ReadShellLinkTarget(moved), L"C:\\Program Files\\ZEM Demo"),
            A::kSkipNotAProductLink);

  // A link that was not there is removed at the product's paths only.
  EXPECT_EQ(DecideSnapshotLinkRemoval(allowed[1], places), A::kRemove);
  EXPECT_EQ(DecideSnapshotLinkRemoval(L"C:\\Program Files\\ZEM\\GlyphMotion.dll", places), A::kSkipNotALinkPath);

  // Before the link names are known, a ".lnk" name right in one of the
  // link folders.
  const ProductLinkPlaces folders_only = {{}, {L"C:\\users\\ann\\Desktop", L"C:\\users\\ann\\Programs\\Nubiset\\"}};
  struct FolderCase {
    const wchar_t* path;
    A action;
  } folder_cases[] = {
      {L"C:\\users\\ann\\Desktop\\Nubiset.lnk", A::kRestore},
      {L"C:\\users\\ann\\programs\\nubiset\\\u5e2e\u52a9.LNK", A::kRestore},
      {L"C:\\users\\ann\\Desktop\\GlyphMotion.dll", A::kSkipNotALinkPath},
      {L"C:\\users\\ann\\Desktop\\.lnk", A::kSkipNotALinkPath},
      {L"C:\\users\\ann\\Desktop\\sub\\Nubiset.lnk", A::kSkipNotALinkPath},
      {L"C:\\users\\ann\\Programs\\Nubiset.lnk", A::kSkipNotALinkPath},
      {L"C:\\users\\ann\\Desktop\\..\\Nubiset.lnk", A::kSkipNotALinkPath},
  };
  for (const FolderCase& c : folder_cases) {
    EXPECT_EQ(DecideSnapshotLinkRestore(c.path, folders_only, client, folder), c.action) << WideToUtf8(c.path);
  }
  for (A action : {A::kRestore, A::kRemove, A::kSkipNotALinkPath, A::kSkipNotAProductLink}) {
    EXPECT_NE(std::wstring(DescribeSnapshotLinkAction(action)), L"?");
  }
}

}  // namespace
}  // namespace zem
