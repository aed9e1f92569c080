// Registration of the installer's pages with the view factory.
#pragma once

namespace zem::ui::pages {

// Makes the view factory create the real pages for the welcome page
// (2401), the one-click page (2402), the wizard (2403), the plug-in notice
// (2404), the removal page (2405), the prompts (2406, 2407, 2408, 2410) and
// the error balloon (2409). Call once on the
// user-interface thread at start-up, before the first page is opened.
void RegisterSetupPages();

}  // namespace zem::ui::pages
