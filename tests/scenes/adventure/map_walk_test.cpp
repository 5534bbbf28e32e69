// Map walking on the booted client: dolls with the packed model walked
// along waypoints by the walk tool's routines on the game manager, the
// segments' timing and turns, paths with left-over numbers, walks side by
// side, a walk replaced by the next one, and the walks that cannot run.
#include <glm/geometric.hpp>
#include <optional>
#include <vector>

#include "characters/actor_ctrl_base.h"
#include "characters/animation_ctrl.h"
#include "characters/doll_control.h"
#include "engine/core/debug.h"
#include "engine/objects/object.h"
#include "scenes/adventure/map_walk_tool.h"
#include "walk_fixture.h"

namespace adventure_test {
namespace {

using characters::AnimType;
using characters::DollControl;
using scenes::MapWalkTool;

class MapWalkTest : public WalkFixture {
 protected:
  // A doll without agent, its model loaded, facing along -x.
  DollControl* Doll(const std::string& name, Vector3 at) {
    DollControl* doll = DollControl::CreateDollAsync("Hero", 100, name + "_doll", root_->transform(), Vector3(0),
                                                     Vector3(0), characters::DollTypeEnum::Player, false, false,
                                                     false, {});
    doll->SetBornPos(at, -90.0f);
    EXPECT_TRUE(Frames([doll] { return doll->ActorCtrl() != nullptr; })) << "the model did not load";
    return doll;
  }
  // The callback's reports, in order.
  MapWalkTool::Done Record(std::vector<bool>& into) {
    return [&into](bool walked) { into.push_back(walked); };
  }
  static float Yaw(DollControl* d) { return d->transform()->eulerAngles().y; }

