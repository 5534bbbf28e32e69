#include "scenes/social/core_layer.h"

#include "engine/core/debug.h"
#include "scenes/scene_scheduler_native.h"
#include "scenes/social/game_home_scene_control.h"

namespace scenes {

namespace {
class Layer final : public core::IScenesLayer {
 public:
  void SetFirstEnterHome(bool first) override { GameHomeSceneControl::isFirstEnterHome = first; }
  void ReleaseScriptScenes() override {
    SceneSchedulerNative* scheduler = SceneSchedulerNative::Instance();
    if (!scheduler) return;
    SceneSchedulerCore& core = scheduler->Core;
    // The scripts clear the scheduler themselves as the game goes; what is
    // there now they began after that (a wait of theirs that ended while the
    // game was torn down). A switch would wait for good on their readiness
    // check, which no closed state answers, keep the scheduler busy for the
    // next game and then load its scene behind the launcher's screens.
    if (!core.m_bIsBusy && core.GroupCount() == 0) return;
    engine::Debug::LogWarning("[SceneLoad] the scenes and the switch the scripts began while the game was torn "
                              "down go with their state");
    core.Clear();
  }
};
}  // namespace

core::IScenesLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace scenes
