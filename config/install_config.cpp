/*
 * Turns the install configuration XML into an InstallConfig. ReadInstallConfig finds and loads the
 * file, and ParseInstallConfig settles the encoding, has pugixml build the tree and copies the
 * mode and the four file lists out of the root's children. Content that does not load is not
 * reported: the parse stops and the record keeps its defaults.
 */
#include "config/install_config.h"

#include <pugixml.hpp>

#include <cstring>

#include "base/file.h"
#include "base/file_system.h"
#include "base/text_encoding.h"
#include "base/utf.h"

namespace zem::config {
namespace {

// Folds only A to Z of the document's name, so |name| must be given in lower case: "ADD_File"
// matches "add_file", but a |name| with a capital would match nothing.
bool NameIs(const pugi::xml_node& node, const char* name) {
  if (node.type() != pugi::node_element) return false;
  const char* a = node.name();
  const char* b = name;
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    if (x != *b) return false;
  }
  return *a == '\0' && *b == '\0';
}

// The null node tests false, which is how callers see a missing element; of several matches the
// first counts.
pugi::xml_node FirstChild(const pugi::xml_node& parent, const char* name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (NameIs(child, name)) return child;
  }
  return pugi::xml_node();
}

// The element's text as a DOM's text property gives it: all character data
// below it, with surrounding white space dropped.
std::wstring TextOf(const pugi::xml_node& node) {
  struct Collector : pugi::xml_tree_walker {
    std::string text;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
      return true;
    }
  } collector;
  // traverse is not const; a pugixml node is a light handle, so the copy does not duplicate the
  // tree.
  pugi::xml_node copy = node;
  copy.traverse(collector);
  const char* ws = " \t\r\n";
  size_t begin = collector.text.find_first_not_of(ws);
  if (begin == std::string::npos) return std::wstring();
  size_t end = collector.text.find_last_not_of(ws);
  return Utf8ToWide(collector.text.substr(begin, end - begin + 1));
}

// The encoding that the XML declaration names, or "" when there is none.
std::string DeclaredEncoding(const std::string& bytes) {
  // Bytes that start with a byte-order mark or are UTF-16 fail this test and count as undeclared,
  // which leaves detection to the parser.
  if (bytes.compare(0, 5, "<?xml") != 0) return std::string();
  size_t end = bytes.find("?>");
  if (end == std::string::npos) return std::string();
  std::string declaration = bytes.substr(0, end);
  size_t at = declaration.find("encoding");
  if (at == std::string::npos) return std::string();
  at = declaration.find_first_of("\"'", at);
  if (at == std::string::npos) return std::string();
  // The closing quote must be the same character as the opening one.
  size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string::npos) return std::string();
  return declaration.substr(at + 1, close - at - 1);
}

void ReadList(const pugi::xml_node& root, const char* name, std::vector<std::wstring>* list,
              int32_t* count) {
  pugi::xml_node holder = FirstChild(root, name);
  if (!holder) return;
  for (pugi::xml_node child = holder.first_child(); child; child = child.next_sibling()) {
    if (!NameIs(child, "file")) continue;
    std::wstring text = TextOf(child);
    if (text.empty()) continue;
    list->push_back(text);
    if (count) ++*count;
  }
}

}  // namespace

std::wstring InstallConfigPath(const std::wstring& setup_module_folder) {
  return NativePath(setup_module_folder + L"\\configure\\install_conf.xml");
}

bool ReadInstallConfig(const std::wstring& setup_module_folder, InstallConfig* config) {
  std::wstring path = InstallConfigPath(setup_module_folder);
  if (!PathExists(path)) return false;
  std::string bytes;
  *config = InstallConfig();
  if (ReadWholeFile(path, &bytes)) ParseInstallConfig(bytes, config);
  return true;
}

void ParseInstallConfig(const std::string& bytes, InstallConfig* config) {
  *config = InstallConfig();
  std::string encoding = DeclaredEncoding(bytes);
  std::string utf8;
  pugi::xml_document document;
  pugi::xml_parse_result result;
  if (encoding.empty()) {
    // No declared encoding: let the parser detect a byte-order mark, else UTF-8.
    result = document.load_buffer(bytes.data(), bytes.size());
  } else {
    if (!ConvertToUtf8(bytes.data(), bytes.size(), encoding, &utf8)) return;
    // The converted text still carries its old declaration, so UTF-8 is forced to keep the parser
    // from going by that name.
    result = document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  }
  // pugixml can keep a partial tree after an error; leaving here keeps its entries out of the
  // record.
  if (!result) return;
  pugi::xml_node root = document.document_element();
  if (!root) return;

  if (pugi::xml_node mode = FirstChild(root, "mode")) {
    std::wstring text = TextOf(mode);
    // An empty mode element keeps "0" and so ends the reading, while a file with no mode element
    // goes on to the lists.
    if (!text.empty()) config->mode = text;
    if (config->mode == L"0") return;
  }
  ReadList(root, "add_file", &config->add_list, &config->add_count);
  ReadList(root, "del_file", &config->delete_list, &config->delete_count);
  ReadList(root, "regsvr_file", &config->register_list, nullptr);
  ReadList(root, "unregsvr_file", &config->unregister_list, nullptr);
}

}  // namespace zem::config
