// The demo's home on the booted client, entered through the scripts' scene
// flow: the spawn markers that show the spawn points in the scene editor
// are switched off as the scene starts, and the spawn points themselves
// stay on.
#include <gtest/gtest.h>

#include "effects/scene/disable_go.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "scenes/social/game_home_scene_control.h"
#include "support/booted_client.h"

namespace {

class DemoHomeStart : public test_support::BootedClient {};

TEST_F(DemoHomeStart, TheSpawnMarkersAreSwitchedOffAsTheHomeStarts) {
  ASSERT_TRUE(GoTo("HOME", "Scenes_Home", [] { return scenes::GameHomeSceneControl::GetInst() != nullptr; }));
  engine::GameObject* spawns = engine::GameObject::Find("SpawnPoints");
  ASSERT_NE(spawns, nullptr);
  auto* disable = spawns->GetComponent<effects::DisableGo>();
  ASSERT_NE(disable, nullptr);
  ASSERT_EQ(disable->ObjectList.size(), 2u);
  const char* const markers[] = {"Markers/Marker_Player", "Markers/Marker_Door"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(markers[i]);
    engine::Transform* marker = spawns->transform()->Find(markers[i]);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(disable->ObjectList[i].get(disable), marker);
    EXPECT_FALSE(marker->gameObject()->activeSelf());
  }
  // The spawn points the scene reads stay on, and so does the markers' holder.
  EXPECT_TRUE(spawns->transform()->Find("Markers")->gameObject()->activeSelf());
  EXPECT_TRUE(spawns->transform()->Find("Spawn_Player")->gameObject()->activeInHierarchy());
  EXPECT_TRUE(spawns->transform()->Find("Spawn_Door")->gameObject()->activeInHierarchy());
  // Nothing switches them on again over later frames.
  Frames([] { return false; }, 30);
  EXPECT_FALSE(spawns->transform()->Find("Markers/Marker_Player")->gameObject()->activeSelf());
}

}  // namespace
