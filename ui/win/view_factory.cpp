#include "ui/win/view_factory.h"

#include <vector>

#include "base/win/com_ptr.h"
#include "ui/win/stand_in_pages.h"

namespace zem::ui {
namespace {

template <int Id, bool Timer, bool Mutex, bool Calls>
page_base2* CreateStandIn() {
  return NewStandInPage(Id, Timer, Mutex, Calls);
}

#define ZEM_PAGE_ROW(id, name, timer, mutex, calls) \
  {id, name, timer, mutex, calls, &CreateStandIn<id, timer, mutex, calls>}

// One row per page class. The creators start as stand-ins; each page class
// takes its row over with SetPageCreator.
PageClassInfo g_page_classes[] = {
    ZEM_PAGE_ROW(kPageSetupIndex, L"CEDSetupIndex", true, false, true),
    ZEM_PAGE_ROW(kPageSetupOneKey, L"CEDSetupOneKey", true, true, true),
    ZEM_PAGE_ROW(kPageSetupGuide, L"CEDSetupGuide", true, true, true),
    ZEM_PAGE_ROW(kPageUpdateInstallAuto, L"CEDUpdateInstallAutomatically", true, false, false),
    ZEM_PAGE_ROW(kPageSetupUninstall, L"CEDSetupUninstall", true, true, true),
    ZEM_PAGE_ROW(kPageSetupRetry, L"CEDSetupRetry", true, false, true),
    ZEM_PAGE_ROW(kPageSetupCancel, L"CEDSetupCancel", false, false, false),
    ZEM_PAGE_ROW(kPageSetupFailure, L"CEDSetupFailure", false, false, false),
    ZEM_PAGE_ROW(kPageToolTips, L"CEDToolTips", true, false, true),
    ZEM_PAGE_ROW(kPageSetupProtocol, L"CEDSetupProtocl", false, false, false),
};
#undef ZEM_PAGE_ROW

PageClassInfo* FindRow(int page_id) {
  for (PageClassInfo& row : g_page_classes) {
    if (row.page_id == page_id) return &row;
  }
  return nullptr;
}

std::vector<zem::win::ComPtr<IViewListener>>& Pages() {
  static auto* pages = new std::vector<zem::win::ComPtr<IViewListener>>;
  return *pages;
}

}  // namespace

size_t PageClassCount() { return sizeof(g_page_classes) / sizeof(g_page_classes[0]); }

const PageClassInfo& PageClassAt(size_t index) { return g_page_classes[index]; }

const PageClassInfo* FindPageClass(int page_id) { return FindRow(page_id); }

bool SetPageCreator(int page_id, PageCreator create) {
  PageClassInfo* row = FindRow(page_id);
  if (!row || !create) return false;
  row->create = create;
  return true;
}

bool STDMETHODCALLTYPE PageFactoryCallback(int page_id, IViewDecorate** out) {
  if (!out) return false;
  *out = nullptr;
  const PageClassInfo* row = FindRow(page_id);
  if (!row) return false;
  page_base2* page = row->create();
  if (!page) return false;
  // The list's reference, then the engine's.
  Pages().push_back(zem::win::ComPtr<IViewListener>::Share(page));
  page->AddRef();
  *out = page;
  return true;
}

size_t PageCount() { return Pages().size(); }

page_base2* PageAt(size_t index) {
  if (index >= Pages().size()) return nullptr;
  return static_cast<page_base2*>(Pages()[index].Get());
}

void ReleaseAllPages() {
  // Moved out first: a page's destructor may open or look up pages.
  std::vector<zem::win::ComPtr<IViewListener>> pages;
  pages.swap(Pages());
  for (auto& page : pages) page.Reset();
}

}  // namespace zem::ui
