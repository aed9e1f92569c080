// The installer's check of its own packages: each embedded package (catalog
// XML/n and data DATA/n, app/embedded_package.h) travels with the SHA-256
// of its catalog and of its data in a resource of its own (type "SHA256",
// written at build time by cmake/package_hash.cmake: two lines of 64 hex
// digits, catalog first). A download cut short or a byte flipped on a
// mirror then shows before anything is unpacked, instead of as a failed or
// empty extraction.
//
// The data is hashed where it lies in the mapped image: nothing is copied.
// The system's SHA-256 provider must be there for a check to count
// (without it a package is unchecked); the hashing itself uses the
// processor's SHA instructions where it has them (base/
// sha256_instructions.h), the provider otherwise.
//
// Threads: any; it only reads the module's resources.
#pragma once

#include <windows.h>

#include <string>

namespace zem::app {

enum class PackageCheck {
  kIntact,     // both hashes match
  kDamaged,    // a hash differs, or a resource is missing or unreadable
  kUnchecked,  // the system could not hash (no SHA-256 provider): unknown
};

// Checks the package XML/|catalog_id| + DATA/|data_id| of |module| against
// SHA256/|hash_id|. |detail| (optional) says what differed or failed, for
// the trace.
[[nodiscard]] PackageCheck CheckEmbeddedPackage(HMODULE module, int catalog_id, int data_id,
                                                int hash_id, std::wstring* detail);

// What the installer's own packages were found to be.
struct InstallerPackagesCheck {
  PackageCheck setup_module = PackageCheck::kUnchecked;
  PackageCheck product = PackageCheck::kUnchecked;
  std::wstring detail;  // of the first package that is not intact
};

// Checks the setup module, then the product.
InstallerPackagesCheck CheckInstallerPackages(HMODULE module);

// The notice of a damaged installer (UI string 790, captioned 716) in the
// skin's language, for a run that shows windows. The setup module's string
// table cannot be trusted when the setup module itself is damaged, so the
// program carries its own copy of both texts (the same as the table's).
void ShowDamagedInstallerNotice(bool from_string_table);

// The program's own copies of UI strings 790 and 716.
inline constexpr wchar_t kInstallerDamagedText[] =
    L"\x5B89\x88C5\x7A0B\x5E8F\x5DF2\x635F\x574F\xFF0C\x8BF7\x91CD\x65B0\x4E0B\x8F7D\x3002";
inline constexpr wchar_t kErrorTitleText[] = L"\x9519\x8BEF";

}  // namespace zem::app
