// The view factory callback and the list of pages it made.
//
// The engine calls PageFactoryCallback(page ID, out IViewDecorate) for
// every window it opens with a page. The callback asks the page source
// (the program's page table, pages/setup_pages.h, which hands every
// page the run's session) for a page of that ID; when it makes one, the
// callback appends it to the page list (the list's reference), stores its
// IViewDecorate in |out| (a second reference, the engine's) and returns
// true; otherwise it returns false and makes nothing.
//
// Page list: ordered, one reference per page; lives until the engine is
// unloaded (UnloadSkinEngine calls ReleaseAllPages).
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstddef>

#include "skin_api/skin_interfaces.h"
#include "ui/win/page_base2.h"

namespace zem::ui {

// The range registered with the engine.
inline constexpr int kFirstRegisteredPageId = 1000;
inline constexpr int kLastRegisteredPageId = 2411;

// Page IDs.
enum PageId : int {
  kPageSetupIndex = 2401,             // CEDSetupIndex, welcome
  kPageSetupOneKey = 2402,            // CEDSetupOneKey, one-click install
  kPageSetupGuide = 2403,             // CEDSetupGuide, wizard install
  kPageUpdateInstallAuto = 2404,      // CEDUpdateInstallAutomatically, plug-in notice
  kPageSetupUninstall = 2405,         // CEDSetupUninstall, removal
  kPageSetupRetry = 2406,             // CEDSetupRetry, running-client / retry prompt
  kPageSetupCancel = 2407,            // CEDSetupCancel, cancel prompt
  kPageSetupFailure = 2408,           // CEDSetupFailure, failure notice
  kPageToolTips = 2409,               // CEDToolTips, error balloon
  kPageSetupProtocol = 2410,          // CEDSetupProtocl, agreement
};

// Where the pages come from.
class PageSource {
 public:
  // A new page for |page_id| with reference count 0; null for an ID the
  // source has no page for, or when it cannot make one.
  virtual page_base2* CreatePage(int page_id) = 0;

 protected:
  ~PageSource() = default;
};

// The source the callback asks from now on (null: no pages). Borrowed: the
// source outlives its time as the current one.
void SetPageSource(PageSource* source);
PageSource* CurrentPageSource();

// The callback registered with SkinFactory::RegisterViewFactory.
bool STDMETHODCALLTYPE PageFactoryCallback(int page_id, IViewDecorate** out);

// The page list: number of pages, and page |index| (borrowed).
size_t PageCount();
page_base2* PageAt(size_t index);
// Releases the list's reference on every page, in list order, and empties
// the list.
void ReleaseAllPages();

}  // namespace zem::ui
