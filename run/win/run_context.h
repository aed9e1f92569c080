// The run context: what the installer program learns at start-up and the
// pages read while they run.
//
// The program fills it once, after it has read the install configuration
// and before it opens the first page, into the run's session
// (run/win/run_session.h). The pages only read it.
//
// Commands to the main dialog do not go through here: the session keeps
// its window.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/link_scope.h"
#include "config/install_config.h"
#include "run/install_plan.h"

namespace zem::run {

struct RunContext {
  // The install configuration as read from the setup module's
  // "configure\install_conf.xml": the mode ("0" full, "1" incremental) and
  // the add, delete, register and unregister lists. The one-click page
  // reads the lists (incremental steps and the percent table).
  config::InstallConfig install_config;
  // The folder the setup module was unpacked to, without a trailing
  // backslash. The tray icon falls back to its "source\icons\installK.ico"
  // frames.
  std::wstring setup_module_folder;
  // The folder the uninstaller removes: the one the original uninst.exe was
  // started from (also when a temporary copy of it runs the removal); empty
  // in the installer. Without a trailing backslash. The removal page falls
  // back to the running executable's folder only when it is empty.
  std::wstring uninstall_folder;
  // The log an earlier installation's uninstaller is asked to write
  // ("/LOG=" with this file), when the installer itself writes one; empty:
  // no log.
  std::wstring earlier_uninstaller_log;
  // In a run with windows: waits for the installer's check of its product
  // package (made while the welcome page is up) and answers whether it is
  // intact; when it is not, the notice has been shown and the run must end
  // (quit 0: 1603). The welcome page asks before it removes an earlier
  // installation. Empty: nothing to wait for (checked at start, or no
  // installer).
  std::function<bool()> confirm_product_intact;
  // The product's size: the sum of its catalog's file lengths (for the
  // uninstall entry's EstimatedSize); 0 when unknown.
  uint64_t product_bytes = 0;
  // What the product package writes: the paths its catalog lists,
  // relative to the install folder (an update's staged copy leaves them
  // out, so that each is written new and never through a hard link).
  std::vector<std::wstring> product_files;
  // The folder "/DIR=" chose, with the wizard's "\ZEM" rule applied and
  // checked (InstallFolderFromDirSwitch, app/install_dir_check.h); empty
  // without the switch, and for a handset or incremental run. It is the
  // one-click target and the wizard's folder box preset.
  std::wstring chosen_install_folder;
  // Whose the links and the start-up value are: every user's when the
  // installer runs as SYSTEM (system/link_scope.h).
  LinkScope link_scope = LinkScope::kCurrentUser;
  // A plug-in asked for the run ("PlugsMan"), and its notice has shown: the
  // run is silent from then on, and plans as a plug-in run.
  bool plug_in = false;
  // The wizard's folder dialog (its Browse): true with the folder chosen
  // over |owner|; empty: the shell's folder dialog.
  std::function<bool(HWND owner, std::wstring* folder)> folder_dialog;
  // How long the run waits for the earlier uninstaller and for the
  // runtime's install at most.
  RunLimits limits;
};

// A context to start from: full-install configuration with empty lists,
// no setup module folder (the program names the one it unpacked), and no
// uninstall folder.
RunContext DefaultRunContext();

}  // namespace zem::run
