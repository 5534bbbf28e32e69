#pragma once
// The set-up of a test battle, as scene settings that the game's scripts
// read and write under these names: both sides' tamers and creatures with
// their levels, the own side's deck, skill and display switches, the
// configuration and language names, and the scene's canvas, HP bars and HP
// panel. It does nothing of its own.
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "scenes/social/hp_bar_follow.h"

namespace demos {

class TestBattle : public engine::Behaviour {
 public:
  bool ShowGroup1 = false;
  bool ShowDeck1 = false;
  bool ShowGroup2 = false;
  bool ShowDeck2 = false;
  int SelfTamerID = 0;
  std::vector<int> SelfDeckList{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int> SelfDeckLevelList{1, 1, 1, 1, 1, 1, 1, 1};
  int SelfZorvikId1 = 101, SelfZorvikLv1 = 1;
  int SelfZorvikId2 = 0, SelfZorvikLv2 = 1;
  int SelfZorvikId3 = 0, SelfZorvikLv3 = 1;
  int SelfZorvikId4 = 0, SelfZorvikLv4 = 1;
  int EnemyTamerID = 0;
  int EnemyZorvikId1 = 101, EnemyZorvikLv1 = 1;
  int EnemyZorvikId2 = 0, EnemyZorvikLv2 = 1;
  int EnemyZorvikId3 = 0, EnemyZorvikLv3 = 1;
  int EnemyZorvikId4 = 0, EnemyZorvikLv4 = 1;
  bool NormalSkill = true;
  bool SuperSkill = true;
  int MoreHP = 1;
  std::string Config_Type = "main";
  std::string language_Type = "cn";
  bool ShowUI = false;
  bool ShowHP = false;
  engine::Ref<engine::GameObject> Canvas;
  std::vector<engine::Ref<scenes::HpBarFollow3DGameObject>> HPS;
  engine::Ref<engine::GameObject> HPPanel;
};

}  // namespace demos
