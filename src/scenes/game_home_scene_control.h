#pragma once
// The home scene's controller. Its class-wide first-entry flag is set back
// to true by the game manager's reset.
namespace scenes {

class GameHomeSceneControl {
 public:
  static inline bool isFirstEnterHome = true;
};

}  // namespace scenes
