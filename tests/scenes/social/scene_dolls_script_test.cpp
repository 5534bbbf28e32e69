// On the booted client: the doll table with the packed "Hero" model loaded
// the way scenes load it (creation once per key, removal of a doll still
// loading parks it until its actor is there, removal that touches nothing
// gone), and the scripts' road to the controller: timers, a failing script
// callback, bubbles and ReleaseAll through a real Lua state.
#include <gtest/gtest.h>

#include <string>

#include "characters/actor_ctrl_base.h"
#include "characters/doll_control.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "lua/state.h"
#include "scenes/social/scene_char_ctrl.h"
#include "script/lua_manager.h"
#include "support/booted_client.h"

namespace social_test {
namespace {

using characters::DollControl;
using characters::DollTypeEnum;
using engine::Vector3;

// The protected doll operations, reached through member pointers of the
// base (any controller, not only one of this type).
struct Open : scenes::SceneDollBase {
  static DollControl* Create(scenes::SceneDollBase& c, const std::string& model, const std::string& name,
                             engine::Transform* parent) {
    return (c.*&Open::GetOrCreateDoll)(model, 100, name, parent, Vector3(0), DollTypeEnum::Player, false, false, false,
                                       {});
  }
  static void Remove(scenes::SceneDollBase& c, const std::string& name, bool suffix, bool release) {
    (c.*&Open::RemoveDoll)(name, suffix, release);
  }
};

class SceneDollsTest : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    host_ = engine::GameObject::Create("SceneCtrl");
    ctrl_ = host_->AddComponent<scenes::SceneCharCtrl>();
    root_ = engine::GameObject::Create("CharRoot");
  }
  DollControl* Make(const std::string& name, const std::string& model = "Hero") {
    return Open::Create(*ctrl_, model, name, root_->transform());
  }
  static bool Loaded(DollControl* d) { return d && d->ActorCtrl() != nullptr; }
  static void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 30.0f);
  }
  bool Lua(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  double Number(const std::string& global) { return script::LuaManager::Find()->state()->GetGlobal(global).AsNumber(); }

  engine::GameObject* host_ = nullptr;
  scenes::SceneCharCtrl* ctrl_ = nullptr;
  engine::GameObject* root_ = nullptr;
};

TEST_F(SceneDollsTest, OneDollPerKeyUnderTheParentTurnedAsTheParent) {
  root_->transform()->SetLocalEulerAngles(Vector3(0, 90, 0));
  DollControl* a = Make("p1");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "p1_doll");
  EXPECT_EQ(a->transform()->parent(), root_->transform());
  EXPECT_NEAR(a->transform()->localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(Make("p1", "Traveler"), a) << "the second call returns the first doll unchanged";
  EXPECT_EQ(a->ModelName, "Hero");
  ASSERT_TRUE(Frames([a] { return Loaded(a); }));
  EXPECT_EQ(ctrl_->DollDic().size(), 1u);
  // No parent: nothing made, an error line.
  EXPECT_EQ(Open::Create(*ctrl_, "Hero", "p2", nullptr), nullptr);
  EXPECT_EQ(ctrl_->DollDic().size(), 1u);
}

TEST_F(SceneDollsTest, RemovalOfALoadingDollParksItUntilItsActorIsThere) {
  DollControl* d = Make("p1");
  engine::Ref<engine::GameObject> obj(d->gameObject());
  Open::Remove(*ctrl_, "p1_doll", false, false);  // by the object's name, release off
  EXPECT_TRUE(ctrl_->DollDic().empty());
  ASSERT_EQ(ctrl_->ReleaseDollList().size(), 1u);
  ASSERT_TRUE(Frames([&] { return !obj; })) << "the parked doll was never released";
  EXPECT_TRUE(ctrl_->ReleaseDollList().empty());
  // A loaded doll removed with release off belongs to the caller.
  DollControl* kept = Make("p2");
  ASSERT_TRUE(Frames([kept] { return Loaded(kept); }));
  engine::Ref<engine::GameObject> keptObj(kept->gameObject());
  Open::Remove(*ctrl_, "p2", true, false);
  Step(3);
  EXPECT_TRUE(keptObj);
  EXPECT_TRUE(ctrl_->ReleaseDollList().empty());
  // With release on it goes.
  DollControl* gone = Make("p3");
  ASSERT_TRUE(Frames([gone] { return Loaded(gone); }));
  engine::Ref<engine::GameObject> goneObj(gone->gameObject());
  Open::Remove(*ctrl_, "p3", true, true);
  Step();
  EXPECT_FALSE(goneObj);
}

