/*
 * Builds skin windows from a layout specification and keeps its own reference to each window it
 * hands out until the manager is destroyed, when it shuts down and releases them. A window enters
 * the list only after its layout and any requested page have loaded, so a failed open leaves no
 * entry behind.
 */
#include "skin_engine/skin_window_internal.h"

#include <string>
#include <vector>

namespace zem::skin {

class WindowManagerImpl final : public ComObject<WindowManagerImpl, WindowManager> {
 public:
  ~WindowManagerImpl() {
    for (WindowObject* window : windows_) {
      window->Shutdown();
      window->Release();
    }
  }

  ISkinWindow* STDMETHODCALLTYPE OpenWindow(WindowSpec* spec, int mode) override {
    std::wstring layout;
    int page_id = 0;
    if (!ReadWindowSpec(spec, &layout, &page_id)) return nullptr;
    auto* window = new WindowObject();
    if (!window->LoadLayout(layout)) {
      window->Release();
      return nullptr;
    }
    if (mode == kSkinOpenWithPage && page_id != 0) {
      ViewFactoryCallback callback = Engine::Get().FactoryFor(page_id);
      IViewDecorate* page = nullptr;
      if (!callback || !callback(page_id, &page) || !page) {
        // A factory may report failure and still have filled in the pointer, so that reference is
        // given back too.
        if (page) page->Release();
        window->Release();
        return nullptr;
      }
      window->Layout();
      window->AttachPage(page);
    }
    windows_.push_back(window);  // the manager's own reference
    window->AddRef();            // the caller's
    return window;
  }

 private:
  std::vector<WindowObject*> windows_;
};

WindowManager* NewWindowManager() { return new WindowManagerImpl(); }

}  // namespace zem::skin
