// The dialogue preview on the booted client: the shipped developer scene
// "Scenes_DialogueTest" (dialogue 1001 of "normal/DialogueBase") loaded
// through its bundle, its component booting the game manager and replaying
// the dialogue through the shipped GL_DialogueCtrl.CustomPlayStage (its calls
// recorded on the way), with units of the shipped "normal/Unit" (ids 1, 2,
// 101, 102, 103, 201, 202, 20001) and tamers of "normal/Tamer" (1001 to
// 1004); its buttons clicked where the GUI pass draws them.
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/template.h"
#include "story/dialogue_scene_test.h"
#include "support/preview_client.h"

namespace story_test {
namespace {

using story::AntiAliasingEnum;
using story::DialogueSceneTest;

const std::string kRecorder = test_support::ScriptRecorder("GL_DialogueCtrl", {"CustomPlayStage"});

// The arguments after the dialogue and actor ids, as the shipped scene saves them.
std::string Play(const std::string& dialogue, const std::string& actor, const std::string& tamer) {
  return "CustomPlayStage(" + dialogue + "," + actor + ",0,0,100," + tamer +
         ",(1200,1200),(0,200),1,(0,-0.86,2.65),160,1)";
}

class DialoguePreview : public test_support::PreviewClient {
 protected:
  DialogueSceneTest* Open() {
    DoString(kRecorder);
    LoadScene("Scenes_DialogueTest");
    DialogueSceneTest* d = Find<DialogueSceneTest>();
    EXPECT_NE(d, nullptr);
    return d;
  }
  static void Step() { engine::Engine::Get().Step(1.0f / 60); }
  struct Row {
    const char* command;
    std::string call;
    int index;
  };
  // Each button clicked in turn: the call it makes and the current mode's row after it.
  void Expect(DialogueSceneTest* d, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.command) + " -> " + r.call);
      Click(r.command);
      EXPECT_EQ(Calls(), r.call);
      EXPECT_EQ(d->TamerMode ? d->TamerIndex() : d->UnitIndex(), r.index);
    }
  }
};

TEST_F(DialoguePreview, TheScenePlaysItsDialogueOnceWithAUnitAndTheButtonsStepThroughTheRows) {
  DialogueSceneTest* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->DialogueID, 1001);
  EXPECT_EQ(Calls(), Play("1001", "101", "0"));  // rows 0 and 1 lie below 101
  // The shipped module played the stage through the dialogue manager.
  EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetDialogueMgr().StageId").AsNumber(), 1001);
  EXPECT_EQ(Eval("GL_DialogueCtrl.preview[1]").AsNumber(), 101);
  Step();
  EXPECT_EQ(Calls(), "");  // one automatic play
  Expect(d, {{"Reload", Play("1001", "101", "0"), 2},
             {"Next", Play("1001", "102", "0"), 3},
             {"Next", Play("1001", "103", "0"), 4},
             {"Next", Play("1001", "201", "0"), 5},
             {"Next", Play("1001", "202", "0"), 6},
             {"Next", Play("1001", "202", "0"), 6},  // 20001 lies above the range: one row back
             {"Pre", Play("1001", "201", "0"), 5}});
  EXPECT_EQ(d->ActorID, 201);
  EXPECT_EQ(d->TamerID, 0);
  // Settings of the moment travel with the next play.
  d->DialogueID = 1002;
  d->ActorScale = 80;
  d->antiAliasing = AntiAliasingEnum::_4Samples;
  Click("Reload");
  EXPECT_EQ(Calls(), "CustomPlayStage(1002,201,0,0,80,0,(1200,1200),(0,200),1,(0,-0.86,2.65),160,4)");
  EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetDialogueMgr().StageId").AsNumber(), 1002);
  // The dialogue preview has no keys; a press and a release outside a button click nothing.
  PressKeys({engine::KeyCode::Keypad1});
  engine::Input::InjectPointerDown(0, {700, static_cast<float>(engine::Screen::height()) - 100});
  Step();
  engine::Input::InjectPointerUp(0, {200, static_cast<float>(engine::Screen::height()) - 100});
  Step();
  EXPECT_EQ(Calls(), "");
}

