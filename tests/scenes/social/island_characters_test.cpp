// The island's characters: players created once per id from model bundles
// (scaled, straightened, handed to the script's function once), their
// animations, walks along paths of points (each leg a linear move at the
// walking speed, legs of 0.2 s or more turning the doll), a second walk
// replacing the first, and their release by Clear and by the controller's end.
#include "characters/doll_control.h"
#include "island_fixture.h"

namespace island_test {
namespace {

using characters::AnimType;
using characters::DollControl;

class IslandCharacters : public IslandFixture {
 protected:
  void SetUp() override {
    IslandFixture::SetUp();
    UseModels({"Hero", "Pet"});
    LoadIsland();
  }
  DollControl* Doll(const std::string& id) { return ctrl_->FindDollByKey(id + "_doll"); }
  // Creates the player and steps until its model is there.
  DollControl* Player(const std::string& id, float scale = 1.0f) {
    ctrl_->CreatePlayer(id, "Hero", scale, [this](GameObject* go) { loaded_.push_back(go); });
    Settle();
    return Doll(id);
  }
  std::vector<GameObject*> loaded_;
};

TEST_F(IslandCharacters, APlayerIsCreatedOnceUnderTheDollRootAndHandedToTheScriptOnce) {
  DollControl* doll = Player("7", 1.5f);
  ASSERT_NE(doll, nullptr);
  EXPECT_EQ(doll->gameObject()->name(), "7_doll");
  EXPECT_EQ(doll->transform()->parent()->gameObject()->name(), "DollRoot");
  EXPECT_EQ(doll->DollType, characters::DollTypeEnum::Player);
  EXPECT_EQ(doll->ModelScale, 150);
  ASSERT_NE(doll->ActorCtrl(), nullptr);
  ASSERT_EQ(loaded_.size(), 1u);
  EXPECT_EQ(loaded_[0], doll->ActorCtrl()->gameObject());
  EXPECT_EQ(doll->transform()->localScale(), Vector3(1.5f));
  EXPECT_TRUE(engine::Approximately(doll->ActorCtrl()->transform()->localRotation(), engine::kIdentity));
  EXPECT_TRUE(doll->IsCustomCtrlModel);
  // The same id again: nothing new, and the second function is never called.
  int second = 0;
  ctrl_->CreatePlayer("7", "Pet", 3.0f, [&](GameObject*) { ++second; });
  Settle();
  EXPECT_EQ(Doll("7"), doll);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(doll->ModelName, "Hero");
}

TEST_F(IslandCharacters, AModelThatNeverComesStillAnswersTheScriptWithNone) {
  int calls = 0;
  GameObject* got = reinterpret_cast<GameObject*>(1);
  ctrl_->CreatePlayer("8", "NoSuchModel", 1.0f, [&](GameObject* go) {
    ++calls;
    got = go;
  });
  Settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "no model came for the player 8"));
  // Without a model there is nothing to animate: a warning, no crash; a walk goes without its animations.
  ctrl_->PlayPlayerAnime(8, AnimType::WALK);
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "the model of player 8 has not loaded"));
  int done = 0;
  ctrl_->MovePlayer("8", {1, 0, 0}, [&] { ++done; });
  Frames(6);
  EXPECT_EQ(done, 1);
  ctrl_->CreatePlayer("9", "Hero", std::nanf(""), {});
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "the scale of player 9 is not a number"));
  EXPECT_EQ(Doll("9"), nullptr);
}

TEST_F(IslandCharacters, AnimationsPlayOnThePlayersModel) {
  DollControl* doll = Player("7");
  auto* actor = doll->ActorCtrl();
  ctrl_->PlayPlayerAnime(7, AnimType::WALK);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::WALK));
  actor->PlayAnim(AnimType::DIE);
  ctrl_->PlayPlayerAnime(7, AnimType::IDLE, true);
  EXPECT_FALSE(actor->IsPlayingAnim(AnimType::DIE));
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
}

