/*
 * Compares the SHA-256 of each embedded resource with the text stored beside it and turns the
 * outcome into a verdict with a reason. The stored hashes are parsed before anything is hashed, so
 * a package without readable hashes counts as damaged at once. Both packages go through the same
 * check, and the notice to the user is a separate step left to the caller.
 */
#include "app/package_check.h"

#include <cstdint>

#include "app/embedded_package.h"
#include "app/resource_ids.h"
#include "base/sha256_instructions.h"
#include "base/win/sha256.h"
#include "config/win/ui_strings.h"

namespace zem::app {
namespace {

constexpr size_t kHexDigits = 64;

// The two hex lines of a hash resource: catalog, data. False when the text
// has not that form.
bool ParseHashResource(const uint8_t* bytes, DWORD size, std::string* catalog, std::string* data) {
  std::string text(reinterpret_cast<const char*>(bytes), size);
  const size_t line_end = text.find('\n');
  // The first line feed must be at index 64, so a CRLF text, with its feed at 65, is refused. The
  // size must reach 130, which is 2 * (64 + 1), so both substrings below are complete.
  if (line_end != kHexDigits || text.size() < 2 * (kHexDigits + 1)) return false;
  *catalog = text.substr(0, kHexDigits);
  *data = text.substr(kHexDigits + 1, kHexDigits);
  // Only lower-case digits pass, because the hashes are later compared as exact strings without
  // folding case.
  for (const std::string* hex : {catalog, data}) {
    if (hex->find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  }
  return true;
}

enum class Hashed { kMatches, kDiffers, kNoProvider };

Hashed CompareHash(const uint8_t* bytes, DWORD size, const std::string& expected) {
  // The system's provider decides whether the packages can be checked at
  // all; where the processor has SHA instructions the bytes are hashed
  // with them (several times faster than the provider under Wine: the
  // product is tens of MB), else by the provider.
  win::Sha256 hasher = win::Sha256::Create();
  if (!hasher) return Hashed::kNoProvider;
  win::Sha256Digest digest;
  // The provider hashes only when the instruction path returns false. If its Update or Finish
  // fails, the result is kNoProvider and not a mismatch, so a failing system does not make a
  // package look damaged.
  if (!Sha256WithInstructions(bytes, size, &digest) && (!hasher.Update(bytes, size) || !hasher.Finish(&digest))) {
    return Hashed::kNoProvider;
  }
  return win::Sha256Hex(digest) == expected ? Hashed::kMatches : Hashed::kDiffers;
}

PackageCheck Fail(std::wstring* detail, const std::wstring& why) {
  if (detail) *detail = why;
  return PackageCheck::kDamaged;
}

}  // namespace

PackageCheck CheckEmbeddedPackage(HMODULE module, int catalog_id, int data_id, int hash_id,
                                  std::wstring* detail) {
  const uint8_t* hash_bytes = nullptr;
  DWORD hash_size = 0;
  std::string catalog_hash, data_hash;
  if (!FindResourceBytes(module, L"SHA256", hash_id, &hash_bytes, &hash_size)) {
    return Fail(detail, L"no SHA-256 resource");
  }
  if (!ParseHashResource(hash_bytes, hash_size, &catalog_hash, &data_hash)) {
    return Fail(detail, L"the SHA-256 resource is unreadable");
  }
  struct Part {
    const wchar_t* type;
    int id;
    const std::string* expected;
    const wchar_t* name;
  } parts[] = {{L"XML", catalog_id, &catalog_hash, L"catalog"},
               {L"DATA", data_id, &data_hash, L"data"}};
  // The catalog comes first and the first failure returns, so the data is not hashed after a bad
  // catalog.
  for (const Part& part : parts) {
    const uint8_t* bytes = nullptr;
    DWORD size = 0;
    if (!FindResourceBytes(module, part.type, part.id, &bytes, &size)) {
      return Fail(detail, std::wstring(L"the ") + part.name + L" resource is missing");
    }
    switch (CompareHash(bytes, size, *part.expected)) {
      case Hashed::kMatches:
        break;
      case Hashed::kDiffers:
        return Fail(detail, std::wstring(L"the ") + part.name + L" does not match its SHA-256");
      case Hashed::kNoProvider:
        if (detail) *detail = L"no SHA-256 provider";
        return PackageCheck::kUnchecked;
    }
  }
  // Callers may reuse one string for several checks, so an earlier reason must not survive a
  // success.
  if (detail) detail->clear();
  return PackageCheck::kIntact;
}

InstallerPackagesCheck CheckInstallerPackages(HMODULE module) {
  InstallerPackagesCheck check;
  std::wstring detail;
  check.setup_module = CheckEmbeddedPackage(module, ZEM_IDR_SETUP_MODULE_XML, ZEM_IDR_SETUP_MODULE_DATA,
                                            ZEM_IDR_SETUP_MODULE_HASH, &detail);
  if (check.setup_module != PackageCheck::kIntact) check.detail = L"setup module: " + detail;
  check.product = CheckEmbeddedPackage(module, ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA,
                                       ZEM_IDR_PRODUCT_HASH, &detail);
  // The product is checked even when the setup module failed, but its reason is kept only if none
  // is there yet. The prefix makes an earlier reason non-empty, whatever the detail held.
  if (check.product != PackageCheck::kIntact && check.detail.empty()) {
    check.detail = L"product: " + detail;
  }
  return check;
}

void ShowDamagedInstallerNotice(bool from_string_table) {
  std::wstring text, title;
  if (from_string_table) {
    text = config::LoadUiString(config::kUiInstallerDamaged);
    title = config::LoadUiString(config::kUiErrorTitle);
  }
  // Each text falls back by itself, so a table that yields only one of them still gives a complete
  // message box.
  if (text.empty()) text = kInstallerDamagedText;
  if (title.empty()) title = kErrorTitleText;
  ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_ICONERROR | MB_OK | MB_SETFOREGROUND);
}

}  // namespace zem::app
