// The root objects, the string table, the small value objects and the
// library's exports.
#include <windows.h>

#include <deque>
#include <memory>

#include "base/file.h"
#include "skin_engine/skin_core.h"
#include "config/string_table_file.h"

namespace zem::skin {
namespace {

// Set on process attach. ModuleFolder needs it to find the library's own folder; a null handle
// would give the folder of the executable.
HINSTANCE g_module = nullptr;

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(g_module, path, MAX_PATH);
  std::wstring folder(path, n);
  size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

// Accepts a drive prefix (C:) or a UNC start (two backslashes). A path with a single leading
// backslash counts as relative.
bool IsAbsolutePath(const std::wstring& path) {
  return (path.size() >= 2 && path[1] == L':') || (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\');
}

}  // namespace

HINSTANCE ModuleInstance() { return g_module; }

// ---------------------------------------------------------------------------
// String table. Texts are never freed while the library is loaded: a
// reload keeps the earlier table alive, so pointers handed out stay valid
// for any thread.

// A root object: lives as long as the library.
class StringTableImpl final : public ComStaticObject<StringTableImpl, SkinStringTable> {
 public:
  // Ids are one-based: id 1 is entry 0 of the table. Zero, negative ids, ids past the end and a
  // table not yet loaded all give an empty string, never null.
  const wchar_t* STDMETHODCALLTYPE GetString(int id) override {
    zem::win::AutoLock lock(lock_);
    if (current_ && id >= 1 && static_cast<size_t>(id) <= current_->size())
      return (*current_)[id - 1].c_str();
    return L"";
  }

  bool STDMETHODCALLTYPE LoadFile(const wchar_t* name) override {
    if (!name || !*name) return false;
    std::wstring path = name;
    if (!IsAbsolutePath(path)) {
      // Relative names are looked up in the folder of the current theme, or beside the library
      // while no theme folder is set.
      const std::wstring& folder = Engine::Get().theme().folder();
      path = (folder.empty() ? ModuleFolder() : folder) + L"\\" + path;
    }
    std::string bytes;
    if (!zem::ReadWholeFile(path, &bytes)) return false;
    auto table = std::make_unique<std::vector<std::wstring>>();
    // Parsing fills a separate table before the lock is taken, so readers are not held up by file
    // work and a failed load leaves the current table in use.
    if (!config::ParseStringTable(bytes, table.get(), nullptr)) return false;
    zem::win::AutoLock lock(lock_);
    tables_.push_back(std::move(table));
    // The raw pointer stays valid when the deque grows, because each vector lives on the heap
    // behind its unique_ptr.
    current_ = tables_.back().get();
    return true;
  }

