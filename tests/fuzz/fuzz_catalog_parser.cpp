// Parses arbitrary text as a catalog; what parses must write back to a text
// that parses to the same tree, and walk without trouble.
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
  steps.file_step = [&](zem::package::CatalogFolder& parent, zem::package::CatalogFile& file) {
    offset += file.length;
    zem::package::IsContainedRelativePath(zem::package::FileRelativePath(parent, file));
  };
  zem::package::WalkCatalog(again, steps);
  return 0;
}