TEST_F(DialoguePreview, TamerModeStopsAtTheTableEndAndEachModeKeepsItsRow) {
  DialogueSceneTest* d = Open();
  ASSERT_NE(d, nullptr);
  (void)Calls();
  d->TamerMode = true;
  engine::LogCapture log;
  const std::vector<Row> fourRows = {{"Next", Play("1001", "0", "1002"), 1},
                                     {"Next", Play("1001", "0", "1003"), 2},
                                     {"Next", Play("1001", "0", "1004"), 3}};
  Expect(d, {{"Reload", Play("1001", "0", "1001"), 0}});
  Expect(d, fourRows);
  Expect(d, {{"Pre", Play("1001", "0", "1003"), 2}, {"Pre", Play("1001", "0", "1002"), 1},
             {"Pre", Play("1001", "0", "1001"), 0}, {"Pre", Play("1001", "0", "1001"), 0}});
  // A backward scan that leaves row 0: index -1 reads as tamer 0; the next "Next" goes to row 0.
  d->ActorIDMax = 1001;
  Expect(d, {{"Reload", Play("1001", "0", "0"), -1}});
  d->ActorIDMax = 10000;
  Expect(d, {{"Next", Play("1001", "0", "1001"), 0}});
  // No row can lie below the upper bound: the scan stops before the first row.
  d->ActorIDMax = 0;
  Expect(d, {{"Reload", Play("1001", "0", "0"), -1}});
  EXPECT_TRUE(log.Contains("every row of \"normal/Tamer\" before the position has an id of at least 0"));
  d->ActorIDMax = 10000;
  Expect(d, {{"Pre", Play("1001", "0", "1001"), 0}});
  Expect(d, fourRows);
  EXPECT_FALSE(log.Contains("LoadTamerCofig Error"));
  // "Next" on the last row: two rows probed past the end, tamer 0; "Pre" probes the end again.
  Expect(d, {{"Next", Play("1001", "0", "0"), 5}});
  EXPECT_TRUE(log.Contains("LoadTamerCofig Error:_index 4 out of range(4)!"));
  EXPECT_TRUE(log.Contains("LoadTamerCofig Error:_index 5 out of range(4)!"));
  Expect(d, {{"Pre", Play("1001", "0", "0"), 5}});
  EXPECT_EQ(d->ActorID, 0);
  // The unit mode resumes at its own row and table.
  d->TamerMode = false;
  Expect(d, {{"Reload", Play("1001", "101", "0"), 2}});
  EXPECT_EQ(d->TamerID, 0);
}

TEST_F(DialoguePreview, TheUnitScansEndAtTheTableEnds) {
  DialogueSceneTest* d = Open();
  ASSERT_NE(d, nullptr);
  (void)Calls();
  engine::LogCapture log;
  d->ActorIDMin = 30000;
  d->ActorIDMax = 40000;
  Expect(d, {{"Reload", Play("1001", "0", "0"), 8}, {"Next", Play("1001", "0", "0"), 9}});
  EXPECT_TRUE(log.Contains("no row of \"normal/Unit\" up to its end has an id of at least 30000"));
  d->ActorIDMin = 0;
  d->ActorIDMax = 0;
  Expect(d, {{"Pre", Play("1001", "0", "0"), -1}});
  // From -1 the forward scan moves on to row 0.
  d->ActorIDMin = 1;
  d->ActorIDMax = 10000;
  Expect(d, {{"Reload", Play("1001", "1", "0"), 0}});
}

TEST_F(DialoguePreview, BeforeTheScriptsAreUpClicksPlayNothingAndTheAutomaticPlayFollowsOnce) {
  ResetGame();
  LoadScene("Scenes_DialogueTest");
  DialogueSceneTest* d = Find<DialogueSceneTest>();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->AutoPlayed());
  ASSERT_TRUE(Frames([] { return core::GameManager::initialize; }));
  EXPECT_FALSE(d->AutoPlayed());
  DoString(kRecorder);
  Step();
  EXPECT_EQ(Calls(), Play("1001", "101", "0"));
  EXPECT_EQ(d->UnitIndex(), 2);
  // With the scripts down the clicks move the row and play nothing.
  ResetGame();
  for (const char* button : {"Reload", "Pre", "Next", "Next"}) Click(button);
  EXPECT_EQ(d->UnitIndex(), 3);
  EXPECT_EQ(d->ActorID, 101);
  Game()->Init();
  ASSERT_TRUE(Frames([] { return core::GameManager::initialize; }));
  DoString(kRecorder);
  Step();
  EXPECT_EQ(Calls(), "");  // no second automatic play
  // A probe script taps the button as a developer would.
  DoString("P = GameObject.Find('DialogueSceneTest'):GetComponent('DialogueSceneTest') "
           "Input.InjectTap(400, Screen.height - 200)");
  Step();
  EXPECT_EQ(Eval("P.UnitIndex").AsNumber(), 4);
  EXPECT_EQ(Calls(), Play("1001", "103", "0"));
}