TEST_F(IslandCharacters, AWalkMovesLegByLegAtTheWalkingSpeedAndEndsIdle) {
  DollControl* doll = Player("7");
  auto* actor = doll->ActorCtrl();
  int done = 0;
  // 4 units (0.5 s) along +x, then 1 unit (0.125 s) along +z.
  ctrl_->MovePlayer("7", {4, 0, 0, 4, 0, 1, 99}, [&] { ++done; });
  EXPECT_TRUE(ctrl_->HasWalkEntry("7"));
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::WALK));
  EXPECT_FALSE(doll->IsCustomCtrlModel);  // the model follows the doll while it walks
  Frames(8);  // 0.27 s in: 8 of the leg's 15 frames
  EXPECT_NEAR(doll->transform()->position().x, 4.0f * 8.0f / 15.0f, 1e-3f);
  // The model follows the doll (it takes the doll's place in the doll's own update).
  EXPECT_NEAR(actor->transform()->position().x, doll->transform()->position().x, 4.0f / 15.0f + 1e-3f);
  Frames(8);  // the first leg ends; the long leg turned the doll toward +x
  EXPECT_TRUE(Near(doll->transform()->forward(), {1, 0, 0}, 1e-3f));
  EXPECT_EQ(done, 0);
  Frames(6);  // the short leg: no turn
  EXPECT_TRUE(Near(doll->transform()->position(), {4, 0, 1}));
  EXPECT_TRUE(Near(doll->transform()->forward(), {1, 0, 0}, 1e-3f));
  EXPECT_EQ(done, 1);
  // Left standing where the walk ended, not a frame short of it.
  EXPECT_TRUE(Near(actor->transform()->position(), {4, 0, 1}));
  EXPECT_FALSE(ctrl_->HasWalkEntry("7"));
  EXPECT_TRUE(doll->IsCustomCtrlModel);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
  Frames(3);
  EXPECT_EQ(done, 1);
}

// A script that walks a player it has just created: the model comes in the
// middle of the walk. It joins the walk where the doll is, walking, and
// stands where the walk ends; the next walk starts there. The model stayed
// where it came, so the walk was lost and the next one began from there.
TEST_F(IslandCharacters, AModelThatComesDuringItsPlayersWalkJoinsTheWalk) {
  int done = 0;
  ctrl_->CreatePlayer("7", "Hero", 1.0f, [this](GameObject* go) { loaded_.push_back(go); });
  // 8 units along +x: 1 s, 30 frames.
  ctrl_->MovePlayer("7", {8, 0, 0}, [&] { ++done; });
  DollControl* doll = Doll("7");
  ASSERT_NE(doll, nullptr);
  ASSERT_EQ(doll->ActorCtrl(), nullptr) << "the model is still on its way";
  int frames = 0;
  while (loaded_.empty() && frames < 20) {
    Step();
    ++frames;
  }
  ASSERT_EQ(loaded_.size(), 1u);
  ASSERT_LT(frames, 25) << "the model came after the walk";
  auto* actor = doll->ActorCtrl();
  ASSERT_NE(actor, nullptr);
  Step();
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::WALK)) << "the model joins the walk walking";
  EXPECT_FALSE(doll->IsCustomCtrlModel);
  Frames(35 - frames);
  ASSERT_EQ(done, 1);
  EXPECT_TRUE(Near(doll->transform()->position(), {8, 0, 0}));
  EXPECT_TRUE(Near(actor->transform()->position(), {8, 0, 0})) << "the model stayed where it came";
  EXPECT_TRUE(doll->IsCustomCtrlModel);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
  // The next walk starts where the last one ended.
  ctrl_->MovePlayer("7", {8, 0, 4}, [&] { ++done; });
  Step();
  EXPECT_NEAR(doll->transform()->position().x, 8.0f, 1e-3f);
  Frames(20);
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(Near(actor->transform()->position(), {8, 0, 4}));
}

TEST_F(IslandCharacters, ASecondWalkReplacesTheFirstWithoutItsDoneAndWithoutItsPull) {
  DollControl* doll = Player("7");
  std::vector<std::string> done;
  ctrl_->MovePlayer("7", {8, 0, 0}, [&] { done.push_back("first"); });
  Frames(10);
  const Vector3 midway = doll->transform()->position();
  ASSERT_GT(midway.x, 1.0f);
  ctrl_->MovePlayer("7", {midway.x, 0, -4}, [&] { done.push_back("second"); });
  Frames(30);
  EXPECT_EQ(done, std::vector<std::string>{"second"});
  // The first walk's move no longer pulls the doll toward (8, 0, 0).
  EXPECT_TRUE(Near(doll->transform()->position(), {midway.x, 0, -4}));
  Frames(10);
  EXPECT_TRUE(Near(doll->transform()->position(), {midway.x, 0, -4}));
}

