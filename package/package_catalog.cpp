/*
 * Converts between catalog XML and the tree of CatalogFolder and CatalogFile. ParseCatalog lets
 * pugixml build a document, accepts it if it has a single top element, and copies the p and f
 * children into the tree by recursion; WriteCatalogText does the reverse and SaveCatalog puts the
 * text in a file. Sub-folders and files sit in separate lists while |order| records how they
 * interleave, so entries must be added through AddFolder and AddFile for the writer to reproduce
 * them.
 */
#include "package/package_catalog.h"

#include <pugixml.hpp>

#include <cstring>

#include "base/file.h"
#include "base/utf.h"

namespace zem::package {
namespace {

bool TagIs(const pugi::xml_node& node, char lower) {
  const char* name = node.name();
  return node.type() == pugi::node_element && name[0] != '\0' && name[1] == '\0' &&
         (name[0] == lower || name[0] == lower - ('a' - 'A'));
}

// False when folders nest deeper than kMaxCatalogDepth.
bool FillFolder(const pugi::xml_node& element, CatalogFolder* folder, int depth) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (TagIs(child, 'p')) {
      // |folder| is at |depth|, the top element being 0, so a child found at kMaxCatalogDepth
      // would be one level too deep; the check also bounds the recursion.
      if (depth >= kMaxCatalogDepth) return false;
      CatalogFolder& sub = folder->AddFolder(Utf8ToWide(child.attribute("n").value()));
      if (!FillFolder(child, &sub, depth + 1)) return false;
    } else if (TagIs(child, 'f')) {
      folder->AddFile(Utf8ToWide(child.attribute("n").value()),
                      ParseLengthAttribute(child.attribute("l").value()));
    }
  }
  return true;
}

void AppendEscaped(std::string* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out->append("&amp;"); break;
      case '<': out->append("&lt;"); break;
      case '>': out->append("&gt;"); break;
      case '"': out->append("&quot;"); break;
      // An XML parser turns a literal tab or line break in an attribute into a space; written as
      // character references they come back unchanged.
      case '\t': out->append("&#9;"); break;
      case '\n': out->append("&#10;"); break;
      case '\r': out->append("&#13;"); break;
      default: out->push_back(c);
    }
  }
}

void WriteFolder(const CatalogFolder& folder, std::string* out) {
  size_t next_folder = 0;
  size_t next_file = 0;
  // For an order of file, folder, file this takes files[0], folders[0], files[1]. Both indexes
  // stay in range because AddFolder and AddFile add one list element per order entry.
  for (CatalogFolder::Kind kind : folder.order) {
    if (kind == CatalogFolder::Kind::kFolder) {
      const CatalogFolder& sub = folder.folders[next_folder++];
      out->append("<p n=\"");
      AppendEscaped(out, WideToUtf8(sub.path));
      out->append("\">");
      WriteFolder(sub, out);
      out->append("</p>");
    } else {
      const CatalogFile& file = folder.files[next_file++];
      out->append("<f n=\"");
      AppendEscaped(out, WideToUtf8(file.name));
      out->push_back('"');
      // A length of 0 is left out, and a missing attribute parses back as 0.
      if (file.length != 0) {
        out->append(" l=\"");
        out->append(std::to_string(file.length));
        out->push_back('"');
      }
      out->append("></f>");
    }
  }
}

}  // namespace

CatalogFolder& CatalogFolder::AddFolder(std::wstring folder_path) {
  order.push_back(Kind::kFolder);
  folders.emplace_back();
  folders.back().path = std::move(folder_path);
  return folders.back();
}

uint64_t CatalogContentBytes(const CatalogFolder& folder) {
  uint64_t bytes = 0;
  // Saturates instead of wrapping: with UINT64_MAX - 5 summed so far, adding 10 gives UINT64_MAX,
  // not a small total.
  auto add = [&bytes](uint64_t more) { bytes = more > UINT64_MAX - bytes ? UINT64_MAX : bytes + more; };
  for (const CatalogFile& file : folder.files) add(file.length);
  for (const CatalogFolder& sub : folder.folders) add(CatalogContentBytes(sub));
  return bytes;
}

CatalogFile& CatalogFolder::AddFile(std::wstring file_name, uint64_t file_length) {
  order.push_back(Kind::kFile);
  files.push_back(CatalogFile{std::move(file_name), file_length});
  return files.back();
}

uint64_t ParseLengthAttribute(const char* text) {
  uint64_t value = 0;
  // Reading stops at the first character that is not a digit, so "12x" gives 12 and "-1" gives 0.
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tested before multiplying, since the product could wrap. After 1844674407370955161 a digit 5
    // still fits and gives UINT64_MAX exactly; a digit 6 lowers the bound to 1844674407370955160,
    // so the result is clamped.
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

bool ParseCatalog(const char* text, size_t size, PackageCatalog* out, std::string* error) {
  *out = PackageCatalog();
  pugi::xml_document document;
  pugi::xml_parse_result result =
      document.load_buffer(text, size, pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    if (error) {
      *error = std::string("catalog is not well-formed XML (") + result.description() +
               " at byte " + std::to_string(result.offset) + ")";
    }
    return false;
  }
  // The parser is lenient about what stands around the document element;
  // a catalog has exactly one element at the top and no text beside it.
  int elements = 0;
  for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
    if (top.type() == pugi::node_element) ++elements;
    if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) elements = 2;
  }
  pugi::xml_node root = document.document_element();
  if (!root || elements != 1) {
    if (error) *error = root ? "catalog has more than one document element or text outside it"
                             : "catalog has no document element";
    return false;
  }
  out->root.path = Utf8ToWide(root.attribute("n").value());
  if (!FillFolder(root, &out->root, 0)) {
    *out = PackageCatalog();
    if (error) *error = "catalog nests folders deeper than " + std::to_string(kMaxCatalogDepth) + " levels";
    return false;
  }
  return true;
}

bool ParseCatalog(const std::string& text, PackageCatalog* out, std::string* error) {
  return ParseCatalog(text.data(), text.size(), out, error);
}

std::string WriteCatalogText(const PackageCatalog& catalog) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<catalog>";
  WriteFolder(catalog.root, &out);
  out.append("</catalog>\r\n");
  return out;
}

bool SaveCatalog(const PackageCatalog& catalog, const std::wstring& path) {
  // The text is complete before the file is created, so running out of memory while building it
  // leaves the path untouched.
  std::string text = WriteCatalogText(catalog);
  File file = File::Create(path, File::Share::kExclusive);
  return file.IsOpen() && file.WriteAll(text.data(), text.size()) && file.Close();
}

}  // namespace zem::package