// Models of that name standing out of their pool (active under the actor root).
int ModelsOut(const std::string& model) {
  engine::GameObject* root = engine::GameObject::Find("ActorRoot");
  int n = 0;
  for (int i = 0; root && i < root->transform()->childCount(); ++i) {
    engine::GameObject* c = root->transform()->GetChild(i)->gameObject();
    if (c->activeSelf() && c->name().rfind(model, 0) == 0) ++n;
  }
  return n;
}

TEST_F(SceneDollsTest, ReleaseAllWhileADollLoadsLeavesNoObjectAndNoModel) {
  DollControl* d = Make("p1", "Merchant");  // a model not loaded yet
  ASSERT_FALSE(Loaded(d));
  engine::Ref<engine::GameObject> obj(d->gameObject());
  ctrl_->ReleaseAll();
  Step(60);  // well past the time the model's load takes
  EXPECT_FALSE(obj);
  EXPECT_EQ(ModelsOut("Merchant"), 0);
  // A loaded one, for comparison, goes back the same way.
  DollControl* e = Make("p2", "Merchant");
  ASSERT_TRUE(Frames([e] { return Loaded(e); }));
  EXPECT_EQ(ModelsOut("Merchant"), 1);
  ctrl_->ReleaseAll();
  Step();
  EXPECT_EQ(ModelsOut("Merchant"), 0);
}

TEST_F(SceneDollsTest, RemovalTouchesNothingThatIsGoneAndASecondSuffixMatchesNothing) {
  DollControl* a = Make("p1");
  ASSERT_TRUE(Frames([a] { return Loaded(a); }));
  Open::Remove(*ctrl_, "p1_doll", true, true);  // key "p1_doll_doll": nothing removed
  EXPECT_EQ(ctrl_->DollDic().size(), 1u);
  // The doll's object destroyed by the scene: its entry is dropped untouched.
  engine::Object::DestroyImmediate(a->gameObject());
  Open::Remove(*ctrl_, "p1", true, true);
  EXPECT_TRUE(ctrl_->DollDic().empty());
  EXPECT_TRUE(ctrl_->ReleaseDollList().empty());
  // A parked doll whose object goes before its model arrives leaves the list.
  DollControl* b = Make("p2", "Merchant");  // a model not loaded yet
  Open::Remove(*ctrl_, "p2", true, false);
  ASSERT_EQ(ctrl_->ReleaseDollList().size(), 1u);
  engine::Object::DestroyImmediate(b->gameObject());
  Step();
  EXPECT_TRUE(ctrl_->ReleaseDollList().empty());
  Step(30);
}

