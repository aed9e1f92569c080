#include "ui/win/skin_engine.h"

#include <atomic>
#include <string>
#include <utility>

#include "config/win/ui_strings.h"

namespace zem::ui {
namespace {

// Written on the user-interface thread; read by any thread inside a UI
// string lookup.
std::atomic<SkinEngine*> g_installed{nullptr};

// The source connected to config::LoadUiString; called under its lock,
// from any thread, only while an engine with a string table is installed.
std::wstring EngineUiString(int id) {
  SkinEngine* engine = g_installed.load();
  SkinStringTable* strings = engine ? engine->strings() : nullptr;
  if (!strings) return std::wstring();
  const wchar_t* text = strings->GetString(id);
  return text ? std::wstring(text) : std::wstring();
}

}  // namespace

SkinEngine::SkinEngine(SkinFactory* factory, SkinResource* resource,
                       zem::win::ComPtr<WindowManager> window_manager)
    : factory_(factory),
      resource_(resource),
      window_manager_(std::move(window_manager)),
      strings_(resource ? resource->GetStringTable() : nullptr) {}

SkinEngine::~SkinEngine() {
  if (g_installed.load() == this) InstallSkinEngine(nullptr);
}

void SkinEngine::ReleaseWindowManager() { window_manager_.Reset(); }

void InstallSkinEngine(SkinEngine* engine) {
  // Once this returns no thread is inside the old engine's table.
  config::SetUiStringSource(nullptr);
  g_installed = engine;
  if (engine && engine->strings()) config::SetUiStringSource(&EngineUiString);
}

SkinFactory* CurrentSkinFactory() {
  SkinEngine* engine = g_installed.load();
  return engine ? engine->factory() : nullptr;
}

SkinResource* CurrentSkinResource() {
  SkinEngine* engine = g_installed.load();
  return engine ? engine->resource() : nullptr;
}

WindowManager* CurrentWindowManager() {
  SkinEngine* engine = g_installed.load();
  return engine ? engine->window_manager() : nullptr;
}

}  // namespace zem::ui
