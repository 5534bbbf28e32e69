#pragma once
// The town's controller as the town scene's file places it: the component
// kind "GameTownSceneControl", and "TownSceneAssets" beside it (listed
// before it), which hands the controller the roots that only the scene's
// assets set, as paths below their common object:
//   {"type": "TownSceneAssets", "m_OwnHeroRoot": "OwnHeroRoot",
//    "m_OtherHeroRoot": "OtherHeroRoot", "m_SceneObjsRoot": "SceneObjs"}
// It runs first when the scene is built, so the controller has them when it
// registers its named scene objects.
#include <string>

#include "engine/component.h"

namespace client {

class TownSceneAssets final : public engine::Behaviour {
 public:
  std::string ownHeroRoot, otherHeroRoot, sceneObjsRoot;
  void Awake() override;
};

// Registers both component kinds (once).
void InstallTownSceneAssets();

}  // namespace client
