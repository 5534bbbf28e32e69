// The level's event nodes on the packed level: loading at anchors, the
// stop behaviours, monsters walking up to the player, death, removal,
// showing, random points and walks, facing; scripts receive the reports.
#include <cmath>
#include <string>

#include "characters/actor_ctrl_base.h"
#include "engine/animation/animation.h"
#include "level_fixture.h"

namespace level_test {
namespace {

class LevelNodesTest : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    if (!HasFatalFailure()) Enter();
  }
  void Load(int id, const std::string& anchor, int scale = 100, bool agent = true,
            AdventureLevelCtrl::NodeFunc loaded = {}) {
    level_->LoadNode("imp", scale, Node("AdventureLevel/Anchors/" + anchor), id, false, agent, std::move(loaded));
  }
};

TEST_F(LevelNodesTest, ANodeStandsAtItsAnchorScaledAndReportsItsModel) {
  engine::Transform* anchor = Node("AdventureLevel/Anchors/Npc_1");
  int loadedId = 0;
  engine::GameObject* loadedModel = nullptr;
  Load(5, "Npc_1", 200, true, [&](std::int32_t id, engine::GameObject* model, engine::GameObject*) {
    loadedId = id;
    loadedModel = model;
  });
  engine::GameObject* obj = level_->GetNodeObj(5);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->name(), "Node_5_doll");
  EXPECT_EQ(obj->transform()->parent(), level_->EventRoot->transform());
  EXPECT_TRUE(Near(obj->transform()->localScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(obj->transform()->position(), anchor->position(), 0.15f));
  EXPECT_NEAR(obj->transform()->localEulerAngles().y, 180.0f, 1e-3f);
  PlayerMoveController* ctrl = level_->NodeMoveCtrl(5);
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->PlayerID, 5);
  EXPECT_FLOAT_EQ(ctrl->StopDistance(), 1.5f);
  EXPECT_FLOAT_EQ(ctrl->MoveSpeed(), 8.0f);
  ASSERT_TRUE(FramesUntil([&] { return loadedId == 5; }, 60));
  EXPECT_EQ(loadedModel, level_->GetNodeModelObj(5));
  EXPECT_NE(level_->GetNodeActorCtrl(5), nullptr);
  EXPECT_EQ(level_->GetNodeObj(6), nullptr);
  EXPECT_EQ(level_->GetNodeModelObj(6), nullptr);
}

// A place or a turn of no number that a script hands a node is no place:
// the node stays where it stood, turned as it was, and can still be sent.
TEST_F(LevelNodesTest, APlaceOrTurnOfNoNumberLeavesTheNodeWhereItStood) {
  Load(5, "Npc_1");
  ASSERT_TRUE(FramesUntil([&] { return level_->GetNodeModelObj(5) != nullptr; }, 60));
  Scripts();
  ASSERT_TRUE(Run(R"(L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl"))"));
  engine::GameObject* obj = level_->GetNodeObj(5);
  const Vector3 stood = obj->transform()->position();
  const engine::Quaternion turned = obj->transform()->rotation();
  for (const char* args : {"Vector3.New(0 / 0, 0, 0), Quaternion.New(0, 0, 0, 1), false",
                           "Vector3.New(1, 0, 0), Quaternion.New(0, 0, 0, 0), false",
                           "Vector3.New(1, -1 / 0, 0), Quaternion.New(0, 0, 0, 1), true"}) {
    SCOPED_TRACE(args);
    ASSERT_TRUE(Run(std::string("L:SetNodeModelCustomPosRot(5, ") + args + ")"));
    Frames(2);
    EXPECT_TRUE(Near(obj->transform()->position(), stood)) << "the node left its place";
    EXPECT_GT(std::abs(glm::dot(obj->transform()->rotation(), turned)), 0.9999f) << "the node lost its turn";
    EXPECT_TRUE(engine::Finite(level_->GetNodeModelObj(5)->transform()->position()));
  }
  PlayerMoveController* ctrl = level_->NodeMoveCtrl(5);
  bool arrived = false;
  EXPECT_TRUE(ctrl->GotoTarget(stood + Vector3(0, 0, -3), false, arrived)) << "the node cannot be sent";
}