TEST_F(IslandCharacters, AShortPathEndsAtOnceAndLeavesItsEntry) {
  DollControl* doll = Player("7");
  int done = 0;
  ctrl_->MovePlayer("7", {1, 2}, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(doll->IsCustomCtrlModel);
  EXPECT_TRUE(doll->ActorCtrl()->IsPlayingAnim(AnimType::IDLE));
  EXPECT_TRUE(ctrl_->HasWalkEntry("7"));  // the walk ended before its handle was stored
}

TEST_F(IslandCharacters, ADollGoneOnTheWayEndsItsWalk) {
  DollControl* doll = Player("7");
  int done = 0;
  ctrl_->MovePlayer("7", {8, 0, 0}, [&] { ++done; });
  Frames(5);
  engine::Object::DestroyImmediate(doll->gameObject());
  Frames(2);
  EXPECT_EQ(done, 0);  // it never arrived
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "the doll of player 7 went during its walk"));
  EXPECT_FALSE(ctrl_->HasWalkEntry("7"));
  // Its entry gone, a new walk for the id starts cleanly.
  ctrl_->MovePlayer("7", {1, 0, 0}, {});
  EXPECT_TRUE(ctrl_->HasWalkEntry("7"));
}

TEST_F(IslandCharacters, ClearReleasesTheCharactersAndForgetsTheWalks) {
  DollControl* a = Player("7");
  DollControl* b = Player("8");
  engine::Ref<GameObject> objA(a->gameObject()), objB(b->gameObject());
  int done = 0;
  ctrl_->MovePlayer("7", {8, 0, 0}, [&] { ++done; });
  ctrl_->Clear();
  Step();
  EXPECT_FALSE(ctrl_->HasWalkEntry("7"));
  EXPECT_TRUE(ctrl_->DollDic().empty());
  EXPECT_FALSE(objA);
  EXPECT_FALSE(objB);
  Frames(40);
  EXPECT_EQ(done, 0);  // its doll went with the release: no walk goes on without it
  // The controller stays usable.
  EXPECT_NE(Player("7"), nullptr);
}

TEST_F(IslandCharacters, TheControllersEndReleasesItsCharacters) {
  engine::Ref<GameObject> obj(Player("7")->gameObject());
  engine::Object::Destroy(ctrl_->gameObject());
  Step();
  EXPECT_FALSE(obj);
  ctrl_ = nullptr;
}

}  // namespace
}  // namespace island_test

namespace island_test {
namespace {

TEST_F(IslandCharacters, ScriptsCreateWalkAndAnimateTheirPlayers) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    C = IsleOfConquestSceneControl
    loaded, done = nil, 0
    C.Instance:CreatePlayer("7", "Hero", 1.25, function(go) loaded = go.name end)
    C.Instance:CreatePlayer("8", "Hero", 1)
  )"));
  Settle();
  EXPECT_FALSE(Global("loaded").AsString().empty());
  DollControl* doll = Doll("7");
  ASSERT_NE(doll, nullptr);
  ASSERT_NE(Doll("8"), nullptr);
  EXPECT_EQ(doll->transform()->localScale(), Vector3(1.25f));
  EXPECT_EQ(Global("loaded").AsString(), doll->ActorCtrl()->gameObject()->name());
  ASSERT_TRUE(Run("C.Instance:PlayPlayerAnime(7, 3)"));  // AnimType.WALK
  EXPECT_TRUE(doll->ActorCtrl()->IsPlayingAnim(AnimType::WALK));
  ASSERT_TRUE(Run("C.Instance:MovePlayer('7', {2, 0, 0}, function() done = done + 1 end)"));
  Frames(12);
  EXPECT_EQ(Global("done").AsNumber(), 1.0);
  EXPECT_TRUE(Near(doll->transform()->position(), {2, 0, 0}));
  ASSERT_TRUE(Run("C.Instance:Clear()"));
  Step();
  EXPECT_TRUE(ctrl_->DollDic().empty());
}

