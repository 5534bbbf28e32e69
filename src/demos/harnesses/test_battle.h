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

  // The settings, listed once for the templates' loader and saver and for
  // the script binding: field(name, member pointer) for each, in order.
  template <class F>
  static void Settings(F&& field) {
    field("ShowGroup1", &TestBattle::ShowGroup1);
    field("ShowDeck1", &TestBattle::ShowDeck1);
    field("ShowGroup2", &TestBattle::ShowGroup2);
    field("ShowDeck2", &TestBattle::ShowDeck2);
    field("SelfTamerID", &TestBattle::SelfTamerID);
    field("SelfDeckList", &TestBattle::SelfDeckList);
    field("SelfDeckLevelList", &TestBattle::SelfDeckLevelList);
    field("SelfZorvikId1", &TestBattle::SelfZorvikId1);
    field("SelfZorvikLv1", &TestBattle::SelfZorvikLv1);
    field("SelfZorvikId2", &TestBattle::SelfZorvikId2);
    field("SelfZorvikLv2", &TestBattle::SelfZorvikLv2);
    field("SelfZorvikId3", &TestBattle::SelfZorvikId3);
    field("SelfZorvikLv3", &TestBattle::SelfZorvikLv3);
    field("SelfZorvikId4", &TestBattle::SelfZorvikId4);
    field("SelfZorvikLv4", &TestBattle::SelfZorvikLv4);
    field("EnemyTamerID", &TestBattle::EnemyTamerID);
    field("EnemyZorvikId1", &TestBattle::EnemyZorvikId1);
    field("EnemyZorvikLv1", &TestBattle::EnemyZorvikLv1);
    field("EnemyZorvikId2", &TestBattle::EnemyZorvikId2);
    field("EnemyZorvikLv2", &TestBattle::EnemyZorvikLv2);
    field("EnemyZorvikId3", &TestBattle::EnemyZorvikId3);
    field("EnemyZorvikLv3", &TestBattle::EnemyZorvikLv3);
    field("EnemyZorvikId4", &TestBattle::EnemyZorvikId4);
    field("EnemyZorvikLv4", &TestBattle::EnemyZorvikLv4);
    field("NormalSkill", &TestBattle::NormalSkill);
    field("SuperSkill", &TestBattle::SuperSkill);
    field("MoreHP", &TestBattle::MoreHP);
    field("Config_Type", &TestBattle::Config_Type);
    field("language_Type", &TestBattle::language_Type);
    field("ShowUI", &TestBattle::ShowUI);
    field("ShowHP", &TestBattle::ShowHP);
  }
};

}  // namespace demos
