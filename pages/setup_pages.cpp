/*
 * Turns page IDs into page objects: a constant table pairs each ID with a function that makes the
 * page, and CreatePage looks the ID up and calls it, giving a new object each time. The
 * constructor saves the current page source before replacing it and the destructor restores it, so
 * nested SetupPages have to end in reverse order.
 */
#include "pages/setup_pages.h"

#include <new>
#include <type_traits>

#include "pages/setup_cancel.h"
#include "pages/setup_failure.h"
#include "pages/setup_guide.h"
#include "pages/setup_index.h"
#include "pages/setup_one_key.h"
#include "pages/setup_protocol.h"
#include "pages/setup_retry.h"
#include "pages/setup_uninstall.h"
#include "pages/tool_tips.h"
#include "pages/update_install_automatically.h"

namespace zem::ui::pages {
namespace {

// The branch not taken is discarded for each page type, so a page needs only one of the two
// constructors. A failed allocation gives null instead of an exception.
template <typename Page>
page_base2* Make(RunSession& session) {
  if constexpr (std::is_constructible_v<Page, RunSession&>) {
    return new (std::nothrow) Page(session);
  } else {
    return new (std::nothrow) Page();
  }
}

template <typename Page>
constexpr SetupPageRow Row(const wchar_t* class_name) {
  return SetupPageRow{Page::kPageId, class_name, &Make<Page>};
}

constexpr SetupPageRow kPages[] = {
    Row<CEDSetupIndex>(L"CEDSetupIndex"),
    Row<CEDSetupOneKey>(L"CEDSetupOneKey"),
    Row<CEDSetupGuide>(L"CEDSetupGuide"),
    Row<CEDUpdateInstallAutomatically>(L"CEDUpdateInstallAutomatically"),
    Row<CEDSetupUninstall>(L"CEDSetupUninstall"),
    Row<CEDSetupRetry>(L"CEDSetupRetry"),
    Row<CEDSetupCancel>(L"CEDSetupCancel"),
    Row<CEDSetupFailure>(L"CEDSetupFailure"),
    Row<CEDToolTips>(L"CEDToolTips"),
    Row<CEDSetupProtocl>(L"CEDSetupProtocl"),
};

}  // namespace

size_t SetupPageCount() { return sizeof(kPages) / sizeof(kPages[0]); }

// The index is not checked; it has to be below SetupPageCount().
const SetupPageRow& SetupPageAt(size_t index) { return kPages[index]; }

const SetupPageRow* FindSetupPage(int page_id) {
  for (const SetupPageRow& row : kPages) {
    if (row.page_id == page_id) return &row;
  }
  return nullptr;
}

SetupPages::SetupPages(RunSession& session) : session_(session), previous_(CurrentPageSource()) {
  SetPageSource(this);
}

SetupPages::~SetupPages() { SetPageSource(previous_); }

page_base2* SetupPages::CreatePage(int page_id) {
  const SetupPageRow* row = FindSetupPage(page_id);
  return row ? row->create(session_) : nullptr;
}

}  // namespace zem::ui::pages
