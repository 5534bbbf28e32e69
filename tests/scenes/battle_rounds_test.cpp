// The demo's battle played again and again from the town, on the client's
// own road: the client booted on the shipped data and the bundles this build
// packed, the town peopled as the demo peoples it, and the shipped battle
// script (DemoBattle.Run) played, then the town entered again. What a battle
// takes of the skill's and its effects' templates it gives back once it is
// over, so that a session of many battles holds them no more than one does.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/loaded_ab.h"
#include "assets/resource_manager.h"
#include "scenes/scene_scheduler_native.h"
#include "support/booted_client.h"

namespace {

using S = scenes::SceneSchedulerNative;

class BattleRounds : public test_support::BootedClient {
 protected:
  // The templates a battle loads for its skill, and the skill's own.
  static constexpr const char* kTemplates[] = {"Effect_Demo_Bolt", "Effect_Demo_Cast", "Effect_Demo_Hit",
                                               "Skill_Demo_Battle"};

  bool EnterTown() {
    return GoTo("TOWN", "Scenes_Town") && Frames([] { return !S::IsBusy(); }, 1200);
  }
  // The own player and two others in the town, as the demo's town stage makes them.
  void PeopleTheTown() {
    DoString(
        "require('Demo/DemoPlayer')\n"
        "local M, town = DemoTown, GameTownSceneControl.GetInst()\n"
        "local ok, born = town:GetSceneObjPos(M.PF_BORN)\n"
        "town:CreateOwnPlayer('Hero', 100, M.kOwnId, 'DemoHero', born, false, false, M.kHeadOffset)\n"
        "town:EnterTownWithNoAni()\n"
        "for _, o in ipairs(M.kOthers) do\n"
        "  town:CreateOtherPlayer(o.model, 100, o.id, o.name, Vector3.New(o.at[1], o.at[2], o.at[3]), false, true,"
        " M.kHeadOffset)\n"
        "end");
    Frames([] { return false; }, 60);
  }
  // One battle to its end and the town again; whether the battle ended well.
  bool Battle() {
    // The run's capture hook is the player's (--play); a battle outside it captures nothing.
    DoString("DemoPlay = DemoPlay or { Capture = function() end }\n"
             "BATTLE_OK = nil DemoBattle.Run(function(ok) BATTLE_OK = ok end)");
    if (!Frames([this] { return !Lua()->GetGlobal("BATTLE_OK").IsNil(); }, 3000)) return false;
    const bool ok = Lua()->GetGlobal("BATTLE_OK").AsBool();
    return EnterTown() && ok;
  }
  // The requests the resource manager counts for those templates, and the
  // references their bundles hold.
  static std::map<std::string, int> Holds() {
    std::map<std::string, int> holds;
    const auto& dict = assets::ResourceManager::PreloadDict();
    for (const char* name : kTemplates) {
      const auto it = dict.find(name);
      holds[std::string("requests of ") + name] = it == dict.end() ? 0 : it->second.count;
    }
    for (const auto& [bundle, ab] : assets::AssetBundleModule::GetInst()->loadedBundles()) {
      for (const char* name : kTemplates) {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (bundle == lower) holds["references to " + bundle] = ab->rootRefCount();
      }
    }
    return holds;
  }
};

TEST_F(BattleRounds, TenBattlesHoldTheSkillAndItsEffectsNoMoreThanOne) {
  ASSERT_TRUE(EnterTown());
  PeopleTheTown();
  std::map<std::string, int> afterOne;
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("battle " + std::to_string(round));
    ASSERT_TRUE(Battle());
    if (round == 1) afterOne = Holds();
    if (round == 3 || round == 10) { EXPECT_EQ(Holds(), afterOne); }
  }
}

// A battle's scripts that preload the skill and its effects into pools
// before the battle (PreloadPrefabListAsync) and, at its end, take the
// battle down (KyrelBattleEngine.Clear, which clears every pool) before they
// give the list back (ClearPoolByList): the list's requests are given back
// with it, so that the records and the bundles' holds of a session of many
// battles stand as after one.
TEST_F(BattleRounds, BattlesTakenDownBeforeTheirPreloadsAreClearedHoldNoMoreThanOne) {
  ASSERT_TRUE(EnterTown());
  PeopleTheTown();
  DoString("BATTLE_LIST = { Effect_Demo_Bolt = 1, Effect_Demo_Cast = 1, Effect_Demo_Hit = 1,"
           " Skill_Demo_Battle = 1 }");
  std::map<std::string, int> afterOne;
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("battle " + std::to_string(round));
    DoString("PRELOADED = 0\n"
             "ClientFramework.LuaHelper.GetResManager():PreloadPrefabListAsync(BATTLE_LIST, function(pool)\n"
             "  if pool ~= nil then PRELOADED = PRELOADED + 1 end\n"
             "end)");
    ASSERT_TRUE(Frames([this] { return Lua()->GetGlobal("PRELOADED").AsNumber() == 4; }, 600));
    ASSERT_TRUE(Battle());
    DoString("KyrelBattleEngine.Clear()\n"
             "ClientFramework.LuaHelper.GetResManager():ClearPoolByList(BATTLE_LIST)");
    Frames([] { return false; }, 5);
    for (const char* name : kTemplates) EXPECT_EQ(Holds()[std::string("requests of ") + name], 0) << name;
    if (round == 1) afterOne = Holds();
    if (round >= 2) { EXPECT_EQ(Holds(), afterOne); }
  }
}

// A list given back while its loads are still under way keeps its requests,
// as before: the pools come when the loads end, and the list given back
// then releases them.
TEST_F(BattleRounds, APreloadListGivenBackWhileItLoadsKeepsItsRequestsUntilItsPoolsCome) {
  ASSERT_TRUE(EnterTown());
  DoString("BATTLE_LIST = { Effect_Demo_Bolt = 1, Skill_Demo_Battle = 1 }\n"
           "PRELOADED = 0\n"
           "local rm = ClientFramework.LuaHelper.GetResManager()\n"
           "rm:PreloadPrefabListAsync(BATTLE_LIST, function(pool)\n"
           "  if pool ~= nil then PRELOADED = PRELOADED + 1 end\n"
           "end)\n"
           "rm:ClearPoolByList(BATTLE_LIST)");
  EXPECT_EQ(Holds()["requests of Effect_Demo_Bolt"], 1);
  EXPECT_EQ(Holds()["requests of Skill_Demo_Battle"], 1);
  ASSERT_TRUE(Frames([this] { return Lua()->GetGlobal("PRELOADED").AsNumber() == 2; }, 600));
  EXPECT_EQ(Holds()["requests of Effect_Demo_Bolt"], 1);
  EXPECT_EQ(Holds()["requests of Skill_Demo_Battle"], 1);
  DoString("ClientFramework.LuaHelper.GetResManager():ClearPoolByList(BATTLE_LIST)");
  EXPECT_EQ(Holds()["requests of Effect_Demo_Bolt"], 0);
  EXPECT_EQ(Holds()["requests of Skill_Demo_Battle"], 0);
}

}  // namespace
