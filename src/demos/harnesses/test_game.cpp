/*
 * Looks the manager up before adding it, because afterwards a new one, which needs Init, could not
 * be told from an old one.
 */
#include "demos/harnesses/test_game.h"

#include "core/facade.h"
#include "core/game_manager.h"

namespace demos {

void TestGame::Awake() {
  core::AppFacade& facade = core::AppFacade::Instance();
  const bool registered = facade.GetManagerObject("GameManager") != nullptr;
  core::GameManager* manager = facade.AddManager<core::GameManager>("GameManager");
  if (!registered && manager) manager->Init();
}

}  // namespace demos
