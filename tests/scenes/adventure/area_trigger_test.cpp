// The own character's stay reports for volumes under "EventRootNode": the
// forward cone of ForwardHalfAngle (its edge counts as in front), a report
// only when the answer changes, flags cleared by leaving; the companion's
// model is filtered like the own one; colliders without a parent report
// on enter and leave only.
#include <algorithm>
#include <vector>

#include "lua/state.h"
#include "script/lua_manager.h"
#include "walk_fixture.h"

namespace adventure_test {
namespace {

using scenes::PlayerMoveController;

class AreaTriggerTest : public WalkFixture {
 protected:
  void SetUp() override {
    WalkFixture::SetUp();
    if (HasFatalFailure()) return;
    own_ = Walker("p1", Vector3(0, 0, 8), true);
    own_->EnterAreaFunc = [this](engine::Collider* c) { log_.push_back("enter " + c->gameObject()->name()); };
    own_->ExitAreaFunc = [this](engine::Collider* c) { log_.push_back("exit " + c->gameObject()->name()); };
    own_->StayAreaFunc = [this](engine::Collider* c, bool front) {
      log_.push_back(std::string(front ? "front " : "behind ") + c->gameObject()->name());
    };
    events_ = engine::GameObject::Create("EventRootNode");
  }
  // A volume under the event root at the point, facing along +z.
  engine::GameObject* Volume(const std::string& name, Vector3 at, engine::Transform* parent) {
    engine::GameObject* v = engine::GameObject::Create(name);
    if (parent) v->transform()->SetParent(parent, false);
    v->transform()->SetPosition(at);
    auto* box = v->AddComponent<engine::BoxCollider>();
    box->set_size(Vector3(6, 4, 6));
    box->set_isTrigger(true);
    return v;
  }
  std::vector<std::string> Take() {
    auto l = log_;
    log_.clear();
    return l;
  }
  PlayerMoveController* own_ = nullptr;
  engine::GameObject* events_ = nullptr;
  std::vector<std::string> log_;
};

using Lines = std::vector<std::string>;

TEST_F(AreaTriggerTest, StayReportsTheForwardConeWhenItsAnswerChanges) {
  // The character stands 2 ahead of the volume's centre: straight in front.
  const Vector3 at = own_->transform()->position();
  engine::GameObject* npc = Volume("Npc_1", at - Vector3(0, 0, 2), events_->transform());
  Step();
  EXPECT_EQ(Take(), (Lines{"enter Npc_1"}));
  Step(3);
  EXPECT_EQ(Take(), (Lines{"front Npc_1"})) << "one report while the answer stays";
  // Turned away: behind; turned back: in front again.
  npc->transform()->SetEulerAngles(Vector3(0, 180, 0));
  Step(2);
  EXPECT_EQ(Take(), (Lines{"behind Npc_1"}));
  npc->transform()->SetEulerAngles(Vector3(0, 0, 0));
  Step(2);
  EXPECT_EQ(Take(), (Lines{"front Npc_1"}));
  // Exactly on the cone's edge (45 degrees off with a half angle of 45): in front.
  own_->SetForwardHalfAngle(45.0f);
  npc->transform()->SetEulerAngles(Vector3(0, 45, 0));
  Step(2);
  EXPECT_EQ(Take(), Lines{});
  own_->SetForwardHalfAngle(44.0f);
  Step(2);
  EXPECT_EQ(Take(), (Lines{"behind Npc_1"}));
  // Leaving clears the flags: the next stay reports again.
  npc->transform()->SetPosition(Vector3(0, 0, -8));
  Step();
  EXPECT_EQ(Take(), (Lines{"exit Npc_1"}));
  npc->transform()->SetEulerAngles(Vector3(0, 180, 0));
  Step(2);
  npc->transform()->SetPosition(at - Vector3(0, 0, 2));
  Step(2);
  // Behind was the last answer before leaving: reported again after it.
  EXPECT_EQ(Take(), (Lines{"enter Npc_1", "behind Npc_1"}));
}

TEST_F(AreaTriggerTest, TwoEventRootVolumesTouchedAtOnceReportEachTheirOwnAnswer) {
  // The character stands in front of the first and behind the second.
  const Vector3 at = own_->transform()->position();
  engine::GameObject* ahead = Volume("Npc_A", at - Vector3(0, 0, 2), events_->transform());
  engine::GameObject* behind = Volume("Npc_B", at + Vector3(0, 0, 2), events_->transform());
  Step();
  Lines entered = Take();
  std::sort(entered.begin(), entered.end());
  EXPECT_EQ(entered, (Lines{"enter Npc_A", "enter Npc_B"}));
  Step();
  Lines first = Take();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (Lines{"behind Npc_B", "front Npc_A"}));
  // Their stays interleave every frame; neither answer changes, nothing is reported.
  Step(4);
  EXPECT_EQ(Take(), Lines{});
  // One volume's answer changes: that one reports, once.
  behind->transform()->SetEulerAngles(Vector3(0, 180, 0));
  Step(3);
  EXPECT_EQ(Take(), (Lines{"front Npc_B"}));
  // Leaving one forgets only its answer.
  ahead->transform()->SetPosition(Vector3(0, 0, -8));
  Step(2);
  EXPECT_EQ(Take(), (Lines{"exit Npc_A"}));
  ahead->transform()->SetPosition(at - Vector3(0, 0, 2));
  Step(2);
  EXPECT_EQ(Take(), (Lines{"enter Npc_A", "front Npc_A"}));
  // A volume destroyed while touched leaves no answer behind for its successor.
  engine::Object::DestroyImmediate(behind);
  Step(2);
  engine::GameObject* again = Volume("Npc_B", at + Vector3(0, 0, 2), events_->transform());
  again->transform()->SetEulerAngles(Vector3(0, 180, 0));
  Step(2);
  EXPECT_EQ(Take(), (Lines{"enter Npc_B", "front Npc_B"}));
}

TEST_F(AreaTriggerTest, TheForwardTestTakesTheFullOffsetHeightIncluded) {
  // Straight ahead of the volume along its forward, but 3 above it: 71.6
  // degrees off its forward, outside a cone of 60.
  const Vector3 at = own_->transform()->position();
  engine::GameObject* low = Volume("Npc_Low", at - Vector3(0, 3, 1), events_->transform());
  low->GetComponent<engine::BoxCollider>()->set_size(Vector3(6, 10, 6));
  Step(2);
  EXPECT_EQ(Take(), (Lines{"enter Npc_Low", "behind Npc_Low"}));
  low->transform()->SetPosition(at - Vector3(0, 0.5f, 1));  // 26.6 degrees: in front
  Step(2);
  EXPECT_EQ(Take(), (Lines{"front Npc_Low"}));
}

TEST_F(AreaTriggerTest, AScriptHearsTheStayReportsOfEachVolume) {
  const Vector3 at = own_->transform()->position();
  Volume("Npc_A", at - Vector3(0, 0, 2), events_->transform());
  engine::GameObject* b = Volume("Npc_B", at + Vector3(0, 0, 2), events_->transform());
  lua::State* lua = script::LuaManager::Find()->state();
  ASSERT_TRUE(lua->DoString(R"(
    P = GameObject.Find("p1_doll"):GetComponent("PlayerMoveController")
    P.ForwardHalfAngle = 30
    HALF = P.ForwardHalfAngle
    STAYS = {}
    P.StayAreaFunc = function(c, front) STAYS[#STAYS + 1] = c.gameObject.name .. (front and "+" or "-") end
  )", "test"));
  EXPECT_EQ(lua->GetGlobal("HALF").AsNumber(), 30.0);
  Step(4);
  b->transform()->SetEulerAngles(Vector3(0, 180, 0));
  Step(2);
  ASSERT_TRUE(lua->DoString("table.sort(STAYS, function(x, y) return x < y end) LOG = table.concat(STAYS, ',')", "test"));
  EXPECT_EQ(lua->GetGlobal("LOG").AsString(), "Npc_A+,Npc_B+,Npc_B-");
  // A released function is skipped.
  ASSERT_TRUE(lua->DoString("P.StayAreaFunc = nil STAYS = {}", "test"));
  b->transform()->SetEulerAngles(Vector3(0, 0, 0));
  Step(2);
  ASSERT_TRUE(lua->DoString("N = #STAYS", "test"));
  EXPECT_EQ(lua->GetGlobal("N").AsNumber(), 0.0);
}

TEST_F(AreaTriggerTest, VolumesOutsideTheEventRootAndWithoutAParentNeverReportAStay) {
  engine::GameObject* other = engine::GameObject::Create("OtherRoot");
  Volume("Shop", Vector3(0, 0, 6), other->transform());
  Volume("Loose", Vector3(0, 0, 9), nullptr);
  Step(3);
  const Lines got = Take();
  EXPECT_EQ(got.size(), 2u);
  for (const auto& l : got) EXPECT_EQ(l.rfind("enter ", 0), 0u) << l;
}

TEST_F(AreaTriggerTest, TheCompanionsModelIsFilteredLikeTheOwnModel) {
  PlayerMoveController* pet = Walker("pet", Vector3(1, 0, 8), false);
  own_->SetPetMoveCtrl(pet);
  for (PlayerMoveController* p : {own_, pet}) {
    engine::GameObject* part = engine::GameObject::Create(p->name() + "_ModelBox");
    part->transform()->SetParent(p->PlayerDoll()->ModelObj()->transform(), false);
    auto* box = part->AddComponent<engine::BoxCollider>();
    box->set_size(Vector3(0.6f, 1.6f, 0.6f));
    box->set_isTrigger(true);
  }
  Step(3);
  // The companion's doll capsule (its own object, no model parent) is met;
  // the two model boxes never are.
  for (const auto& l : Take()) EXPECT_EQ(l.find("ModelBox"), std::string::npos) << l;
}

}  // namespace
}  // namespace adventure_test
