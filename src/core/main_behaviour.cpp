#include "core/main_behaviour.h"

#include "core/facade.h"
#include "engine/gameobject.h"
#include "engine/resets.h"

namespace core {

LoggingHooks& GetLoggingHooks() {
  static LoggingHooks h;
  return h;
}

namespace {
bool g_loggingConfigured = false;
void ConfigureLoggingOnce() {
  if (g_loggingConfigured) return;
  g_loggingConfigured = true;
  auto& h = GetLoggingHooks();
  if (h.setEnableState) h.setEnableState(true, false);
  if (h.setIsEditorState) h.setIsEditorState(false, true);
}
}  // namespace

Main::Main() { ConfigureLoggingOnce(); }

bool Main::LoggingConfigured() { return g_loggingConfigured; }

void Main::Start() { AppFacade::Instance().StartUp(); }

void LazyMain::Start() { StartRoutine(ActivateLater()); }

engine::Routine LazyMain::ActivateLater() {
  co_await engine::WaitForSeconds{2.0f};
  if (skillObj) skillObj->SetActive(true);
  if (gameManager) gameManager->SetActive(true);
}

namespace {
// The logging hooks.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::LoggingHooks", engine::reset_rank::kCore, [] { GetLoggingHooks() = {}; }};
}  // namespace

}  // namespace core
