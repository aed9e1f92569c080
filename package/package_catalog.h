// The package catalog: an XML tree of folders and files with byte lengths.
//
// Document form (as written):
//   <?xml version="1.0" encoding="UTF-8"?>CRLF
//   <catalog><p n="\sub\"><f n="a.txt" l="12"></f></p><f n="b"></f></catalog>CRLF
// "p" is a folder whose "n" is its path below the packed root with a leading
// and a trailing backslash; "f" is a file whose "n" is its bare name and "l"
// its length (absent for an empty or unread file). Tag names are compared
// without letter case when parsing; other children are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zem::package {

struct CatalogFile {
  std::wstring name;
  uint64_t length = 0;  // 0 when "l" is absent
};

struct CatalogFolder {
  // The "n" text: "\a\b\" for a folder; empty when absent (the document
  // element normally has none).
  std::wstring path;
  std::vector<CatalogFolder> folders;  // document order
  std::vector<CatalogFile> files;      // document order

  // Document order of the children across both lists, so that a catalog is
  // written back with folders and files interleaved as they were met.
  enum class Kind : uint8_t { kFolder, kFile };
  std::vector<Kind> order;

  CatalogFolder& AddFolder(std::wstring folder_path);
  CatalogFile& AddFile(std::wstring file_name, uint64_t file_length = 0);
};

// Folders may nest this deep; deeper catalogs are refused when parsed (no
// real package comes near it, and it bounds the recursion of the walk).
inline constexpr int kMaxCatalogDepth = 512;

struct PackageCatalog {
  CatalogFolder root;  // the document element
};

// The sum of the lengths of every file in |folder| and below it: the
// product's size once installed (saturating at UINT64_MAX, which no real
// catalog comes near).
uint64_t CatalogContentBytes(const CatalogFolder& folder);

// Parses catalog text (UTF-8). False, with |error| set, when the text is not
// well-formed XML or has no document element. |out| is replaced.
[[nodiscard]] bool ParseCatalog(const char* text, size_t size, PackageCatalog* out, std::string* error = nullptr);
[[nodiscard]] bool ParseCatalog(const std::string& text, PackageCatalog* out, std::string* error = nullptr);

// The document text of |catalog| in the form above, with the root element
// named "catalog".
std::string WriteCatalogText(const PackageCatalog& catalog);

// Writes WriteCatalogText(catalog) to |path| (created or truncated).
[[nodiscard]] bool SaveCatalog(const PackageCatalog& catalog, const std::wstring& path);

// "l" as the format has it: the leading decimal digits of the text; no
// digits read as 0. A length is 64-bit (files of 4 GiB and more are packed
// like any other); values past 64 bits saturate at UINT64_MAX, which lies
// past the end of every data stream, so such a file is skipped.
uint64_t ParseLengthAttribute(const char* text);

}  // namespace zem::package
