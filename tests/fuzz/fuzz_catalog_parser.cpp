// Parses arbitrary text as a catalog; what parses must write back to a text
// that parses to the same tree, and walk without trouble; every entry the
// path check lets through stays inside the destination.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "package/catalog_walk.h"
#include "package/package_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zem::package::PackageCatalog catalog;
  if (!zem::package::ParseCatalog(reinterpret_cast<const char*>(data), size, &catalog)) return 0;
  std::string text = zem::package::WriteCatalogText(catalog);
  zem::package::PackageCatalog again;
  if (!zem::package::ParseCatalog(text, &again)) abort();
  if (zem::package::WriteCatalogText(again) != text) abort();
  uint64_t offset = 0;
  zem::package::WalkSteps steps;
  // Whatever the path check lets through stays inside the destination once
  // joined as extraction joins it.
  const std::wstring destination = L"C:\\Program Files\\ZEM";
  steps.folder_step = [&](zem::package::CatalogFolder& folder) {
    if (zem::package::IsContainedRelativePath(folder.path) &&
        !zem::package::IsPathInsideFolder(destination, destination + folder.path)) {
      abort();
    }
  };
  steps.file_step = [&](zem::package::CatalogFolder& parent, zem::package::CatalogFile& file) {
    offset += file.length;
    const std::wstring relative = zem::package::FileRelativePath(parent, file);
    if (zem::package::IsContainedRelativePath(relative) &&
        !zem::package::IsPathInsideFolder(destination, destination + relative)) {
      abort();
    }
  };
  zem::package::WalkCatalog(again, steps);
  return 0;
}
