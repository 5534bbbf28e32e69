// The demos as the booted client's scripts and scene data meet them: the
// test battle's settings with their defaults read and written by name, the
// start-up harness that registers and initialises the game manager once,
// and the demo kinds that templates and scripts add by name.
#include "core/facade.h"
#include "core/game_manager.h"
#include "demos/harnesses/test_battle.h"
#include "demos/harnesses/test_game.h"
#include "demos/harnesses/test_script.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "engine/objects/template.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "support/booted_client.h"

namespace demos_test {
namespace {

class HarnessScriptTest : public test_support::BootedClient {
 protected:
  // Both helpers need the booted client's script manager. Lua tells only whether the chunk ran, so
  // scripts leave their results in globals, which Global reads afterwards.
  static bool Lua(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  static lua::Value Global(const std::string& name) { return script::LuaManager::Find()->state()->GetGlobal(name); }
};

TEST_F(HarnessScriptTest, ANewTestBattleHoldsItsDefaultsUnderTheScriptsNames) {
  // The upper-case names are globals and outlive the chunk, while its locals do not. table.concat
  // takes only strings and numbers, so the switches go through tostring first.
  ASSERT_TRUE(Lua(R"(
    local b = GameObject("Battle"):AddComponent("TestBattle")
    local deck, levels = b.SelfDeckList, b.SelfDeckLevelList
    DECK = table.concat(deck, ",")
    LEVELS = table.concat(levels, ",")
    SLOTS = table.concat({b.SelfZorvikId1, b.SelfZorvikLv1, b.SelfZorvikId2, b.SelfZorvikLv2, b.SelfZorvikId3,
      b.SelfZorvikLv3, b.SelfZorvikId4, b.SelfZorvikLv4, b.EnemyZorvikId1, b.EnemyZorvikLv1, b.EnemyZorvikId2,
      b.EnemyZorvikLv2, b.EnemyZorvikId3, b.EnemyZorvikLv3, b.EnemyZorvikId4, b.EnemyZorvikLv4,
      b.SelfTamerID, b.EnemyTamerID, b.MoreHP}, ",")
    SWITCHES = table.concat({tostring(b.ShowGroup1), tostring(b.ShowDeck1), tostring(b.ShowGroup2),
      tostring(b.ShowDeck2), tostring(b.NormalSkill), tostring(b.SuperSkill), tostring(b.ShowUI),
      tostring(b.ShowHP)}, ",")
    NAMES = b.Config_Type .. "/" .. b.language_Type
    EMPTY = b.Canvas == nil and b.HPPanel == nil and #b.HPS == 0
    b.SelfZorvikId2 = 205
    b.MoreHP = -7
    b.SelfDeckList = {9, 8, 7}
    b.Canvas = GameObject("Canvas")
    AFTER = b.SelfZorvikId2 .. "," .. b.MoreHP .. "," .. table.concat(b.SelfDeckList, ",") .. "," .. b.Canvas.name
  )")) << "the script failed";
  EXPECT_EQ(Global("DECK").AsString(), "1,2,3,4,5,6,7,8");
  EXPECT_EQ(Global("LEVELS").AsString(), "1,1,1,1,1,1,1,1");
  // Read as id and level pairs: 101,1 and three times 0,1 for the own side, the same again for the
  // enemy, then the two tamer ids 0,0 and MoreHP 1.
  EXPECT_EQ(Global("SLOTS").AsString(), "101,1,0,1,0,1,0,1,101,1,0,1,0,1,0,1,0,0,1");
  // The two switches that start on are the fifth and sixth, NormalSkill and SuperSkill.
  EXPECT_EQ(Global("SWITCHES").AsString(), "false,false,false,false,true,true,false,false");
  EXPECT_EQ(Global("NAMES").AsString(), "main/cn");
  EXPECT_TRUE(Global("EMPTY").AsBool());
  // The list assigned by the script has three entries and replaces all eight defaults; nothing of
  // the old deck remains behind it.
  EXPECT_EQ(Global("AFTER").AsString(), "205,-7,9,8,7,Canvas") << "written as given, unchecked";
}

TEST_F(HarnessScriptTest, SceneDataSetsTheTestBattlesSettings) {
  auto tpl = engine::Template::Parse(R"({"name": "Battle", "components": [{"type": "TestBattle",
      "SelfTamerID": 3, "SelfDeckList": [4, 5], "SuperSkill": false, "Config_Type": "test"}]})");
  ASSERT_TRUE(tpl);
  auto* b = engine::Object::Instantiate(*tpl)->GetComponent<demos::TestBattle>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->SelfTamerID, 3);
  // A list in scene data replaces the default list too, so two entries are left and not eight.
  EXPECT_EQ(b->SelfDeckList, (std::vector<int>{4, 5}));
  EXPECT_FALSE(b->SuperSkill);
  EXPECT_EQ(b->Config_Type, "test");
  // The scene data does not name this list, so its eight defaults stay although the deck now has
  // two entries. The lengths of the two lists are not tied together.
  EXPECT_EQ(b->SelfDeckLevelList.size(), 8u);
}

