// How the uninstall entry's values for Programs and Features are computed.
#include "system/uninstall_entry.h"

#include <gtest/gtest.h>

#include "system/link_scope.h"

namespace zem::system {
namespace {

// Checks the pure conversions behind the uninstall entry (size, date, version) and the text form
// of a link scope, mostly with tables of input and expected result. No registry is needed, as the
// functions take plain values.
TEST(UninstallEntryTest, EstimatedSizeIsInKbRoundedUp) {
  // 1025 bytes need a second KB. One byte above 0xFFFFFFFF KB would round up to 2^32, which a
  // DWORD cannot hold, so the result stays at the maximum. With UINT64_MAX, adding 1023 before
  // dividing would wrap around.
  const std::pair<uint64_t, DWORD> cases[] = {
      {0, 0},           {1, 1},
      {1023, 1},        {1024, 1},
      {1025, 2},        {154140672, 150528},  // 147 MB
      {0xFFFFFFFFull * 1024, 0xFFFFFFFFu},   {0xFFFFFFFFull * 1024 + 1, 0xFFFFFFFFu},
      {UINT64_MAX, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(EstimatedSizeKiB(c.first), c.second) << c.first;
}

TEST(UninstallEntryTest, InstallDateIsYyyymmdd) {
  SYSTEMTIME date = {};
  date.wYear = 2026;
  date.wMonth = 3;
  date.wDay = 7;
  EXPECT_EQ(InstallDateText(date), L"20260307");
  date.wMonth = 12;
  date.wDay = 31;
  EXPECT_EQ(InstallDateText(date), L"20261231");
}

TEST(UninstallEntryTest, VersionPartsAreTheFirstTwoNumbers) {
  // Digits are read as decimal up to the first other character, so "07.08" gives 7 and 8. In "4
  // .5" the space ends the parse before the dot, leaving minor 0. A number too large for a DWORD
  // is capped, and the minor part is still read.
  struct {
    const wchar_t* version;
    DWORD major, minor;
  } const cases[] = {
      {L"1.0.0.1", 1, 0},   {L"3.12.0.7", 3, 12}, {L"12", 12, 0},       {L"2.", 2, 0},
      {L"", 0, 0},          {L"v2.1", 0, 0},      {L"2.x", 2, 0},       {L"07.08", 7, 8},
      {L"99999999999.5", 0xFFFFFFFFu, 5},         {L"4 .5", 4, 0},
  };
  for (const auto& c : cases) {
    const VersionParts parts = ParseVersionParts(c.version);
    EXPECT_EQ(parts.major, c.major) << (&c - cases);
    EXPECT_EQ(parts.minor, c.minor) << (&c - cases);
  }
}

TEST(LinkScopeTest, TextsReadBack) {
  for (LinkScope scope : {LinkScope::kCurrentUser, LinkScope::kAllUsers}) {
    EXPECT_EQ(LinkScopeFromText(LinkScopeText(scope)), scope);
  }
  // Case is ignored but the whole word must match; unknown text falls back to the current user.
  EXPECT_EQ(LinkScopeFromText(L"ALLUSERS"), LinkScope::kAllUsers);
  EXPECT_EQ(LinkScopeFromText(L"AllUsersX"), LinkScope::kCurrentUser);
  EXPECT_EQ(LinkScopeFromText(L""), LinkScope::kCurrentUser);
}

// The test process is no SYSTEM process: its links are its user's.
TEST(LinkScopeTest, ThisProcessIsTheCurrentUsers) { EXPECT_EQ(LinkScopeOfThisRun(), LinkScope::kCurrentUser); }

}  // namespace
}  // namespace zem::system
