// Loading the real skin engine from the staged setup module, the shipped
// string table through LoadUiString (also from a worker thread), pages made
// by the engine through the view factory, and unloading.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/win/scoped_resource.h"
#include "config/win/ui_strings.h"
#include "test_window.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/setup_module_files.h"
#include "tests/win/common/wait_for.h"
#include "ui/win/page_base2.h"
#include "ui/win/skin_engine_loader.h"
#include "tests/win/ui/stand_in_pages.h"
#include "ui/win/view_factory.h"

namespace zem::ui {
namespace {

using zem::test::ScratchFolder;
using zem::test::SetupModuleFolder;
using zem::config::LoadUiString;

struct Shared {
  std::atomic<int> mismatches{0};
  std::atomic<int> reads{0};
};

DWORD WINAPI ReadStrings(void* param) {
  auto* shared = static_cast<Shared*>(param);
  for (int round = 0; round < 2000; ++round) {
    if (LoadUiString(753) != L"文件复制完成") ++shared->mismatches;
    if (LoadUiString(699) != L"程序组快捷方式") ++shared->mismatches;
    if (LoadUiString(723) != L"Nubiset") ++shared->mismatches;  // the uninstall entry's name
    shared->reads += 3;
  }
  return 0;
}

// The pages the engine makes are stand-ins of the page classes' shapes.
class EngineLoaderTest : public ::testing::Test {
 protected:
  void TearDown() override { UnloadSkinEngine(); }
  StandInPageSource stand_ins_;
};

TEST_F(EngineLoaderTest, AFolderWithoutTheLibraryIsReported) {
  ScratchFolder folder(L"zem_ui_engine_test");
  EXPECT_EQ(LoadSkinEngine(folder.path()), SkinEngineLoad::kLibraryNotLoaded);
  EXPECT_FALSE(SkinEngineLoaded());
  EXPECT_EQ(CurrentSkinFactory(), nullptr);
}

TEST_F(EngineLoaderTest, ALibraryWithoutTheExportsIsReportedAndNotKept) {
  ScratchFolder folder(L"zem_ui_engine_test");
  ASSERT_TRUE(::CopyFileW(zem::test::PathBesideExecutable(L"ui_test_no_exports.dll").c_str(),
                          (folder.path() + L"\\skin_core.dll").c_str(), FALSE));
  EXPECT_EQ(LoadSkinEngine(folder.path()), SkinEngineLoad::kEntryPointMissing);
  EXPECT_FALSE(SkinEngineLoaded());
  // The library was freed: its file can be deleted at once.
  EXPECT_TRUE(::DeleteFileW((folder.path() + L"\\skin_core.dll").c_str()));
}

TEST_F(EngineLoaderTest, LoadsTheEngineAndTheShippedStringTable) {
  ASSERT_EQ(LoadSkinEngine(SetupModuleFolder()), SkinEngineLoad::kLoaded)
      << "no engine in the staged setup module";
  EXPECT_TRUE(SkinEngineLoaded());
  EXPECT_NE(CurrentSkinFactory(), nullptr);
  EXPECT_NE(CurrentSkinResource(), nullptr);
  EXPECT_NE(CurrentWindowManager(), nullptr);
  EXPECT_EQ(LoadSkinEngine(SetupModuleFolder()), SkinEngineLoad::kAlreadyLoaded);

  struct Case {
    int id;
    const wchar_t* text;
  } cases[] = {
      {397, L"输入错误"},
      {647, L"浏览"},
      {661, L"替换的目标文件%s"},
      {687, L"正在安装Nubiset 进度%d%%"},
      {693, L"抽取：%s"},
      {716, L"错误"},
      {723, L"Nubiset"},
      {724, L"\\Microsoft\\Internet Explorer\\Quick Launch\\Nubiset.LNK"},
      {762, L"\\Nubiset.LNK"},
      {781, L"返回自定义"},
      {782, L"关闭"},
      {789, L"卸载进度"},
      {790, L"安装程序已损坏，请重新下载。"},
      {791, L"该文件夹中已有其他文件，或是一个链接，请选择一个空文件夹！"},
      {1, L""},    // IDs without a text are empty entries
      {398, L""},
      {792, L""},  // past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadUiString(c.id), c.text) << c.id;
  }
  std::wstring agreement = LoadUiString(692);
  EXPECT_EQ(agreement.rfind(L"Nubiset 软件许可协议", 0), 0u);
  EXPECT_NE(agreement.find(L'\n'), std::wstring::npos);  // more than one line

  UnloadSkinEngine();
  EXPECT_FALSE(SkinEngineLoaded());
  EXPECT_EQ(CurrentSkinFactory(), nullptr);
  EXPECT_EQ(CurrentSkinResource(), nullptr);
  EXPECT_EQ(CurrentWindowManager(), nullptr);
  EXPECT_EQ(LoadUiString(647), L"");  // disconnected; no table file set here
}

TEST_F(EngineLoaderTest, WorkerThreadsReadStringsWhileTheUiThreadRuns) {
  ASSERT_EQ(LoadSkinEngine(SetupModuleFolder()), SkinEngineLoad::kLoaded);

  // Left to the readers when they outlive the test (a failed wait).
  auto shared = std::make_unique<Shared>();
  zem::win::ScopedHandle first(::CreateThread(nullptr, 0, &ReadStrings, shared.get(), 0, nullptr));
  zem::win::ScopedHandle second(::CreateThread(nullptr, 0, &ReadStrings, shared.get(), 0, nullptr));
  if (!first || !second) static_cast<void>(shared.release());
  ASSERT_TRUE(first && second);

  // The UI thread keeps working meanwhile: it opens a page through the
  // engine, pumps messages and reads strings itself.
  zem::win::ComPtr<ISkinWindow> window = OpenPageWindow(L"CEDSetupCancel", kPageSetupCancel);
  EXPECT_TRUE(window);
  HANDLE threads[] = {first.Get(), second.Get()};
  int ui_mismatches = 0;
  const bool ended = zem::test::WaitFor(
      [&] {
        if (LoadUiString(638) != L"取消") ++ui_mismatches;
        testing::DrainMessages();
        return ::WaitForMultipleObjects(2, threads, TRUE, 0) != WAIT_TIMEOUT;
      },
      60000, 10);
  if (!ended) static_cast<void>(shared.release());
  ASSERT_TRUE(ended) << "the readers did not end within a minute";
  EXPECT_EQ(ui_mismatches, 0);
  EXPECT_EQ(shared->mismatches.load(), 0);
  EXPECT_EQ(shared->reads.load(), 12000);
}

struct UnloadRace {
  std::atomic<bool> stop{false};
  std::atomic<int> engine_texts{0};
  std::atomic<int> empty_texts{0};
  std::atomic<int> other_texts{0};
};

DWORD WINAPI ReadUntilStopped(void* param) {
  auto* race = static_cast<UnloadRace*>(param);
  while (!race->stop) {
    std::wstring text = LoadUiString(723);
    if (text == L"Nubiset") {
      ++race->engine_texts;
    } else if (text.empty()) {
      ++race->empty_texts;
    } else {
      ++race->other_texts;
    }
  }
  return 0;
}

// Workers keep reading while the engine goes: each lookup either finished
// inside the engine before the unload disconnected it, or came after and
// finds no table; none touches the freed library.
TEST_F(EngineLoaderTest, UnloadingWhileWorkersReadStrings) {
  ASSERT_EQ(LoadSkinEngine(SetupModuleFolder()), SkinEngineLoad::kLoaded);
  UnloadRace race;
  zem::win::ScopedHandle first(::CreateThread(nullptr, 0, &ReadUntilStopped, &race, 0, nullptr));
  zem::win::ScopedHandle second(::CreateThread(nullptr, 0, &ReadUntilStopped, &race, 0, nullptr));
  ASSERT_TRUE(first && second);
  // The waits are bounded and the threads stopped before any check fails:
  // |race| lives on this frame.
  const bool read = zem::test::WaitFor([&] { return race.engine_texts >= 100; }, 60000, 1);
  EXPECT_TRUE(read);
  EXPECT_EQ(race.empty_texts, 0);  // nothing reads empty while the engine is there
  UnloadSkinEngine();
  const bool emptied =
      read && zem::test::WaitFor([&] { return race.empty_texts >= 100; }, 60000, 1);
  race.stop = true;
  HANDLE threads[] = {first.Get(), second.Get()};
  ASSERT_EQ(::WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(emptied);
  EXPECT_EQ(race.other_texts, 0);
}

TEST_F(EngineLoaderTest, TheEngineMakesPagesThroughTheFactoryAndUnloadReleasesThem) {
  ASSERT_EQ(LoadSkinEngine(SetupModuleFolder()), SkinEngineLoad::kLoaded);
  ASSERT_EQ(PageCount(), 0u);

  zem::win::ComPtr<ISkinWindow> owned = OpenPageWindow(L"CEDSetupOneKey", kPageSetupOneKey);
  ASSERT_TRUE(owned);
  ISkinWindow* one_key = owned.Get();
  ASSERT_EQ(PageCount(), 1u);
  auto* page = dynamic_cast<StandInPage*>(PageAt(0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->page_id(), kPageSetupOneKey);
  EXPECT_NE(page->window(), nullptr);  // attached by the engine

  // A named call reaches the page through the real window object.
  auto call = MakeNamedCall(L"NOSHOW", nullptr, {L"C:\\Program Files\\ZEM"});
  EXPECT_EQ(InvokePage(one_key, call.Get()), S_OK);
  EXPECT_EQ(page->last_call_name(), L"NOSHOW");
  EXPECT_EQ(page->last_call_args(), std::vector<std::wstring>{L"C:\\Program Files\\ZEM"});

  // The window's creation decorates the page once, a redecoration once more.
  ASSERT_TRUE(CreateAndShowPage(one_key, false));
  HWND hwnd = one_key->GetHwnd();
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(page->decorate_count(), 1);
  one_key->Redecorate();
  EXPECT_EQ(page->decorate_count(), 2);

  // A page ID outside the table: no window, no page.
  EXPECT_FALSE(OpenPageWindow(L"CEDSetupOneKey", 2300));
  EXPECT_EQ(PageCount(), 1u);

  // Unloading with the window still up (our reference released first, as
  // every caller does): the engine lets go of its windows before the
  // library goes, so nothing is left to call into it.
  owned.Reset();
  UnloadSkinEngine();
  EXPECT_EQ(PageCount(), 0u);
  EXPECT_FALSE(::IsWindow(hwnd));
  testing::DrainMessages();
}

}  // namespace
}  // namespace zem::ui
