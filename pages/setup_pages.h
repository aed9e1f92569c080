// The installer's page table: one constant row per page ID, with the page
// class's name and the function that makes it for a run's session, and the
// page source that serves it to the view factory.
//
//   2401 welcome  2402 one-click  2403 wizard  2404 plug-in notice
//   2405 removal  2406 retry / running client  2407 cancel
//   2408 failure  2409 error balloon  2410 agreement
//
// Threads: user-interface thread only.
#pragma once

#include <cstddef>

#include "pages/run_names.h"
#include "run/win/run_session.h"
#include "ui/win/page_base2.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {

struct SetupPageRow {
  int page_id;
  const wchar_t* class_name;
  // A new page with reference count 0; null when it cannot be made.
  page_base2* (*create)(RunSession& session);
};

// The table, in page-ID order.
size_t SetupPageCount();
const SetupPageRow& SetupPageAt(size_t index);
// The row of |page_id|; null for an ID outside the table.
const SetupPageRow* FindSetupPage(int page_id);

// Serves the table's pages, each made for |session|, while it lives: the
// view factory's page source from construction to destruction.
class SetupPages : public PageSource {
 public:
  explicit SetupPages(RunSession& session);
  ~SetupPages();
  SetupPages(const SetupPages&) = delete;
  SetupPages& operator=(const SetupPages&) = delete;

  page_base2* CreatePage(int page_id) override;
  RunSession& session() const { return session_; }

 private:
  RunSession& session_;
  PageSource* previous_;
};

}  // namespace zem::ui::pages
