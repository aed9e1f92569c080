/*
 * Turns the engine's page requests into pages from the current source and holds a reference to
 * each until ReleaseAllPages; SetPageSource must come first, or requests are refused.
 */
#include "ui/win/view_factory.h"

#include <vector>

#include "base/win/com_ptr.h"

namespace zem::ui {
namespace {

PageSource* g_page_source = nullptr;

// Never freed, so no page destructor runs from here during static destruction at exit.
std::vector<zem::win::ComPtr<IViewListener>>& Pages() {
  static auto* pages = new std::vector<zem::win::ComPtr<IViewListener>>;
  return *pages;
}

}  // namespace

void SetPageSource(PageSource* source) { g_page_source = source; }

PageSource* CurrentPageSource() { return g_page_source; }

bool STDMETHODCALLTYPE PageFactoryCallback(int page_id, IViewDecorate** out) {
  if (!out) return false;
  *out = nullptr;
  if (!g_page_source || page_id < kFirstRegisteredPageId || page_id > kLastRegisteredPageId) return false;
  page_base2* page = g_page_source->CreatePage(page_id);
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
  // The downcast holds because only PageFactoryCallback appends, and it appends page_base2
  // objects.
  return static_cast<page_base2*>(Pages()[index].Get());
}

void ReleaseAllPages() {
  // Moved out first: a page's destructor may open or look up pages.
  std::vector<zem::win::ComPtr<IViewListener>> pages;
  // A page created during the releases joins the emptied list and is still listed after this call.
  pages.swap(Pages());
  for (auto& page : pages) page.Reset();
}

}  // namespace zem::ui