TEST_F(LevelNodesTest, LoadingAnIdAgainReplacesItsNodeAndDeathFreesTheIdAtOnce) {
  Load(5, "Npc_1");
  Frames(5);
  engine::Ref<engine::GameObject> first(level_->GetNodeObj(5));
  Load(5, "Monster_1");
  Frames(5);
  EXPECT_FALSE(first);  // released with its model
  EXPECT_EQ(level_->NodeCount(), 1u);
  ASSERT_NE(level_->GetNodeObj(5), nullptr);
  EXPECT_TRUE(Near(level_->GetNodeObj(5)->transform()->position(), At("AdventureLevel/Anchors/Monster_1"), 0.15f));
  int died = 0;
  level_->NodeDie(5, false, [&](std::int32_t id) { died = id; });
  EXPECT_EQ(died, 5);
  EXPECT_EQ(level_->GetNodeObj(5), nullptr);
  EXPECT_EQ(level_->NodeCount(), 0u);
  Load(5, "Npc_1");
  EXPECT_NE(level_->GetNodeObj(5), nullptr);
  level_->RemoveNode(5);
  EXPECT_EQ(level_->GetNodeObj(5), nullptr);
  level_->NodeDie(9, true, [&](std::int32_t) { died = -1; });  // unknown: nothing
  EXPECT_EQ(died, 5);
}

// A node removed, loaded again or killed while its model still loads is no
// node of the level: its model's arrival is no report to the scripts (a
// script would take the parked doll's model, released a frame later, for
// the node). Only the node that holds the id reports, once.
TEST_F(LevelNodesTest, ANodeGoneWhileItsModelLoadsReportsNoModel) {
  for (const char* how : {"load", "remove", "die"}) {
    SCOPED_TRACE(how);
    std::vector<engine::GameObject*> reported;
    auto report = [&](std::int32_t id, engine::GameObject* model, engine::GameObject*) {
      EXPECT_EQ(id, 5);
      reported.push_back(model);
    };
    Load(5, "Npc_1", 100, true, report);
    ASSERT_EQ(level_->GetNodeModelObj(5), nullptr) << "the model is still loading";
    const std::string h(how);
    if (h == "load") Load(5, "Monster_1", 100, true, report);
    if (h == "remove") level_->RemoveNode(5);
    if (h == "die") level_->NodeDie(5, false, {});
    Frames(30);
    if (h == "load") {
      ASSERT_NE(level_->GetNodeModelObj(5), nullptr);
      EXPECT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported.back(), level_->GetNodeModelObj(5)) << "the node that holds the id";
    } else {
      EXPECT_TRUE(reported.empty());
    }
    level_->RemoveNode(5);
    Frames(5);
  }
}

// A node whose object a script destroyed leaves its id free: loading the id
// again, after a removal or a death, makes a new node.
TEST_F(LevelNodesTest, ANodeWhoseObjectWentCanBeLoadedAgain) {
  for (const char* how : {"load", "remove", "die"}) {
    Load(5, "Npc_1");
    Frames(5);
    ASSERT_NE(level_->GetNodeObj(5), nullptr) << how;
    engine::Object::Destroy(level_->GetNodeObj(5));
    Frames(1);
    ASSERT_EQ(level_->GetNodeObj(5), nullptr) << how;
    if (std::string(how) == "remove") level_->RemoveNode(5);
    if (std::string(how) == "die") level_->NodeDie(5, false, {});
    Load(5, "Monster_1");
    engine::GameObject* again = level_->GetNodeObj(5);
    ASSERT_NE(again, nullptr) << how;
    EXPECT_TRUE(Near(again->transform()->position(), At("AdventureLevel/Anchors/Monster_1"), 0.15f)) << how;
    EXPECT_EQ(level_->NodeCount(), 1u) << how;
    level_->RemoveNode(5);
    Frames(5);
  }
}

TEST_F(LevelNodesTest, HidingAllNodesButOneLeavesThatOneShown) {
  for (int id : {3, 7, 9}) level_->LoadNode("imp", 100, Node("AdventureLevel/Anchors/Npc_1"), id, false, false, {});
  ASSERT_TRUE(FramesUntil([&] { return level_->GetNodeModelObj(3) && level_->GetNodeModelObj(7) && level_->GetNodeModelObj(9); }, 60));
  level_->SetAllNodeObjShowState(false, 7);
  EXPECT_FALSE(level_->GetNodeModelObj(3)->activeSelf());
  EXPECT_TRUE(level_->GetNodeModelObj(7)->activeSelf());
  EXPECT_FALSE(level_->GetNodeModelObj(9)->activeSelf());
  level_->SetNodeShowState(9, true);
  EXPECT_TRUE(level_->GetNodeModelObj(9)->activeSelf());
}

