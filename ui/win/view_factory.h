// The view factory callback and the list of pages it made.
//
// The engine calls PageFactoryCallback(page ID, out IViewDecorate) for
// every window it opens with a page. For the IDs of the page table
// (2401-2410) the callback makes that page, appends it to the page list
// (the list's reference), stores its IViewDecorate in |out| (a second
// reference, the engine's) and returns true; any other ID returns false and
// makes nothing.
//
// The page table is data: one row per page ID with the class name and a
// creator. Until the real pages exist, each row makes a stand-in page of
// that class's shape (mixins, whether it takes named calls); a page class
// takes its row over with SetPageCreator.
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

// Makes a new page with reference count 0; null when it cannot.
using PageCreator = page_base2* (*)();

struct PageClassInfo {
  int page_id;
  const wchar_t* class_name;
  bool timer_helper;   // has a CTimerHelper
  bool mutex_helper;   // has a CMutexHelperBase
  bool named_calls;    // answers named calls through IInvoke
  PageCreator create;
};

// The table rows, in page-ID order (10 rows).
size_t PageClassCount();
const PageClassInfo& PageClassAt(size_t index);
// The row of |page_id|; null for IDs outside the table.
const PageClassInfo* FindPageClass(int page_id);

// Lets a page class make the pages of |page_id|. False (and no change) for
// an ID outside the table or a null creator.
bool SetPageCreator(int page_id, PageCreator create);

// The callback registered with SkinFactory::RegisterViewFactory.
bool STDMETHODCALLTYPE PageFactoryCallback(int page_id, IViewDecorate** out);

// The page list: number of pages, and page |index| (borrowed).
size_t PageCount();
page_base2* PageAt(size_t index);
// Releases the list's reference on every page, in list order, and empties
// the list.
void ReleaseAllPages();

}  // namespace zem::ui