  MapWalkTool tool_;
};

TEST_F(MapWalkTest, EachSegmentTakesItsLengthOverTheSpeedAndOnlyLongOnesTurn) {
  struct Row {
    Vector3 to;
    float seconds;
    bool turns;
  };
  const Row rows[] = {
      {{0, 0, 4}, 0.5f, true},       // 4 units at 8 a second, turning in its first 0.2 s
      {{0, 0, 1}, 0.125f, false},    // too short to turn
      {{0, 0, 1.6f}, 0.2f, true},    // exactly the turn's time
      {{3, 0, 4}, 0.625f, true},
  };
  int i = 0;
  for (const Row& r : rows) {
    DollControl* doll = Doll("d" + std::to_string(i), Vector3(0));
    tool_.AddDoll(i, doll);
    std::vector<bool> done;
    ASSERT_TRUE(tool_.MovePlayer(i, {r.to.x, r.to.y, r.to.z}, Record(done)));
    EXPECT_FALSE(doll->IsCustomCtrlModel) << "the walk places the model";
    EXPECT_TRUE(doll->ActorCtrl()->IsPlayingAnim(AnimType::WALK));
    const float startYaw = Yaw(doll);  // the root took the model's pose
    int frames = 0;
    while (done.empty() && frames < 100) {
      Step();
      ++frames;
    }
    ASSERT_EQ(done, std::vector<bool>{true}) << i;
    // The tween starts on the frame after the call, and the routine sees the
    // arrival in the next frame's test.
    const float took = static_cast<float>(frames - 1) * kFrame;
    EXPECT_NEAR(took, r.seconds, kFrame + 1e-4f) << i;
    EXPECT_TRUE(glm::length(doll->transform()->position() - r.to) < 1e-5f) << "exactly on the waypoint";
    const float wantYaw = r.turns ? engine::ToEuler(engine::LookRotation(r.to)).y : startYaw;
    EXPECT_NEAR(Yaw(doll), wantYaw, 0.01f) << i;
    EXPECT_TRUE(doll->IsCustomCtrlModel);
    EXPECT_FALSE(tool_.IsWalking(i));
    ++i;
  }
}

TEST_F(MapWalkTest, PathsUseWholeTriplesAndEndOnTheLastWaypoint) {
  DollControl* doll = Doll("p", Vector3(0));
  tool_.AddDoll(7, doll);
  std::vector<bool> done;
  // Seven numbers: two waypoints, the seventh is ignored.
  tool_.MovePlayer(7, {0, 0, 2, 2, 0, 2, 99}, Record(done));
  ASSERT_TRUE(StepUntil([&] { return !done.empty(); }, 60));
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_TRUE(glm::length(doll->transform()->position() - Vector3(2, 0, 2)) < 1e-5f);
  EXPECT_NEAR(Yaw(doll), 90.0f, 0.01f) << "faces along the last segment that turned";
  // Fewer than three numbers: the walk ends inside the call.
  done.clear();
  tool_.MovePlayer(7, {1, 2}, Record(done));
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_TRUE(doll->IsCustomCtrlModel);
  EXPECT_TRUE(glm::length(doll->transform()->position() - Vector3(2, 0, 2)) < 1e-5f);
}

TEST_F(MapWalkTest, DollsWalkSideBySideAndEndIndependently) {
  tool_.AddDoll(1, Doll("a", Vector3(0)));
  tool_.AddDoll(2, Doll("b", Vector3(5, 0, 0)));
  std::vector<bool> a, b;
  tool_.MovePlayer(1, {0, 0, 8}, Record(a));
  tool_.MovePlayer(2, {5, 0, 2}, Record(b));
  EXPECT_TRUE(tool_.IsWalking(1));
  EXPECT_TRUE(tool_.IsWalking(2));
  ASSERT_TRUE(StepUntil([&] { return !b.empty(); }, 60));
  EXPECT_TRUE(a.empty()) << "the longer walk is still on its way";
  ASSERT_TRUE(StepUntil([&] { return !a.empty(); }, 60));
  EXPECT_EQ(a, std::vector<bool>{true});
  EXPECT_EQ(b, std::vector<bool>{true});
}

TEST_F(MapWalkTest, ANewWalkStopsTheOldOnesTweensAndTellsItsCaller) {
  DollControl* doll = Doll("r", Vector3(0));
  tool_.AddDoll(3, doll);
  std::vector<bool> first, second;
  tool_.MovePlayer(3, {0, 0, 8}, Record(first));
  Step(4);
  const Vector3 where = doll->transform()->position();
  EXPECT_GT(where.z, 0.5f);
  tool_.MovePlayer(3, {-4, 0, where.z}, Record(second));
  EXPECT_EQ(first, std::vector<bool>{false}) << "the replaced walk reports that it did not arrive";
  float maxZ = where.z;
  ASSERT_TRUE(StepUntil([&] {
    maxZ = std::max(maxZ, doll->transform()->position().z);
    return !second.empty();
  }, 60));
  EXPECT_EQ(second, std::vector<bool>{true});
  EXPECT_EQ(first.size(), 1u);
  EXPECT_NEAR(maxZ, where.z, 1e-4f) << "nothing pulled the doll on toward the old point";
  EXPECT_TRUE(glm::length(doll->transform()->position() - Vector3(-4, 0, where.z)) < 1e-5f);
  Step(10);
  EXPECT_TRUE(glm::length(doll->transform()->position() - Vector3(-4, 0, where.z)) < 1e-5f);
}

// The replaced walk's caller may start another walk from its callback (a
// retry, a walk back): that walk is the latest and replaces the one that
// replaced it, which is told it did not arrive.
TEST_F(MapWalkTest, AWalkStartedByAReplacedWalksCallbackReplacesTheNewOne) {
  DollControl* doll = Doll("r", Vector3(0));
  tool_.AddDoll(3, doll);
  std::vector<bool> first, second, third;
  tool_.MovePlayer(3, {0, 0, 8}, [&](bool walked) {
    first.push_back(walked);
    if (!walked) tool_.MovePlayer(3, {8, 0, 0}, Record(third));
  });
  Step(4);
  tool_.MovePlayer(3, {-8, 0, 0}, Record(second));
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_EQ(second, std::vector<bool>{false});
  ASSERT_TRUE(StepUntil([&] { return !third.empty(); }, 120));
  EXPECT_EQ(third, std::vector<bool>{true});
  EXPECT_TRUE(glm::length(doll->transform()->position() - Vector3(8, 0, 0)) < 1e-5f);
  Step(10);
  EXPECT_EQ(second, std::vector<bool>{false});
  EXPECT_FALSE(tool_.IsWalking(3));
  EXPECT_TRUE(glm::length(doll->transform()->position() - Vector3(8, 0, 0)) < 1e-5f);
}

TEST_F(MapWalkTest, AWalkWithoutItsDollReportsFailure) {
  engine::LogCapture log;
  std::vector<bool> done;
  EXPECT_FALSE(tool_.MovePlayer(5, {0, 0, 4}, Record(done)));
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "找不到DollControl ：5"));
  EXPECT_FALSE(tool_.IsWalking(5));
  // A doll that goes during its walk ends it, with the same report.
  DollControl* doll = Doll("gone", Vector3(0));
  tool_.AddDoll(6, doll);
  done.clear();
  ASSERT_TRUE(tool_.MovePlayer(6, {0, 0, 8}, Record(done)));
  Step(3);
  engine::Object::Destroy(doll->gameObject());
  ASSERT_TRUE(StepUntil([&] { return !done.empty(); }, 10));
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_FALSE(tool_.IsWalking(6));
  // A removed doll no longer walks.
  DollControl* other = Doll("other", Vector3(0));
  tool_.AddDoll(8, other);
  tool_.RemoveDoll(8);
  done.clear();
  EXPECT_FALSE(tool_.MovePlayer(8, {0, 0, 1}, Record(done)));
  EXPECT_EQ(done, std::vector<bool>{false});
}

}  // namespace
}  // namespace adventure_test