// The cooldown's timer comes back to the script as an opaque value it may
// keep; keeping it neither stops the timer nor keeps it past ReleaseAll.
TEST_F(SceneDollsTest, AScriptKeepsTheCooldownsTimerAsAnOpaqueValue) {
  ASSERT_TRUE(Lua(R"(
    C = GameObject.Find("SceneCtrl"):GetComponent("SceneCharCtrl")
    RUNS = 0
    T = C:SetCDTimeCallback(0, function() RUNS = RUNS + 1 end)
    KIND = type(T)
    SAME = rawequal(T, T)
    HAS_STOP = pcall(function() return T.Stop end) and T.Stop ~= nil
  )"));
  lua::State* s = script::LuaManager::Find()->state();
  EXPECT_EQ(s->GetGlobal("KIND").AsString(), "userdata");
  EXPECT_TRUE(s->GetGlobal("SAME").AsBool());
  EXPECT_FALSE(s->GetGlobal("HAS_STOP").AsBool()) << "the handle offers no operation";
  Step(3);
  EXPECT_EQ(Number("RUNS"), 3.0);
  ASSERT_TRUE(Lua("C:ReleaseAll()"));
  Step(3);
  EXPECT_EQ(Number("RUNS"), 3.0);
  ASSERT_TRUE(Lua("STILL = T ~= nil; T = nil; collectgarbage()"));
  EXPECT_TRUE(s->GetGlobal("STILL").AsBool());
}

// The app sent to the background: the first frame back lasts the time away,
// but the scene stood still meanwhile. A script's cooldown runs in that
// frame as after a short one, not once for every cooldown of the time away
// (hundreds of script calls in one frame, a town's position report among
// them); a long frame with the app in front still catches up in full.
TEST_F(SceneDollsTest, TheTimeInTheBackgroundRunsNoBurstOfCooldowns) {
  ASSERT_TRUE(Lua(R"(
    C = GameObject.Find("SceneCtrl"):GetComponent("SceneCharCtrl")
    RUNS = 0
    C:SetCDTimeCallback(1, function() RUNS = RUNS + 1 end)
  )"));
  Step(3);
  ASSERT_EQ(Number("RUNS"), 1.0);
  {
    // Five minutes away, on a clock that ends where the real one stands.
    const engine::Clock& real = engine::Clock::Get();
    engine::ManualClock away(real.Monotonic() - 300.0, real.WallMillis() - 300000);
    engine::ScopedClock use(away);
    engine::Engine::Get().SendApplicationPause(true);
    away.Advance(300.0);
    engine::Engine::Get().SendApplicationPause(false);
  }
  engine::Engine::Get().Step(300.0f);
  Step(2);
  EXPECT_EQ(Number("RUNS"), 1.0) << "every cooldown of the time away ran in the first frames back";
  engine::Engine::Get().Step(5.0f);
  Step(1);
  EXPECT_EQ(Number("RUNS"), 6.0) << "a long frame in front counts in full";
}

TEST_F(SceneDollsTest, ScriptsScheduleTimersShowChatsAndReleaseAll) {
  DollControl* a = Make("ann");
  ASSERT_TRUE(Frames([a] { return Loaded(a); }));
  engine::Ref<engine::GameObject> annObj(a->gameObject());
  ASSERT_TRUE(Lua(R"(
    C = GameObject.Find("SceneCtrl"):GetComponent("SceneCharCtrl")
    ONCE, EVERY, AFTER = 0, 0, 0
    C:SetDelayTimeCallback(0.5, function() ONCE = ONCE + 1 end)
    C:SetCDTimeCallback(0, function() error("a script error") end)
    C:SetCDTimeCallback(0, function() EVERY = EVERY + 1 end)
    C:SetCDTimeCallbackWithDelay(1.0, 0.5, function() AFTER = AFTER + 1 end)
    C:ShowPlayerQuickChat("ann", "hello", 1.0)
    B = C:GetBubbleInfo("ann")
    TITLE = B.Title
    C.BubbleUIOffset = Vector3.New(0, 3, 0)
    OFFSET = C.BubbleUIOffset.y
  )"));
  EXPECT_EQ(script::LuaManager::Find()->state()->GetGlobal("TITLE").AsString(), "hello");
  EXPECT_EQ(Number("OFFSET"), 3.0);
  Step(30);  // one second
  EXPECT_EQ(Number("ONCE"), 1.0);
  EXPECT_EQ(Number("EVERY"), 30.0) << "a failing script callback costs the others nothing";
  EXPECT_EQ(Number("AFTER"), 0.0);  // the first run waits for one whole second
  Step(3);
  EXPECT_EQ(Number("AFTER"), 1.0);
  ASSERT_TRUE(Lua("GONE = C:GetBubbleInfo('nobody') == nil"));
  EXPECT_TRUE(script::LuaManager::Find()->state()->GetGlobal("GONE").AsBool());
  EXPECT_EQ(ctrl_->BubbleDic().count("ann"), 0u) << "the timed chat ended";
  ASSERT_TRUE(Lua("C:ReleaseAll()"));
  Step(30);
  EXPECT_EQ(Number("EVERY"), 33.0);
  EXPECT_EQ(Number("AFTER"), 1.0);
  EXPECT_FALSE(annObj) << "ReleaseAll released the doll";
  // Clear from the script too.
  ASSERT_TRUE(Lua("C:Clear()"));
}

}  // namespace
}  // namespace social_test