// A scale a model cannot take (no number, or past any model's size either
// way) makes no player: the call logs why and the script goes on.
TEST_F(IslandCharacters, AScriptsScaleOfNoNumberOrPastAnyModelMakesNoPlayer) {
  Scripts();
  const struct {
    const char* scale;
    const char* why;
  } table[] = {{"0/0", "is not a number"},          {"1/0", "is not a number"},
               {"1e30", "is past any model's size"}, {"-1e30", "is past any model's size"},
               {"3e7", "is past any model's size"}};
  int id = 20;
  for (const auto& row : table) {
    const std::string name = std::to_string(id++);
    ASSERT_TRUE(Run("IsleOfConquestSceneControl.Instance:CreatePlayer('" + name + "', 'Hero', " + row.scale + ")"))
        << row.scale;
    Settle();
    EXPECT_EQ(Doll(name), nullptr) << row.scale;
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "the scale of player " + name + " " + row.why)) << row.scale;
  }
  // The largest scale a model takes still makes one.
  ASSERT_TRUE(Run("IsleOfConquestSceneControl.Instance:CreatePlayer('30', 'Hero', 2e7)"));
  Settle();
  ASSERT_NE(Doll("30"), nullptr);
  EXPECT_EQ(Doll("30")->transform()->localScale(), Vector3(2e7f));
}

// A script's path with a point where no number is (0/0, math.huge): no
// walk reaches it. It is left out, and the walk goes on along the others
// and ends, its function called, with the player on its last good point.
// A leg longer than any distance a float holds (to 1e20 and back) is taken
// at once rather than never.
TEST_F(IslandCharacters, AWalkPastAPointOfNoNumberEndsOnItsLastGoodPoint) {
  DollControl* doll = Player("7");
  Scripts();
  const struct {
    const char* path;
    Vector3 end;
  } table[] = {
      {"{2, 0, 0, 0/0, 0, 0}", {2, 0, 0}},
      {"{2, 0, 0, math.huge, 0, 0, 2, 0, 2}", {2, 0, 2}},
      {"{0, 0, 2, 0, -math.huge, 0}", {0, 0, 2}},
      {"{2, 0, 0, 1e20, 0, 0, 0, 0, 0}", {0, 0, 0}},
  };
  ASSERT_TRUE(Run("C = IsleOfConquestSceneControl; done = 0"));
  for (const auto& row : table) {
    SCOPED_TRACE(row.path);
    ASSERT_TRUE(Run(std::string("done = 0; C.Instance:MovePlayer('7', ") + row.path +
                    ", function() done = done + 1 end)"));
    // Each good leg is at most 2 units (a quarter of a second).
    Frames(30);
    EXPECT_EQ(Global("done").AsNumber(), 1.0) << "the walk ended";
    EXPECT_FALSE(ctrl_->HasWalkEntry("7"));
    EXPECT_TRUE(engine::Finite(doll->transform()->position()));
    EXPECT_TRUE(Near(doll->transform()->position(), row.end, 1e-3f));
    // The player walks on from there.
    ASSERT_TRUE(Run("C.Instance:MovePlayer('7', {0, 0, 0}, function() done = done + 1 end)"));
    Frames(30);
    EXPECT_TRUE(Near(doll->transform()->position(), {0, 0, 0}, 1e-3f));
  }
}

// A walk whose path holds no point ends inside the call that starts it and
// calls its function there; a script chains its next walk from it: that
// walk is the one a later walk replaces.
TEST_F(IslandCharacters, AWalkStartedByTheFunctionOfAWalkEndedAtOnceIsTheOneALaterWalkReplaces) {
  DollControl* doll = Player("7");
  Scripts();
  ASSERT_TRUE(Run(R"(
    C = IsleOfConquestSceneControl
    chained, replaced = 0, 0
    C.Instance:MovePlayer('7', {1, 2}, function()
      C.Instance:MovePlayer('7', {8, 0, 0}, function() chained = chained + 1 end)
    end)
  )"));
  Frames(10);
  const Vector3 midway = doll->transform()->position();
  ASSERT_GT(midway.x, 1.0f);
  ASSERT_LT(midway.x, 7.0f);
  ASSERT_TRUE(Run("C.Instance:MovePlayer('7', {" + std::to_string(midway.x) +
                  ", 0, -4}, function() replaced = replaced + 1 end)"));
  Frames(60);
  EXPECT_EQ(Global("chained").AsNumber(), 0.0);
  EXPECT_EQ(Global("replaced").AsNumber(), 1.0);
  EXPECT_TRUE(Near(doll->transform()->position(), {midway.x, 0, -4}, 1e-3f));
  EXPECT_FALSE(ctrl_->HasWalkEntry("7"));
}

}  // namespace
}  // namespace island_test
