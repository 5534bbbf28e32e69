#pragma once
// What the player sees while the scheduler switches scenes. `Scene`: an
// empty transition scene "Loading" is made the active scene, the message
// box on screen is closed and the loading panel "UI_Loading_Panel" is
// opened; the completion unloads the transition scene, closes the panel and
// looks the UI root up again. `Fade`: the fade overlay darkens the screen
// and brightens it again, then closes. One instance per switch; the loading
// panel is shared by all instances (at most one is open).
//
// Each wait ends by itself after the scheduler's wait limit (scene_waits.h),
// and a fade whose overlay was closed meanwhile (a later fade closes the
// overlay it finds) counts as called back. A transition scene left behind
// by a switch cut off before its end is unloaded by the next Scene start.
#include <memory>

#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"

namespace scenes {

enum class DisplayLoadingType : int { Scene = 0, Fade = 1 };

class LoadingManager {
 public:
  static constexpr const char* kTransitionSceneName = "Loading";
  static constexpr const char* kPanelName = "UI_Loading_Panel";

  DisplayLoadingType LoadingType = DisplayLoadingType::Scene;
  float FadeDuration = 0.5f;

  // Routines, not started: the transition goes up; it comes down.
  engine::Routine Start();
  engine::Routine Complete();
  // Closes the open loading panel, if any, and the fade overlay that a
  // switch's fade darkened when its fade-out never began (the switch was
  // cut off); the transition scene stays.
  static void Abort();

  // The open loading panel's root, or null.
  static engine::GameObject* LoadingPanel();
  // Unloads a transition scene that is loaded (true when there was one).
  static bool RemoveTransitionScene();
  // Forgets the panel and any request on its way (tests).
  static void ResetForTests();

 private:
  struct PanelRequest {
    bool arrived = false;
    bool failed = false;  // the panel manager opened none
    bool unwanted = false;
  };
  static engine::Routine StartScene();
  static engine::Routine StartFade(float duration);
  static engine::Routine CompleteFade(float duration);
  static engine::Routine CompleteScene();
  static engine::Ref<engine::GameObject>& Panel();
  static std::shared_ptr<PanelRequest>& Request();
};

}  // namespace scenes
