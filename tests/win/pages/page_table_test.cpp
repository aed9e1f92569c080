// The installer's page table, page by page: each row makes the real page of
// its class, with the class's shape (timer, lock, named calls), for the
// run's session; and the session's commands to the main dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <typeinfo>

#include "pages/setup_pages.h"
#include "pages_test_support.h"
#include "tests/win/ui/test_window.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {
namespace {

using testing::PagesTest;
using testing::Session;

using PageTableTest = PagesTest;

// Checks the page table against an expected list, then the session's posting of commands to a main
// dialog. For each expected row the first test reads the table by position and by ID, creates the
// page through the row's factory and probes its run-time type with casts and one serialized call.
// The second test follows a dialog handle from unset through a live window to a destroyed one.
TEST_F(PageTableTest, EachRowMakesTheRealPageOfItsClassWithItsShape) {
  struct Shape {
    int id;
    const wchar_t* class_name;
    const char* type;
    bool timer, mutex, named_calls;
  } shapes[] = {
      {2401, L"CEDSetupIndex", "CEDSetupIndex", true, false, true},
      {2402, L"CEDSetupOneKey", "CEDSetupOneKey", true, true, true},
      {2403, L"CEDSetupGuide", "CEDSetupGuide", true, true, true},
      {2404, L"CEDUpdateInstallAutomatically", "CEDUpdateInstallAutomatically", true, false, false},
      {2405, L"CEDSetupUninstall", "CEDSetupUninstall", true, true, true},
      {2406, L"CEDSetupRetry", "CEDSetupRetry", true, false, true},
      {2407, L"CEDSetupCancel", "CEDSetupCancel", false, false, false},
      {2408, L"CEDSetupFailure", "CEDSetupFailure", false, false, false},
      {2409, L"CEDToolTips", "CEDToolTips", true, false, true},
      {2410, L"CEDSetupProtocl", "CEDSetupProtocl", false, false, false},
  };
  // Fatal, so that the loop below can't index past the end of a shorter table, and an added row
  // can't go unnoticed.
  ASSERT_EQ(SetupPageCount(), std::size(shapes));
  for (size_t i = 0; i < std::size(shapes); ++i) {
    const Shape& shape = shapes[i];
    SCOPED_TRACE(shape.type);
    EXPECT_EQ(SetupPageAt(i).page_id, shape.id);  // in page-ID order
    const SetupPageRow* row = FindSetupPage(shape.id);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->class_name, shape.class_name);

    auto page = zem::win::ComPtr<page_base2>::Share(row->create(Session()));
    ASSERT_TRUE(page);
    // The name from typeid is compiler-dependent and may carry more than the class name, so it is
    // only searched for the expected text.
    EXPECT_NE(std::strstr(typeid(*page.Get()).name(), shape.type), nullptr) << typeid(*page.Get()).name();
    EXPECT_EQ(dynamic_cast<CTimerHelper*>(page.Get()) != nullptr, shape.timer);
    EXPECT_EQ(dynamic_cast<CMutexHelperBase*>(page.Get()) != nullptr, shape.mutex);
    BSTR text = nullptr;
    ASSERT_EQ(MakeNamedCall(L"Probe", nullptr, {L""})->Serialize(&text), S_OK);
    EXPECT_EQ(page->Invoke(text), shape.named_calls ? S_OK : E_NOTIMPL);
    ::SysFreeString(text);
  }
  // The expected IDs run from 2401 to 2410, so these two are the nearest ones outside on either
  // side.
  EXPECT_EQ(FindSetupPage(2411), nullptr);
  EXPECT_EQ(FindSetupPage(2400), nullptr);
}

TEST_F(PageTableTest, TheSessionPostsToTheMainDialogOnlyWhileItExists) {
  EXPECT_FALSE(Session().PostToMainDialog(setup_msgs::kCmdQuit, setup_msgs::kQuitAbandoned));  // none yet
  {
    // The inner scope destroys the window while the session still has the handle it was given,
    // which the last check needs.
    zem::ui::testing::RecordingWindow main_dialog;
    Session().SetMainDialog(main_dialog.hwnd());
    EXPECT_EQ(Session().main_dialog(), main_dialog.hwnd());
    EXPECT_TRUE(Session().PostToMainDialog(setup_msgs::kCmdQuit, setup_msgs::kQuitAbandoned));
    // Posting only queues the message; the window can record it once the queue is pumped.
    zem::ui::testing::DrainMessages();
    auto commands = main_dialog.Filter(setup_msgs::WM_SETUP_CMD);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wparam, static_cast<WPARAM>(setup_msgs::kCmdQuit));
    EXPECT_EQ(commands[0].lparam, static_cast<LPARAM>(setup_msgs::kQuitAbandoned));
  }
  // Its window is gone: nothing is posted.
  EXPECT_FALSE(Session().PostToMainDialog(setup_msgs::kCmdPause, 0));
}

}  // namespace
}  // namespace zem::ui::pages
