/*
 * Starts the client through the facade and, in scenes that use LazyMain, switches two objects on
 * after a delay. Constructing a Main sets up logging, so that is done before its Start runs the
 * start-up command.
 */
#include "core/main_behaviour.h"

#include "core/facade.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene_ref.h"
#include "util/debug_log.h"

namespace core {

namespace {
bool g_loggingConfigured = false;
void ConfigureLoggingOnce() {
  if (g_loggingConfigured) return;
  g_loggingConfigured = true;
  util::DebugLog::SetEnableState(true, false);
  util::FileLogDebug::SetIsEditorState(false, true);
}
}  // namespace

Main::Main() { ConfigureLoggingOnce(); }

bool Main::LoggingConfigured() { return g_loggingConfigured; }

void Main::Start() { AppFacade::Instance().StartUp(); }

void LazyMain::Register() {
  // Repeated calls to Register add the component kind once per world.
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<LazyMain>("LazyMain", [](auto& f, auto& c) {
      f("gameManager", engine::SceneRef(c.gameManager));
      f("skillObj", engine::SceneRef(c.skillObj));
    });
  });
}

void LazyMain::Start() { StartRoutine(ActivateLater()); }

engine::Routine LazyMain::ActivateLater() {
  co_await engine::WaitForSeconds{2.0f};
  // Checked after the wait, since either object may be unset or destroyed by then.
  if (skillObj) skillObj->SetActive(true);
  if (gameManager) gameManager->SetActive(true);
}

}  // namespace core