TEST_F(HarnessScriptTest, TheVoronoiScenesSiteCountFromSceneDataOrAScriptHasALimit) {
  // Each site is a cube and a face of the diagram: a count past the limit
  // makes the limit's sites, with a warning, never billions of them.
  struct Case {
    const char* name;
    bool fromScript;
    // The count the case asks for, wide enough that adding 1 to the limit is done in long long.
    long long max;
  };
  // The first row is the largest 32-bit int. The last is the smallest count over the limit, which
  // catches a comparison that is off by one.
  const Case cases[] = {
      {"scene data", false, 2147483647LL},
      {"a script", true, 1000000000LL},
      {"just past the limit", false, static_cast<long long>(demos::TestScript::kMaxSites) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture for each case, so the warning looked for below has to come from this case's own
    // count.
    engine::LogCapture log;
    demos::TestScript* t = nullptr;
    if (c.fromScript) {
      ASSERT_TRUE(Lua("TEST_SCRIPT = GameObject('Voronoi'):AddComponent('TestScript') TEST_SCRIPT.max = " +
                      std::to_string(c.max)));
      // The lookup goes by name, which is one reason each case destroys its objects before the
      // next begins.
      t = engine::GameObject::Find("Voronoi")->GetComponent<demos::TestScript>();
    } else {
      auto tpl = engine::Template::Parse(R"({"name": "Voronoi", "components": [{"type": "TestScript", "max": )" +
                                         std::to_string(c.max) + "}]}");
      ASSERT_TRUE(tpl);
      t = engine::Object::Instantiate(*tpl)->GetComponent<demos::TestScript>();
    }
    ASSERT_NE(t, nullptr);
    // The field keeps the number that was asked for. The limit holds for what is made from it, as
    // the counts after the frame show.
    EXPECT_EQ(t->max, c.max);
    Frames([] { return false; }, 1);
    EXPECT_EQ(t->sites().size(), demos::TestScript::kMaxSites);
    EXPECT_EQ(t->cubes().size(), demos::TestScript::kMaxSites);
    ASSERT_NE(t->generator(), nullptr);
    // The diagram must hold the limited number of sites as well. Checking only the cubes would
    // miss a generator that was given the full count.
    EXPECT_EQ(t->generator()->GetNodes().size(), demos::TestScript::kMaxSites);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "TestScript: max " + std::to_string(c.max) + " is more than the " +
                                                           std::to_string(demos::TestScript::kMaxSites) + " sites"));
    engine::Object::Destroy(t->gameObject());
    // The cubes are passed to Destroy one by one as well as the component's object, and the frame
    // after that runs before the next case creates its own.
    for (const auto& cube : t->cubes()) engine::Object::Destroy(cube.get());
    Frames([] { return false; }, 1);
  }
}

TEST_F(HarnessScriptTest, TestGameFindsTheRunningGameManagerAndStartsNothingTwice) {
  // The booted client has already registered a manager. Its address is kept so that the check
  // below can tell the same manager from an equal new one.
  core::GameManager* running = core::AppFacade::Instance().GetManager<core::GameManager>("GameManager");
  ASSERT_NE(running, nullptr);
  engine::Time::SetTargetFrameRate(24);  // Init would set 60
  auto* t = engine::GameObject::Create("Test")->AddComponent<demos::TestGame>();
  EXPECT_EQ(t->Config_Type, "main");
  EXPECT_EQ(t->language_Type, "cn");
  EXPECT_EQ(core::AppFacade::Instance().GetManager<core::GameManager>("GameManager"), running);
  EXPECT_EQ(engine::Time::targetFrameRate(), 24) << "the start-up runs once";
  // The facade could still return the old manager while a second one stood in the scene, so the
  // components are counted too.
  EXPECT_EQ(engine::GameObject::FindObjectsOfType<core::GameManager>().size(), 1u);
}

TEST_F(HarnessScriptTest, TheDemoKindsAreAddedByNameAndShowTheirSettings) {
  // The loop copies the list into V1 to V8 because Global reads one name at a time. ipairs stops
  // at the first nil, so a setting that cannot be read leaves its own global and all later ones
  // unset.
  ASSERT_TRUE(Lua(R"(
    local go = GameObject("Demos")
    local w = go:AddComponent("Water")
    local s = go:AddComponent("Spawner")
    local f = go:AddComponent("StartForce")
    local c = go:AddComponent("Clock")
    local world = go:AddComponent("World")
    local t = go:AddComponent("TestScript")
    local t2 = go:AddComponent("TestScript2")
    go:AddComponent("Body")
    go:AddComponent("BgTrigger")
    VALUES = {w.waveFrequency, w.waveHeight, w.waveLength, s.spawnRate, s.forceMultiplier, f.force.x, t.max,
      #t2.movingObjects}
    for i, v in ipairs(VALUES) do _G["V" .. i] = v end
    BLEND = w.edgeBlend
    LABEL = Clock.Format(75.25)
    world:ChangeTime(2)
    SCALE = Time.timeScale
    world:ChangeTime(1)
  )")) << "the script failed";
  // In the order of VALUES: three for Water, rate 2 and multiplier 1 for Spawner, then zeros for
  // the force's x, TestScript's max and the length of TestScript2's empty list.
  const double expected[] = {0.53, 0.48, 0.71, 2, 1, 0, 0, 0};
  // Lua counts from 1, hence i + 1. The tolerance leaves room for settings held as float: 0.53 is
  // then off by up to about 3e-8.
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(Global("V" + std::to_string(i + 1)).AsNumber(), expected[i], 1e-6) << i;
  EXPECT_TRUE(Global("BLEND").AsBool());
  EXPECT_EQ(Global("LABEL").AsString(), "75.25");
  // The script reads the scale between its two ChangeTime calls, so this is 2 although the scale
  // is back at 1 by now.
  EXPECT_EQ(Global("SCALE").AsNumber(), 2.0);
}

}  // namespace
}  // namespace demos_test
