// SkinEngine: the engine objects every page reaches, and the one engine of
// the process that pages see.
//
// A SkinEngine holds
//   - the root objects SkinFactory and SkinResource (borrowed: whoever
//     provides them keeps them alive longer than the SkinEngine; for the
//     loaded library they live as long as the library);
//   - the WindowManager, if there is one (one reference, held until
//     ReleaseWindowManager or destruction);
//   - the resource's string table, asked for once at construction.
// The loader (ui/win/skin_engine_loader.h) makes one from skin_core.dll's
// exports; anything else that drives pages can make one from objects of
// its own.
//
// InstallSkinEngine makes one engine the process's engine:
// CurrentSkinFactory(), CurrentSkinResource() and CurrentWindowManager()
// answer from it, and its string table becomes the source of
// config::LoadUiString (config/win/ui_strings.h). Replacing or removing it
// first disconnects the table, waiting for a thread that is inside a
// lookup. An engine that is destroyed while installed removes itself.
//
// Threads: construction, installation and the Current* functions belong to
// the user-interface thread; the string table is read by any thread
// through config::LoadUiString.
#pragma once

#include "base/win/com_ptr.h"
#include "skin_api/skin_interfaces.h"

namespace zem::ui {

class SkinEngine {
 public:
  // |factory| and |resource| are borrowed; either may be null (pages then
  // cannot make what they need). |window_manager| may be empty.
  SkinEngine(SkinFactory* factory, SkinResource* resource,
             zem::win::ComPtr<WindowManager> window_manager);
  ~SkinEngine();
  SkinEngine(const SkinEngine&) = delete;
  SkinEngine& operator=(const SkinEngine&) = delete;

  SkinFactory* factory() const { return factory_; }
  SkinResource* resource() const { return resource_; }
  WindowManager* window_manager() const { return window_manager_.Get(); }
  SkinStringTable* strings() const { return strings_; }

  // Lets go of the window manager (and with it of the window objects and
  // their pages); CurrentWindowManager() is null from then on. The string
  // table stays connected meanwhile.
  void ReleaseWindowManager();

 private:
  SkinFactory* factory_;
  SkinResource* resource_;
  zem::win::ComPtr<WindowManager> window_manager_;
  SkinStringTable* strings_;
};

// Makes |engine| (borrowed; null: none) the process's engine, replacing
// the one before it.
void InstallSkinEngine(SkinEngine* engine);

// The installed engine's objects; null when no engine is installed (or,
// for the window manager, when the engine has none). Borrowed.
SkinFactory* CurrentSkinFactory();
SkinResource* CurrentSkinResource();
WindowManager* CurrentWindowManager();

}  // namespace zem::ui
