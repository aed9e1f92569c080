// Stand-in pages for the tests: a page of a page class's shape (the
// mixins, whether it takes named calls) with the framework's behaviour
// only: events 17/18 run InitDecorate, which counts; named calls are parsed
// and kept; timer ticks are counted. StandInPageSource serves one for
// every page ID of the table.
//
// Threads: user-interface thread only, like every page.
#pragma once

#include <string>
#include <vector>

#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"
#include "ui/win/view_factory.h"

namespace zem::ui {

class StandInPage : public page_base2 {
 public:
  StandInPage(int page_id, bool named_calls) : page_id_(page_id), named_calls_(named_calls) {}

  // Named calls: parsed into a fresh dyn_func and kept (name and
  // arguments), 0 returned; E_NOTIMPL for a page class that takes none.
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;

  int page_id() const { return page_id_; }
  int decorate_count() const { return decorate_count_; }
  int named_call_count() const { return named_call_count_; }
  const std::wstring& last_call_name() const { return last_call_name_; }
  const std::vector<std::wstring>& last_call_args() const { return last_call_args_; }

 protected:
  void InitDecorate() override { ++decorate_count_; }

 private:
  int page_id_;
  bool named_calls_;
  int decorate_count_ = 0;
  int named_call_count_ = 0;
  std::wstring last_call_name_;
  std::vector<std::wstring> last_call_args_;
};

class StandInTimerPage : public StandInPage, public CTimerHelper {
 public:
  using StandInPage::StandInPage;
  void OnTimer() override { ++timer_ticks_; }
  int timer_ticks() const { return timer_ticks_; }

 private:
  int timer_ticks_ = 0;
};

class StandInTimerMutexPage : public StandInTimerPage, public CMutexHelperBase {
 public:
  using StandInTimerPage::StandInTimerPage;
};

// A new stand-in of that shape (reference count 0).
page_base2* NewStandInPage(int page_id, bool timer_helper, bool mutex_helper, bool named_calls);

// The view factory's page source while it lives: a stand-in of each page
// class's shape for the IDs 2401-2410.
class StandInPageSource : public PageSource {
 public:
  StandInPageSource() : previous_(CurrentPageSource()) { SetPageSource(this); }
  ~StandInPageSource() { SetPageSource(previous_); }
  StandInPageSource(const StandInPageSource&) = delete;
  StandInPageSource& operator=(const StandInPageSource&) = delete;
  page_base2* CreatePage(int page_id) override;

 private:
  PageSource* previous_;
};

}  // namespace zem::ui