// A monster sent to the player reports its model's collider as an entered
// range when it arrives; one already beside the player reports nothing.
TEST_F(LevelNodesTest, AMonsterWalksUpToThePlayerAndRaisesItsEventThroughTheScript) {
  Own();
  Load(4, "Monster_1");
  ASSERT_TRUE(FramesUntil([&] { return level_->GetNodeModelObj(4) != nullptr; }, 60));
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    T = {}
    L:SetEventRangeFunc(function(go) T[#T + 1] = go.name end, nil, nil)
    L:LetNodeStartMonsterEvent(4)
    OK, NEAR = L:NodeMonsterMoveToPlayer(4)
    MISSING = L:NodeMonsterMoveToPlayer(99)
  )"));
  EXPECT_TRUE(Global("OK").AsBool());
  EXPECT_FALSE(Global("NEAR").AsBool());
  EXPECT_FALSE(Global("MISSING").AsBool());
  EXPECT_TRUE(log_.Contains("NodeMonsterMoveToPlayer can't find 99"));
  ASSERT_TRUE(FramesUntil([&] {
    Run("N = #T");
    return Global("N").AsNumber() > 0;
  }, 300));
  ASSERT_TRUE(Run("FIRST = T[1]"));
  EXPECT_EQ(Global("FIRST").AsString(), "Body");
  // Now beside the player: no walk, the flag says so, no report.
  ASSERT_TRUE(Run("T = {} OK, NEAR = L:NodeMonsterMoveToPlayer(4) N = #T"));
  EXPECT_FALSE(Global("OK").AsBool());
  EXPECT_TRUE(Global("NEAR").AsBool());
  Frames(5);
  ASSERT_TRUE(Run("N = #T"));
  EXPECT_EQ(Global("N").AsNumber(), 0);
  // The script raises it itself.
  ASSERT_TRUE(Run("L:CallNodeStartMonsterEvent(4) N = #T"));
  EXPECT_EQ(Global("N").AsNumber(), 1);
}

TEST_F(LevelNodesTest, AStoppedNodePlaysItsIdleUnlessItsStopBehaviourIsCleared) {
  Load(2, "Npc_1");
  ASSERT_TRUE(FramesUntil([&] { return level_->GetNodeModelObj(2) != nullptr; }, 60));
  PlayerMoveController* ctrl = level_->NodeMoveCtrl(2);
  auto* anim = level_->GetNodeModelObj(2)->GetComponent<engine::Animation>();
  ASSERT_NE(anim, nullptr);
  anim->Stop();
  ASSERT_TRUE(ctrl->StopMoveFunc);
  ctrl->StopMoveFunc(ctrl, ctrl->transform()->position(), nullptr);
  EXPECT_TRUE(anim->IsPlaying("Ani_imp_Idle_01"));
  level_->LetNodeStopMove(2);
  EXPECT_FALSE(ctrl->StopMoveFunc);
  level_->LetNodeCanMove(2);
  EXPECT_TRUE(ctrl->StopMoveFunc);
}

// The range is a diameter: points lie within range / 2 of the centre. A
// centre with no mesh near is a miss, and says so.
TEST_F(LevelNodesTest, RandomPointFindsMeshPointsNearTheCentreAndReportsAMiss) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    FAR = 0
    for i = 1, 20 do
      local ok, p = L:RandomPoint(Vector3.New(0, 0, 0), 4)
      if not ok then FAR = FAR + 100 end
      local d = math.sqrt(p.x * p.x + p.z * p.z)
      if d > FAR then FAR = d end
    end
    MISS, AT = L:RandomPoint(Vector3.New(0, 0, 200), 4)
    AT_Z = AT.z
  )"));
  EXPECT_LE(Global("FAR").AsNumber(), 2.0 + 0.3);
  EXPECT_FALSE(Global("MISS").AsBool());
  EXPECT_FLOAT_EQ(static_cast<float>(Global("AT_Z").AsNumber()), 200.0f);
}

