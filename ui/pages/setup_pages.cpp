/*
 * Connects page numbers to constructors: RegisterSetupPages gives the view factory one creator
 * function per page class, stored under that class's kPageId. No page is built here; a page object
 * comes into being when its creator is called.
 */
#include "ui/pages/setup_pages.h"

#include <new>

#include "ui/pages/setup_cancel.h"
#include "ui/pages/setup_failure.h"
#include "ui/pages/setup_guide.h"
#include "ui/pages/setup_index.h"
#include "ui/pages/setup_one_key.h"
#include "ui/pages/setup_protocol.h"
#include "ui/pages/setup_retry.h"
#include "ui/pages/setup_uninstall.h"
#include "ui/pages/tool_tips.h"
#include "ui/pages/update_install_automatically.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {
namespace {

template <typename Page>
page_base2* Create() {
  // With nothrow, a failed allocation yields null instead of an exception, so whoever calls a
  // creator has to check the pointer.
  return new (std::nothrow) Page();
}

}  // namespace

void RegisterSetupPages() {
  SetPageCreator(CEDSetupIndex::kPageId, &Create<CEDSetupIndex>);
  SetPageCreator(CEDSetupOneKey::kPageId, &Create<CEDSetupOneKey>);
  SetPageCreator(CEDSetupUninstall::kPageId, &Create<CEDSetupUninstall>);
  SetPageCreator(CEDSetupGuide::kPageId, &Create<CEDSetupGuide>);
  SetPageCreator(CEDUpdateInstallAutomatically::kPageId, &Create<CEDUpdateInstallAutomatically>);
  SetPageCreator(CEDSetupRetry::kPageId, &Create<CEDSetupRetry>);
  SetPageCreator(CEDSetupCancel::kPageId, &Create<CEDSetupCancel>);
  SetPageCreator(CEDSetupFailure::kPageId, &Create<CEDSetupFailure>);
  SetPageCreator(CEDSetupProtocl::kPageId, &Create<CEDSetupProtocl>);
  SetPageCreator(CEDToolTips::kPageId, &Create<CEDToolTips>);
}

}  // namespace zem::ui::pages
