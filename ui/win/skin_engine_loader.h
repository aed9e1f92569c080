// Loading and unloading the skin engine skin_core.dll, and the process-wide
// engine objects every page uses.
//
// Lifecycle (one load per run, on the user-interface thread):
//   LoadSkinEngine(setup module folder)
//     - loads "<folder>\skin_core.dll" by its full path, its own imports
//       from the system folder only (LOAD_LIBRARY_SEARCH_SYSTEM32), and
//       looks up both exports;
//     - takes the root objects SkinFactory and SkinResource (borrowed: they
//       live as long as the library);
//     - creates the WindowManager once (CreateObject kind 8; one reference,
//       held until unload);
//     - registers the view factory callback for page IDs 1000-2411;
//     - selects the skin "default" and loads "string_cn.res" into the
//       string table;
//     - holds all of them in a SkinEngine (ui/win/skin_engine.h) and
//       installs it: the Current* functions answer from it, and its table
//       is the source of config::LoadUiString (config/win/ui_strings.h), the
//       one lookup every caller uses.
//   UnloadSkinEngine()
//     - first releases every page in the page list (ui/win/view_factory.h)
//       and the engine's WindowManager (which lets go of the window objects and
//       their pages); a page that owns a worker waits for it to end as it
//       is destroyed, and that worker may read UI strings until then;
//     - then removes the engine, which disconnects the table from
//       config::LoadUiString (waiting for a thread that is inside a lookup;
//       later lookups read the table file again, or nothing), and frees the
//       library.
//
// Threads: everything here runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <string>

#include "skin_api/skin_interfaces.h"
#include "ui/win/skin_engine.h"

namespace zem::ui {

enum class SkinEngineLoad {
  kLoaded,              // library, exports and root objects are there
  kLibraryNotLoaded,    // "skin_core.dll" could not be loaded
  kEntryPointMissing,   // an export is missing or returned no object
  kAlreadyLoaded,       // a second load; the first stays
};

// Loads the engine from |setup_module_folder| (without a trailing
// backslash; one is tolerated). A missing window manager, skin or string
// file does not fail the load: pages then cannot open, texts are empty.
SkinEngineLoad LoadSkinEngine(const std::wstring& setup_module_folder);

// Releases the pages, the window manager and the library. Harmless when
// nothing is loaded.
void UnloadSkinEngine();

[[nodiscard]] bool SkinEngineLoaded();

// The loaded engine's objects: CurrentSkinFactory(), CurrentSkinResource()
// and CurrentWindowManager() in ui/win/skin_engine.h.

}  // namespace zem::ui
