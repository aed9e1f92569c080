// The packages an installer carries in its own resources: a catalog of
// type "XML" and a data stream of type "DATA", each named by its number
// ("#130", "#129" for the setup module; "#132", "#131" for the product).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zem::app {

struct EmbeddedPackage {
  std::string catalog;            // the catalog's bytes (UTF-8 text)
  const uint8_t* data = nullptr;  // the data stream; lives as long as the module
  uint32_t data_size = 0;
};

enum class PackageLoad {
  kLoaded,
  kCatalogMissing,  // no catalog resource, or its text is empty
  kDataMissing,     // no data resource, or it is empty
};

// The bytes of resource "#id" of |type| in |module|'s mapped image; false
// when missing or empty.
[[nodiscard]] bool FindResourceBytes(HMODULE module, const wchar_t* type, int id,
                                     const uint8_t** bytes, DWORD* size);

// Finds both resources in |module|. The catalog is copied; the data stays
// in the module's mapped image.
PackageLoad LoadEmbeddedPackage(HMODULE module, int catalog_id, int data_id,
                                EmbeddedPackage* package);

const wchar_t* DescribePackageLoad(PackageLoad result);

// The sum of the file lengths that the catalog of the package
// (|catalog_id|, |data_id|) in |module| lists: what the package occupies
// once extracted. 0 when the package is missing or its catalog does not
// parse.
uint64_t EmbeddedPackageContentBytes(HMODULE module, int catalog_id, int data_id);

// The paths of the files that catalog lists, relative to the folder it is
// extracted into (catalog form); empty when it is missing or does not
// parse.
std::vector<std::wstring> EmbeddedPackageFilePaths(HMODULE module, int catalog_id, int data_id);

// The same paths with each file's length, as the catalog lists them.
struct PackageFileEntry {
  std::wstring path;
  uint64_t bytes = 0;
};
std::vector<PackageFileEntry> EmbeddedPackageFiles(HMODULE module, int catalog_id, int data_id);

}  // namespace zem::app
