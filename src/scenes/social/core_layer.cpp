#include "scenes/social/core_layer.h"

#include "scenes/social/game_home_scene_control.h"

namespace scenes {

namespace {
class Layer final : public core::IScenesLayer {
 public:
  void SetFirstEnterHome(bool first) override { GameHomeSceneControl::isFirstEnterHome = first; }
};
}  // namespace

core::IScenesLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace scenes