 private:
  // Guards tables_ and current_ together.
  zem::win::CriticalSection lock_;
  std::deque<std::unique_ptr<std::vector<std::wstring>>> tables_;
  const std::vector<std::wstring>* current_ = nullptr;
};

// ---------------------------------------------------------------------------

Engine::Engine() = default;

Engine& Engine::Get() {
  static Engine engine;
  return engine;
}

StringTableImpl& Engine::strings() {
  static StringTableImpl table;
  return table;
}

// Searches from the last entry to the first, so the later entry wins where ranges overlap. With
// 100-199 followed by 150-159, page 155 gets the second callback and page 120 the first; a page
// outside every range gets null.
ViewFactoryCallback Engine::FactoryFor(int page_id) const {
  for (auto it = factories_.rbegin(); it != factories_.rend(); ++it) {
    if (page_id >= it->first && page_id <= it->last) return it->callback;
  }
  return nullptr;
}

// "#12" becomes string 12, and "##12" is the escape for the literal "#12". "#abc" is returned
// unchanged, since _wtoi yields 0 for it. An id missing from the table gives empty text.
std::wstring Engine::ResolveText(const std::wstring& caption) {
  if (caption.size() >= 2 && caption[0] == L'#') {
    if (caption[1] == L'#') return caption.substr(1);
    int id = _wtoi(caption.c_str() + 1);
    if (id > 0) return strings().GetString(id);
  }
  return caption;
}

// ---------------------------------------------------------------------------

HRESULT TextValueImpl::Set(const wchar_t* text, int kind) {
  std::wstring value = text ? text : L"";
  // For this kind the text is a decimal id. It is looked up now, so loading another string table
  // later does not change a value already set.
  if (kind == kSkinTextStringId) {
    text_ = Engine::Get().strings().GetString(_wtoi(value.c_str()));
  } else {
    text_ = value;
  }
  return S_OK;
}

// A null object and a null text both come back as an empty string, so callers need no check.
std::wstring TextOf(SkinTextValue* value) {
  if (!value) return std::wstring();
  const wchar_t* text = value->GetText();
  return text ? text : L"";
}

HRESULT TemplateObject::QueryOther(REFIID iid, void** out) {
  return iid == kIidTemplateObject ? Answer<ISkinTemplate>(out) : NoInterface(out);
}

// Selects one of the images the template defines, comparing file names without regard to case. An
// unknown name fails and leaves the earlier choice in place.
HRESULT TemplateObject::SetImage(const wchar_t* file_name, int mode) {
  if (!file_name) return E_INVALIDARG;
  for (size_t i = 0; i < def_.images.size(); ++i) {
    if (_wcsicmp(def_.images[i].file.c_str(), file_name) == 0) {
      image_ = static_cast<int>(i);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// ---------------------------------------------------------------------------

// Answered only by the engine's own specs, so that the window manager can
// read them back.
constexpr GUID kIidWindowSpecImpl = {0xF296265D, 0xA935, 0x4864, {0xB9, 0x80, 0x78, 0xDA, 0xC3, 0x92, 0xDC, 0x7E}};

class WindowSpecImpl final : public ComObject<WindowSpecImpl, WindowSpec> {
 public:
  HRESULT QueryOther(REFIID iid, void** out) {
    return iid == kIidWindowSpecImpl ? Answer<WindowSpec>(out) : NoInterface(out);
  }
  HRESULT STDMETHODCALLTYPE SetLayoutName(const wchar_t* name) override {
    layout_ = name ? name : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFlags(int flags) override {
    flags_ = flags;
    return flags == 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE SetPageId(int page_id) override {
    page_id_ = page_id;
    return S_OK;
  }
  std::wstring layout_;
  int flags_ = 0;
  int page_id_ = 0;
};

bool ReadWindowSpec(WindowSpec* spec, std::wstring* layout, int* page_id) {
  // Asking for the private interface id is what makes the static_cast below valid. A spec
  // implemented elsewhere does not answer to it, and then both outputs stay untouched.
  ComPtr<WindowSpec> own = zem::win::As<WindowSpec>(spec, kIidWindowSpecImpl);
  if (!own) return false;
  auto* impl = static_cast<WindowSpecImpl*>(own.Get());
  *layout = impl->layout_;
  *page_id = impl->page_id_;
  return true;
}

// ---------------------------------------------------------------------------

class SkinFactoryImpl final : public ComStaticObject<SkinFactoryImpl, SkinFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateObject(int kind, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The output is already null here, so an unknown kind leaves the caller with null and
    // E_INVALIDARG.
    switch (kind) {
      case kSkinObjectWindowSpec: *out = new WindowSpecImpl(); break;
      case kSkinObjectWindowManager: *out = NewWindowManager(); break;
      case kSkinObjectTextValue: *out = new TextValueImpl(); break;
      case kSkinObjectAnimator: *out = NewAnimation(); break;
      default: return E_INVALIDARG;
    }
    return S_OK;
  }

  bool STDMETHODCALLTYPE CreateFromTemplate(int template_id, int reserved, IUnknown** out) override {
    if (!out) return false;
    *out = nullptr;
    const TemplateDef* def = Engine::Get().theme().TemplateById(template_id);
    if (!def) return false;
    *out = static_cast<ISkinTemplate*>(new TemplateObject(*def));
    return true;
  }

  HRESULT STDMETHODCALLTYPE RegisterViewFactory(ViewFactoryCallback callback, int first_id, int last_id,
                                                int reserved) override {
    // The range includes both ends, so equal ids register a callback for a single page.
    if (!callback || first_id > last_id) return E_INVALIDARG;
    Engine::Get().AddFactory({callback, first_id, last_id});
    return S_OK;
  }
};

class SkinResourceImpl final : public ComStaticObject<SkinResourceImpl, SkinResource> {
 public:
  SkinStringTable* STDMETHODCALLTYPE GetStringTable() override { return &Engine::Get().strings(); }

  // Translates a template name into the id that SkinFactoryImpl::CreateFromTemplate takes. On
  // failure the output is left as it was.
  bool STDMETHODCALLTYPE FindTemplate(const wchar_t* name, int* id) override {
    if (!name || !id) return false;
    const TemplateDef* def = Engine::Get().theme().FindTemplate(name);
    if (!def) return false;
    *id = def->id;
    return true;
  }

  HRESULT STDMETHODCALLTYPE SelectSkin(const wchar_t* name) override {
    if (!name || !*name) return E_INVALIDARG;
    std::wstring folder = name;
    // A bare name such as "blue" means skin\blue under the library's folder. Trailing separators
    // are then stripped, because users of the theme folder append their own.
    if (!IsAbsolutePath(folder)) folder = ModuleFolder() + L"\\skin\\" + folder;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return Engine::Get().theme().Load(folder) ? S_OK : E_FAIL;
  }
};

namespace {
// Static instances: every call of an export returns the same pointer, valid until the library
// unloads.
SkinFactoryImpl g_factory;
SkinResourceImpl g_resource;
}  // namespace

}  // namespace zem::skin

extern "C" {

__declspec(dllexport) zem::ui::SkinFactory* __cdecl get_global_skin_factory() {
  return &zem::skin::g_factory;
}

__declspec(dllexport) zem::ui::SkinResource* __cdecl get_global_resource() {
  return &zem::skin::g_resource;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    zem::skin::g_module = instance;
    ::DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    // Windows does not unregister the window classes of a DLL when it unloads; a class left behind
    // would point at a window procedure that is gone.
    zem::skin::UnregisterWindowClass();
  }
  return TRUE;
}

}  // extern "C"
