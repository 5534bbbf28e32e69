// The demo's guild hall on the booted client: the scene bundle packed from
// data/ by the packing tool, entered through the scripts' scene flow, its
// controller reached by the scripts with its members' root set by the scene,
// and a member made with the packed "Traveler" model walked across the hall
// by the scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "characters/doll_control.h"
#include "engine/core/debug.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_guild_scene_control.h"
#include "support/booted_client.h"

namespace {

using scenes::GameGuildSceneControl;

class DemoGuild : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    DoString("require(\"Base/SceneFlow\") inGuild = false "
             "SceneFlow.Goto(SceneFlow.GUILD, function() inGuild = true end)");
    ASSERT_TRUE(Frames([this] { return Lua()->GetGlobal("inGuild").AsBool(); }, 1200));
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Guild");
    guild_ = GameGuildSceneControl::GetInst();
    ASSERT_NE(guild_, nullptr);
  }
  bool Run(const std::string& code) { return Lua()->DoString(code, "test"); }
  static engine::Vector3 At(const char* name) { return engine::GameObject::Find(name)->transform()->position(); }

  GameGuildSceneControl* guild_ = nullptr;
};

// The scene's controller is the one the scripts reach, and its members' dolls
// go under the scene's "OtherHeroRoot".
TEST_F(DemoGuild, TheScriptsReachTheHallsControllerWithItsMembersRoot) {
  ASSERT_TRUE(Run("guild = ClientFramework.LuaHelper.GetGuildSceneControl() "
                  "same = guild ~= nil and guild == GameGuildSceneControl.GetInst()"));
  EXPECT_TRUE(Lua()->GetGlobal("same").AsBool());
  EXPECT_EQ(guild_->gameObject()->scene().name(), "Scenes_Guild");
  engine::GameObject* root = engine::GameObject::Find("GuildScene/OtherHeroRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(guild_->m_OtherHeroRoot.get(guild_), root->transform());
}

// A member made by the scripts stands under the members' root where they put
// him; walked by them to a point across the hall, the walk is reported
// started and he arrives (comes to rest within his movement's stopping
// distance of the point), with no error logged.
TEST_F(DemoGuild, AMemberTheScriptsCreateWalksToThePointTheyGive) {
  engine::LogCapture log;
  const engine::Vector3 from = At("GuildScene/SceneObjs/Guild_Spot_01");
  const engine::Vector3 to = At("GuildScene/SceneObjs/Guild_Spot_02");
  auto vec = [](const engine::Vector3& v) {
    return "Vector3.New(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
  };
  ASSERT_TRUE(Run("guild = GameGuildSceneControl.GetInst() "
                  "guild:CreateOtherPlayer('Traveler', 100, 42, 'Member', " + vec(from) + ", false, 180, false)"));
  scenes::PlayerMoveController* member = guild_->FindPlayer(42);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->gameObject()->name(), "OtherPlayer_42_doll");
  EXPECT_EQ(member->transform()->parent()->gameObject()->name(), "OtherHeroRoot");
  ASSERT_TRUE(Frames([member] { return member->PlayerDoll() && member->PlayerDoll()->ModelObj(); }));

  ASSERT_TRUE(Run("walking = guild:OnePlayerGoto(42, " + vec(to) + ")"));
  EXPECT_TRUE(Lua()->GetGlobal("walking").AsBool());
  auto flat = [](const engine::Vector3& a, const engine::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  };
  // He walks until he stands within his stopping distance of the point, and
  // stays there.
  const float stop = member->StopDistance();
  ASSERT_LT(stop, flat(from, to));
  engine::NavMeshAgent* agent = member->NavAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_TRUE(Frames([&] { return flat(member->transform()->position(), to) <= stop + 0.05f &&
                                  agent->velocity() == engine::Vector3(0.0f); }, 900))
      << "stopped at x " << member->transform()->position().x << " z " << member->transform()->position().z;
  const engine::Vector3 arrived = member->transform()->position();
  Frames([] { return false; }, 60);
  EXPECT_FLOAT_EQ(member->transform()->position().x, arrived.x);
  EXPECT_FLOAT_EQ(member->transform()->position().z, arrived.z);
  EXPECT_GT(flat(arrived, from), flat(from, to) - stop - 0.05f);  // the whole way up to his stopping distance
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << "logged: " << l.text;
}

}  // namespace
