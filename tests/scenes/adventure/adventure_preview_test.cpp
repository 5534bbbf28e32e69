// The adventure preview on the booted client: the shipped developer scene
// "Scenes_AdventureTest" loaded through its bundle, its component booting
// the game manager, entering its area once the scripts are up, and its
// keypad keys pressed and its buttons clicked, against the shipped unit table
// "normal/Unit" (ids 1, 2, 101, 102, 103, 201, 202, 20001) and a recording
// "GL_AdventureLevelCtrl". The curve point record of the developer scripts.
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "scenes/adventure/adventure_scene_test.h"
#include "scenes/adventure/my_spline_vector.h"
#include "support/preview_client.h"

namespace adventure_test {
namespace {

using scenes::AdventureSceneTest;

const std::string kRecorder = test_support::ScriptRecorder(
    "GL_AdventureLevelCtrl", {"AdventureEnter", "ChangeScene", "Test", "Test2", "DebugShowBossShow", "DebugLoadNode"});

class AdventurePreview : public test_support::PreviewClient {
 protected:
  // The recorder in the running scripts, then the scene: its first frame enters the area.
  AdventureSceneTest* Open() {
    DoString(kRecorder);
    LoadScene("Scenes_AdventureTest");
    AdventureSceneTest* a = Find<AdventureSceneTest>();
    EXPECT_NE(a, nullptr);
    return a;
  }
  static void Step() { engine::Engine::Get().Step(1.0f / 60); }
};

TEST_F(AdventurePreview, TheSceneEntersItsSavedAreaOnceAndTheKeypadCallsTheDebugFunctionsInKeyOrder) {
  AdventureSceneTest* a = Open();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->AreaID, 1);  // the scene's saved setting
  EXPECT_TRUE(a->AutoPlayed());
  EXPECT_EQ(Calls(), "AdventureEnter(nil,1,111)");
  Step();
  EXPECT_EQ(Calls(), "");  // only once
  // Keys going down together are handled in key order, each once.
  using K = engine::KeyCode;
  PressKeys({K::Keypad5, K::Keypad3, K::Keypad1, K::Keypad1, K::Keypad4, K::Keypad2});
  EXPECT_EQ(Calls(), "ChangeScene(nil,1) ChangeScene(nil,2) ChangeScene(nil,3) Test() Test2()");
  Step();
  EXPECT_EQ(Calls(), "");  // a held key goes down once
  Step();
  PressKeys({K::Keypad6, K::Keypad0});
  EXPECT_EQ(Calls(), "");
  PressKeys({K::Keypad2});
  EXPECT_EQ(Calls(), "ChangeScene(nil,2)");
}

TEST_F(AdventurePreview, TheButtonsStepThroughTheUnitRowsInsideTheIdRange) {
  AdventureSceneTest* a = Open();
  ASSERT_NE(a, nullptr);
  (void)Calls();
  struct Row {
    const char* command;
    bool bossShow;
    const char* call;
    int index;
  };
  const std::vector<Row> rows = {
      {"PlayBossShow", false, "DebugLoadNode(101,true)", 2},  // rows 0 and 1 lie below 101
      {"Next", false, "DebugLoadNode(102,true)", 3},
      {"Next", true, "DebugShowBossShow(103,0,true)", 4},
      {"Next", true, "DebugShowBossShow(201,0,true)", 5},
      {"Next", false, "DebugLoadNode(202,true)", 6},
      {"Next", false, "DebugLoadNode(202,true)", 6},  // 20001 lies above the range: one row back
      {"Pre", false, "DebugLoadNode(201,true)", 5},
      {"PlayBossShow", true, "DebugShowBossShow(201,0,true)", 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    a->BossShow = r.bossShow;
    Click(r.command);
    EXPECT_EQ(Calls(), r.call);
    EXPECT_EQ(a->UnitIndex(), r.index);
  }
  EXPECT_EQ(a->ActorID, 201);
  // "Pre" at the first row stays there.
  a->BossShow = false;
  for (int i = 0; i < 7; ++i) Click("Pre");
  (void)Calls();
  EXPECT_EQ(a->UnitIndex(), 2);  // row 0 scanned forward to 101
  a->ActorIDMin = 0;
  for (int i = 0; i < 3; ++i) Click("Pre");
  EXPECT_EQ(a->UnitIndex(), 0);
  EXPECT_EQ(Calls(), "DebugLoadNode(2,true) DebugLoadNode(1,true) DebugLoadNode(1,true)");
}

TEST_F(AdventurePreview, TheScansEndAtTheTableEndsWithALogLine) {
  AdventureSceneTest* a = Open();
  ASSERT_NE(a, nullptr);
  (void)Calls();
  engine::LogCapture log;
  // No row reaches the lower bound: the forward scan stops past the last row.
  a->ActorIDMin = 30000;
  a->ActorIDMax = 40000;
  Click("PlayBossShow");
  EXPECT_EQ(Calls(), "DebugLoadNode(0,true)");
  EXPECT_EQ(a->UnitIndex(), 8);
  EXPECT_TRUE(log.Contains("no row of \"normal/Unit\" up to its end has an id of at least 30000"));
  Click("Next");  // past the end: stays where it is
  EXPECT_EQ(Calls(), "DebugLoadNode(0,true)");
  EXPECT_EQ(a->UnitIndex(), 9);
  // Every row at or above the upper bound: the backward scan stops before the first row.
  a->ActorIDMin = 0;
  a->ActorIDMax = 0;
  Click("Pre");
  EXPECT_EQ(Calls(), "DebugLoadNode(0,true)");
  EXPECT_EQ(a->UnitIndex(), -1);
  EXPECT_TRUE(log.Contains("the scan stopped before the first row"));
  // A backward scan that leaves row 0 ends at -1 with id 0; the next show starts there.
  a->ActorIDMin = 1;
  a->ActorIDMax = 1;
  Click("Pre");
  EXPECT_EQ(a->UnitIndex(), -1);
  EXPECT_EQ(Calls(), "DebugLoadNode(0,true)");
  a->ActorIDMax = 10000;
  Click("PlayBossShow");
  EXPECT_EQ(Calls(), "DebugLoadNode(1,true)");
  EXPECT_EQ(a->UnitIndex(), 0);
}

TEST_F(AdventurePreview, BeforeTheScriptsAreUpNothingIsShownAndTheAreaIsEnteredOnTheFirstReadyFrame) {
  ResetGame();  // the scripts stop: GameManager.initialize is false
  LoadScene("Scenes_AdventureTest");
  AdventureSceneTest* a = Find<AdventureSceneTest>();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->AutoPlayed());
  // The boot asked the game manager to start the scripts again; the entry waits for them.
  ASSERT_TRUE(Frames([] { return core::GameManager::initialize; }));
  EXPECT_FALSE(a->AutoPlayed());
  DoString(kRecorder);
  Step();
  EXPECT_TRUE(a->AutoPlayed());
  EXPECT_EQ(Calls(), "AdventureEnter(nil,1,111)");
  // A reset clears the ready flag again: clicks move the row only, and the
  // keys reach no script; once the scripts are back there is no second
  // entry and the early key is not remembered.
  ResetGame();
  Click("Next");
  PressKeys({engine::KeyCode::Keypad2});
  EXPECT_EQ(a->UnitIndex(), 1);
  EXPECT_EQ(a->ActorID, 101);  // nothing shown
  Game()->Init();
  ASSERT_TRUE(Frames([] { return core::GameManager::initialize; }));
  DoString(kRecorder);
  Step();
  EXPECT_EQ(Calls(), "");
  Click("PlayBossShow");
  EXPECT_EQ(Calls(), "DebugLoadNode(101,true)");  // from row 1 on to the first id in range
  EXPECT_EQ(a->UnitIndex(), 2);
}

TEST_F(AdventurePreview, AProbeTapsTheButtonsAndPressesTheKeysAndScriptsBuildCurvePoints) {
  AdventureSceneTest* a = Open();
  ASSERT_NE(a, nullptr);
  (void)Calls();
  // "Next" is drawn at (300, 160) to (500, 240) from the screen's top-left corner.
  DoString("Input.InjectTap(400, Screen.height - 200) Input.InjectKeyDown(Input.KeyCode.Keypad4)");
  Step();
  DoString("Input.InjectKeyUp(Input.KeyCode.Keypad4) idx = GameObject.Find('AdventureSceneTest'):GetComponent('AdventureSceneTest').UnitIndex");
  EXPECT_EQ(Eval("idx").AsNumber(), 2);  // row 1 lies below the range
  // The keys are read in the frame's update, the buttons in its GUI pass.
  EXPECT_EQ(Calls(), "Test() DebugLoadNode(101,true)");
  DoString("local v = MySplineVector.New(Vector3.New(1.5, -2, 3)):Position() px, py, pz = v.x, v.y, v.z");
  EXPECT_EQ(Eval("px").AsNumber(), 1.5);
  EXPECT_EQ(Eval("py").AsNumber(), -2);
  EXPECT_EQ(Eval("pz").AsNumber(), 3);
}

TEST(MySplineVector, ThePositionIsTheVectorItWasMadeWith) {
  const scenes::MySplineVector p(engine::Vector3(0.25f, -7.0f, 1e6f));
  const scenes::SplinePoint& point = p;
  EXPECT_EQ(point.Position(), engine::Vector3(0.25f, -7.0f, 1e6f));
}

// ---- an unreadable unit table ------------------------------------------------------

class AdventurePreviewBrokenTable : public AdventurePreview {
 protected:
  std::string BundleDir() const override {
    static test_support::TempDir dir("zq_adv_preview_");
    static const std::string packed = test_support::PackedWith(dir, {{"normal/Unit", "{\"id\": [101, 102"}});
    return packed;
  }
};

TEST_F(AdventurePreviewBrokenTable, AShowOnAnUnreadableTableSendsIdZeroWithALogLineAndEndsTheScan) {
  AdventureSceneTest* a = Open();
  ASSERT_NE(a, nullptr);
  (void)Calls();
  engine::LogCapture log;
  for (const char* c : {"PlayBossShow", "Next", "Next"}) Click(c);
  EXPECT_EQ(Calls(), "DebugLoadNode(0,true) DebugLoadNode(0,true) DebugLoadNode(0,true)");
  EXPECT_EQ(a->UnitIndex(), 2);  // the buttons still move the row
  EXPECT_TRUE(log.Contains("AdventureSceneTest: the data table \"normal/Unit\" cannot be read; id 0 is sent"));
  EXPECT_EQ(a->LoadUnitCofig(0), 0);
}

}  // namespace
}  // namespace adventure_test