TEST_F(LevelNodesTest, ARandomWalkGoesFarEnoughAndTellsTheEventManagerItsTarget) {
  files_["EventManager.lua"] = R"(
    EventManager = { got = {} }
    function EventManager.OnGlobalEvent(name, id, pos)
      EventManager.got[#EventManager.got + 1] = { name = name, id = id, x = pos and pos.x or 0 }
    end
  )";
  Scripts();
  ASSERT_TRUE(Run(R"(require("EventManager"))"));
  Load(3, "Npc_1");
  ASSERT_TRUE(FramesUntil([&] { return level_->GetNodeModelObj(3) != nullptr; }, 60));
  const Vector3 from = level_->GetNodeObj(3)->transform()->position();
  level_->LetNpcRandomWalk(3, from, 8.0f);
  ASSERT_TRUE(Run(R"(
    local g = EventManager.got
    N = #g
    NAME = g[1] and g[1].name or ""
    ID = g[1] and g[1].id or 0
  )"));
  EXPECT_EQ(Global("N").AsNumber(), 1);
  EXPECT_EQ(Global("NAME").AsString(), "AdventureNpcRandomWalkTargetPos");
  EXPECT_EQ(Global("ID").AsNumber(), 3);
  PlayerMoveController* ctrl = level_->NodeMoveCtrl(3);
  const Vector3 dest = ctrl->NavAgent()->destination();
  EXPECT_GT(glm::distance(dest, from), 2.0f);
  EXPECT_LT(glm::distance(dest, from), 8.0f);
  // Without an agent the node cannot walk: nothing is reported.
  level_->LoadNode("imp", 100, Node("AdventureLevel/Anchors/Npc_1"), 8, false, false, {});
  level_->LetNpcRandomWalk(8, from, 8.0f);
  ASSERT_TRUE(Run("N = #EventManager.got"));
  EXPECT_EQ(Global("N").AsNumber(), 1);
}

TEST_F(LevelNodesTest, ANodeAndThePlayerTurnToEachOther) {
  PlayerMoveController* own = Own();
  Load(2, "Npc_1");
  Frames(3);
  level_->LetNpcFaceToPlayer(2);
  engine::Transform* node = level_->GetNodeObj(2)->transform();
  Vector3 to = glm::normalize(own->transform()->position() - node->position());
  EXPECT_TRUE(Near(node->forward(), to, 1e-2f));
  level_->LetPlayerFaceToNpc(2);
  to = glm::normalize(node->position() - own->transform()->position());
  EXPECT_TRUE(Near(own->transform()->forward(), to, 1e-2f));
}

TEST_F(LevelNodesTest, ANewModelForANodeIsReported) {
  Load(2, "Npc_1");
  ASSERT_TRUE(FramesUntil([&] { return level_->GetNodeModelObj(2) != nullptr; }, 60));
  engine::GameObject* changedModel = nullptr;
  level_->NodeChangeModel("cat", 100, 2, [&](std::int32_t, engine::GameObject* m, engine::GameObject*) { changedModel = m; });
  ASSERT_TRUE(FramesUntil([&] { return changedModel != nullptr; }, 60));
  EXPECT_EQ(changedModel, level_->GetNodeModelObj(2));
  EXPECT_EQ(changedModel->name().find("cat"), 0u);
  level_->NodeChangeModel("cat", 100, 77, {});  // unknown id: nothing
}

// A node removed, loaded again, killed or changed again while its new model
// loads: the model that comes is no node's (or no longer the one asked for),
// and the scripts hear only of the model the node that holds the id wears.
TEST_F(LevelNodesTest, ANodeGoneWhileItsNewModelLoadsReportsNoChange) {
  for (const char* how : {"remove", "load", "die", "change"}) {
    SCOPED_TRACE(how);
    Load(2, "Npc_1");
    ASSERT_TRUE(FramesUntil([&] { return level_->GetNodeModelObj(2) != nullptr; }, 60));
    std::vector<std::string> reported;
    auto report = [&](const char* asked) {
      return [&reported, asked](std::int32_t id, engine::GameObject* model, engine::GameObject*) {
        EXPECT_EQ(id, 2);
        reported.push_back(std::string(asked) + ":" + (model ? model->name() : "none"));
      };
    };
    level_->NodeChangeModel("cat", 100, 2, report("first"));
    ASSERT_EQ(level_->GetNodeModelObj(2), nullptr) << "the new model is still loading";
    const std::string h(how);
    if (h == "remove") level_->RemoveNode(2);
    if (h == "load") Load(2, "Monster_1");
    if (h == "die") level_->NodeDie(2, false, {});
    if (h == "change") level_->NodeChangeModel("cat", 100, 2, report("second"));
    Frames(30);
    if (h == "change") {
      ASSERT_NE(level_->GetNodeModelObj(2), nullptr);
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0], "second:" + level_->GetNodeModelObj(2)->name());
    } else {
      EXPECT_TRUE(reported.empty()) << reported.front();
    }
    level_->RemoveNode(2);
    Frames(5);
  }
}

}  // namespace
}  // namespace level_test