TEST_F(DialoguePreview, SettingsOfTheWrongKindKeepTheirDefaultsWithAWarning) {
  engine::LogCapture log;
  auto tpl = engine::Template::Parse(R"({"name": "Preview", "components": [{"type": "DialogueSceneTest",
      "DialogueID": "x", "antiAliasing": 3, "ModelPosToCamera": [1, 2], "ActorScale": 70, "ActorPos": [0.5, -1]}]})");
  ASSERT_TRUE(tpl);
  engine::GameObject* go = engine::Object::Instantiate(*tpl);
  ASSERT_NE(go, nullptr);
  auto* d = go->GetComponent<DialogueSceneTest>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->DialogueID, 0);
  EXPECT_EQ(d->antiAliasing, AntiAliasingEnum::None);
  EXPECT_EQ(d->ModelPosToCamera, engine::Vector3(0.0f, -0.86f, 2.65f));
  EXPECT_EQ(d->ActorScale, 70);
  EXPECT_EQ(d->ActorPos, engine::Vector2(0.5f, -1.0f));
  for (const char* key : {"DialogueID", "antiAliasing", "ModelPosToCamera"})
    EXPECT_TRUE(log.Contains(std::string("DialogueSceneTest: the setting \"") + key + "\" has a value of the wrong kind"));
}

// A whole number setting past an int, whichever way the reader took it, is
// a value of the wrong kind: 18446744073709551615 is not id -1.
TEST_F(DialoguePreview, SettingsPastAnIntKeepTheirDefaultsWithAWarning) {
  for (const char* id : {"18446744073709551615", "18446744071562067968", "9223372036854775808", "4294967297",
                         "-2147483649"}) {
    SCOPED_TRACE(id);
    engine::LogCapture log;
    auto tpl = engine::Template::Parse(std::string(R"({"name": "Preview", "components": [{"type": "DialogueSceneTest",
        "DialogueID": )") + id + "}]}");
    ASSERT_TRUE(tpl);
    engine::GameObject* go = engine::Object::Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    auto* d = go->GetComponent<DialogueSceneTest>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DialogueID, 0);
    EXPECT_TRUE(log.Contains("DialogueSceneTest: the setting \"DialogueID\" has a value of the wrong kind"));
    engine::Object::DestroyImmediate(go);
  }
}

TEST_F(DialoguePreview, TheDemoStagePlaysTheDialogueThroughThePreviewAndItsNextButton) {
  engine::LogCapture log;
  DoString("require('Demo/DemoPreview') done = nil DemoPreview.Run(function(ok) done = ok end)");
  ASSERT_TRUE(Frames([&] { return Eval("done ~= nil").AsBool(); })) << "the stage never ended";
  EXPECT_TRUE(Eval("done").AsBool());
  EXPECT_TRUE(log.Contains("[DemoPreview] dialogue 1001 plays with unit 101"));
  EXPECT_TRUE(log.Contains("[DemoPreview] again with unit 102, skipped"));
  EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetDialogueMgr().StageId").AsNumber(), 0);
  Step();
  EXPECT_EQ(engine::GameObject::Find("DemoDialoguePreview"), nullptr);
}

// ---- unreadable tables ---------------------------------------------------------------

class DialoguePreviewBrokenTables : public DialoguePreview {
 protected:
  std::string BundleDir() const override {
    static test_support::TempDir dir("zq_dlg_preview_");
    static const std::string packed =
        test_support::PackedWith(dir, {{"normal/Unit", "{\"id\": [101,"}, {"normal/Tamer", std::nullopt}});
    return packed;
  }
};

TEST_F(DialoguePreviewBrokenTables, PlaysSendIdZeroWithALogLineAndTheScansEnd) {
  engine::LogCapture log;
  DialogueSceneTest* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Calls(), Play("1001", "0", "0"));
  EXPECT_TRUE(log.Contains("DialogueSceneTest: the data table \"normal/Unit\" cannot be read; id 0 is sent"));
  Expect(d, {{"Next", Play("1001", "0", "0"), 1}});
  d->TamerMode = true;
  // Each failed tamer probe moves the row on by one, as on a table's end.
  Expect(d, {{"Reload", Play("1001", "0", "0"), 1}, {"Next", Play("1001", "0", "0"), 3}});
  EXPECT_TRUE(log.Contains("DialogueSceneTest: the data table \"normal/Tamer\" cannot be read; id 0 is sent"));
}

}  // namespace
}  // namespace story_test
