/*
 * Locates a catalog and its data stream among a module's resources and answers questions about the
 * catalog's files. LoadEmbeddedPackage is the common first step: the size and file queries call
 * it, then parse the copied catalog text without reading the data stream. The queries keep nothing
 * between calls, so each one loads and parses again.
 */
#include "app/embedded_package.h"

#include <cstring>

#include "package/catalog_walk.h"
#include "package/package_catalog.h"

namespace zem::app {

bool FindResourceBytes(HMODULE module, const wchar_t* type, int id, const uint8_t** bytes,
                       DWORD* size) {
  wchar_t name[16];
  // The "#130" form makes FindResourceW look up the integer ID 130. The longest int takes 11
  // characters, so 16 leaves room for "#" and the terminator.
  wsprintfW(name, L"#%d", id);
  HRSRC info = ::FindResourceW(module, name, type);
  if (!info) return false;
  DWORD length = ::SizeofResource(module, info);
  HGLOBAL loaded = ::LoadResource(module, info);  // not freed: part of the image
  const void* locked = loaded ? ::LockResource(loaded) : nullptr;
  if (!locked || length == 0) return false;
  *bytes = static_cast<const uint8_t*>(locked);
  *size = length;
  return true;
}

PackageLoad LoadEmbeddedPackage(HMODULE module, int catalog_id, int data_id,
                                EmbeddedPackage* package) {
  *package = EmbeddedPackage();
  const uint8_t* bytes = nullptr;
  DWORD size = 0;
  if (!FindResourceBytes(module, L"XML", catalog_id, &bytes, &size)) {
    return PackageLoad::kCatalogMissing;
  }
  // Text ends at the first NUL, as for a terminated copy.
  const void* nul = std::memchr(bytes, 0, size);
  size_t text_length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes) : size;
  // A resource that starts with a NUL has a size but no text, and counts as missing.
  if (text_length == 0) return PackageLoad::kCatalogMissing;
  package->catalog.assign(reinterpret_cast<const char*>(bytes), text_length);
  // bytes and size can be reused because the catalog text has already been copied.
  if (!FindResourceBytes(module, L"DATA", data_id, &bytes, &size)) {
    package->catalog.clear();
    return PackageLoad::kDataMissing;
  }
  package->data = bytes;
  package->data_size = size;
  return PackageLoad::kLoaded;
}

uint64_t EmbeddedPackageContentBytes(HMODULE module, int catalog_id, int data_id) {
  EmbeddedPackage package;
  if (LoadEmbeddedPackage(module, catalog_id, data_id, &package) != PackageLoad::kLoaded) return 0;
  package::PackageCatalog catalog;
  if (!package::ParseCatalog(package.catalog, &catalog)) return 0;
  return package::CatalogContentBytes(catalog.root);
}

std::vector<PackageFileEntry> EmbeddedPackageFiles(HMODULE module, int catalog_id, int data_id) {
  std::vector<PackageFileEntry> files;
  EmbeddedPackage package;
  if (LoadEmbeddedPackage(module, catalog_id, data_id, &package) != PackageLoad::kLoaded) return files;
  package::PackageCatalog catalog;
  if (!package::ParseCatalog(package.catalog, &catalog)) return files;
  package::WalkSteps steps;
  // Leading separators are stripped so that "\bin\a.dll" is listed as "bin\a.dll", a path relative
  // to the extraction folder.
  steps.file_step = [&files](package::CatalogFolder& parent, package::CatalogFile& file) {
    std::wstring relative = package::FileRelativePath(parent, file);
    while (!relative.empty() && (relative.front() == L'\\' || relative.front() == L'/')) relative.erase(0, 1);
    files.push_back(PackageFileEntry{relative, file.length});
  };
  // The walk's result is dropped: files holds whatever file_step was called for.
  static_cast<void>(package::WalkCatalog(catalog, steps));
  return files;
}

std::vector<std::wstring> EmbeddedPackageFilePaths(HMODULE module, int catalog_id, int data_id) {
  std::vector<std::wstring> paths;
  // The temporary vector lives until the loop ends, so its paths can be moved out.
  for (PackageFileEntry& file : EmbeddedPackageFiles(module, catalog_id, data_id)) paths.push_back(std::move(file.path));
  return paths;
}

const wchar_t* DescribePackageLoad(PackageLoad result) {
  switch (result) {
    case PackageLoad::kLoaded:
      return L"loaded";
    case PackageLoad::kCatalogMissing:
      return L"catalog resource missing or empty";
    case PackageLoad::kDataMissing:
      return L"data resource missing or empty";
  }
  // Reached only by a value outside the enum.
  return L"?";
}

}  // namespace zem::app
