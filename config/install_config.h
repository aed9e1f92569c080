// The install configuration file "configure\install_conf.xml".
//
//   <?xml version="1.0" encoding="gb2312"?>
//   <install_mode>
//     <mode>0</mode>                       "0" full install, "1" incremental
//     <add_file><file>a.dll</file>...</add_file>
//     <del_file>...</del_file>
//     <regsvr_file>...</regsvr_file>
//     <unregsvr_file>...</unregsvr_file>
//   </install_mode>
//
// Element names are compared without letter case; the document element's
// name is not checked. Reading stops after a mode of exactly "0".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zem::config {

struct InstallConfig {
  std::wstring mode = L"0";  // InstallMode
  int32_t add_count = 0;     // non-empty add_file entries
  int32_t delete_count = 0;  // non-empty del_file entries
  std::vector<std::wstring> add_list;
  std::vector<std::wstring> delete_list;
  std::vector<std::wstring> register_list;
  std::vector<std::wstring> unregister_list;
};

// setup module folder + "\configure\install_conf.xml", in the platform's form.
std::wstring InstallConfigPath(const std::wstring& setup_module_folder);

// Reads the file below |setup_module_folder| into |config|. False only when
// the file does not exist; a file that cannot be read or parsed leaves the
// record at its defaults (full install, empty lists) and returns true.
bool ReadInstallConfig(const std::wstring& setup_module_folder, InstallConfig* config);

// Fills |config| from the file's bytes, honouring the encoding that the XML
// declaration names. Bytes that do not load leave the defaults.
void ParseInstallConfig(const std::string& bytes, InstallConfig* config);

}  // namespace zem::config
