// LoadUiString: the one way to the texts of the UI string table, for every
// caller (pages, workers, system), on any thread.
//
// Texts come from one source at a time:
//   - a lookup function installed with SetUiStringSource: the skin engine's
//     string table, connected by ui::LoadSkinEngine and disconnected by
//     ui::UnloadSkinEngine before the engine goes;
//   - otherwise the table file set with SetUiStringTableFile
//     ("skin\default\string_cn.res" of the setup module), read once into
//     memory (until the engine is loaded, and in tests).
// With neither, every text is empty.
//
// Threads: LoadUiString may be called from any thread, also while another
// thread sets the source or the file; it returns a copy. The source is
// called under the same lock that SetUiStringSource takes, so once
// SetUiStringSource(nullptr) has returned no thread is inside the old
// source any more (the engine may then be unloaded). An installed source
// must be callable from any thread and must not call back into this file.
#pragma once

#include <string>
#include <vector>

namespace zem::config {

// UI string IDs used by the registry records, shortcuts and workers.
enum UiStringId : int {
  kUiStartupShortcut = 694,           // "开机启动快捷方式"
  kUiGroupClientLinkName = 697,       // "Nubiset.LNK"
  kUiProgramGroupShortcut = 699,      // "程序组快捷方式"
  kUiShortcutsCreated = 704,          // "快捷方式创建成功"
  kUiDllsUnregistered = 705,          // "DLL反注册成功"
  kUiDesktopShortcut = 713,           // "桌面快捷方式"
  kUiDllsRegistered = 715,            // "DLL成功注册"
  kUiGroupUninstallLinkName = 717,    // "卸载.LNK"
  kUiRegistryWritten = 718,           // "成功写入注册表信息"
  kUiUninstallRegistryGroup = 720,    // "uninstall相关注册表信息"
  kUiGroupHelpLinkName = 722,         // "帮助.LNK"
  kUiProductDisplayName = 723,        // "Nubiset"
  kUiQuickLaunchLinkPath = 724,       // "\Microsoft\Internet Explorer\Quick Launch\Nubiset.LNK"
  kUiProtocolRegistryGroup = 743,     // "Corvane相关注册表信息"
  kUiRegistryLeftAlone = 747,         // "不改动注册表信息"
  kUiQuickLaunchShortcut = 760,       // "快速启动栏快捷方式"
  kUiRegistryRemoved = 761,           // "注册表信息"
  kUiDesktopLinkPath = 762,           // "\Nubiset.LNK"
  kUiErrorTitle = 716,                // "错误"
  kUiInstallerDamaged = 790,          // "安装程序已损坏，请重新下载。"
};

// The text of UI string |id|; empty when unknown.
std::wstring LoadUiString(int id);

using UiStringSource = std::wstring (*)(int id);
// Installs |source| as the lookup for every later LoadUiString; null goes
// back to the table file. Waits for a LoadUiString that is inside the
// previous source.
void SetUiStringSource(UiStringSource source);

// Reads the table file |path| (see ParseUiStringTable) and uses it from now
// on. False when the file cannot be read or is not a valid table; the
// previous table is then dropped. An empty path drops the table.
[[nodiscard]] bool SetUiStringTableFile(const std::wstring& path);

// Reads the text of a table file in the skin's string-table format
// (config/string_table_file.h: "ID<TAB>text" lines, UTF-8) into
// |table|, entry k at index k - 1. False, with |table| emptied, when the
// text is not a valid table.
[[nodiscard]] bool ParseUiStringTable(const std::string& bytes, std::vector<std::wstring>* table);

}  // namespace zem::config
