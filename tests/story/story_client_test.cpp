// The shipped dialogue on the booted client: the shipped GL_DialogueCtrl
// module (loaded by PreLoad) plays the shipped stages of
// "normal/DialogueBase" from the packed bundles, with its lines from the
// dialogue strings, through LuaHelper's dialogue manager; a forgotten stage
// that closes leaves the playing one alone.
#include "support/booted_client.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "login/login_manager.h"

namespace story_test {
namespace {

class StoryOnTheClient : public test_support::BootedClient {
 protected:
  lua::Value Eval(const std::string& expr) {
    DoString("__v = " + expr);
    return Lua()->GetGlobal("__v");
  }
  static int ActionObjects() {
    engine::GameObject* root = engine::GameObject::Find("DialogueActionRoot");
    return root ? root->transform()->childCount() : 0;
  }
};

TEST_F(StoryOnTheClient, TheShippedStagePlaysItsLinesToTheClose) {
  engine::LogCapture log;
  DoString("mgr = ClientFramework.LuaHelper.GetDialogueMgr() GL_DialogueCtrl.shown = {} mgr:PlayStage(1001)");
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 1001);
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), 2);  // the entrance and the first line
  EXPECT_EQ(ActionObjects(), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Eval("GL_DialogueCtrl.Next()").AsBool());
    engine::Engine::Get().Step(1.0f / 60);
  }
  EXPECT_EQ(Eval("#GL_DialogueCtrl.shown").AsNumber(), 3);
  EXPECT_EQ(Eval("GL_DialogueCtrl.shown[1]").AsString(), "欢迎来到这片大陆，训练师。");
  EXPECT_EQ(Eval("GL_DialogueCtrl.shown[3]").AsString(), "跟我来吧。");
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 0);
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), -1);
  EXPECT_EQ(ActionObjects(), 0);
  EXPECT_TRUE(log.Contains("[Dialogue] closed"));
  EXPECT_FALSE(Eval("GL_DialogueCtrl.Next()").AsBool());  // nothing left to move
}

// Two taps handled in one frame (a key and a touch, or two fingers) move
// the dialogue one line on: the line they bring shows at least one frame.
// The second moved on again at once, and the line the first brought was
// never on the screen.
TEST_F(StoryOnTheClient, TapsHandledInOneFrameMoveOneLine) {
  DoString("mgr = ClientFramework.LuaHelper.GetDialogueMgr() GL_DialogueCtrl.shown = {} mgr:PlayStage(1001)");
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_TRUE(Eval("GL_DialogueCtrl.Next()").AsBool());
  EXPECT_FALSE(Eval("GL_DialogueCtrl.Next()").AsBool());
  EXPECT_FALSE(Eval("GL_DialogueCtrl.Next()").AsBool());
  EXPECT_EQ(Eval("#GL_DialogueCtrl.shown").AsNumber(), 2);
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 1001);
  // The next frame's tap moves on to the last line, and the one after it closes.
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_TRUE(Eval("GL_DialogueCtrl.Next()").AsBool());
  EXPECT_EQ(Eval("#GL_DialogueCtrl.shown").AsNumber(), 3);
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_TRUE(Eval("GL_DialogueCtrl.Next()").AsBool());
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 0);
}

// The module's list of lines on show holds the dialogue that plays (kept
// after its close until the next one starts), not every line of the
// session: it grew by each line of each dialogue for as long as the game ran.
// A stage that hands over to the next is one dialogue with it.
TEST_F(StoryOnTheClient, TheLinesOnShowAreTheDialoguesNotTheSessions) {
  DoString("mgr = ClientFramework.LuaHelper.GetDialogueMgr()");
  const auto tapToTheClose = [&](int taps) {
    for (int i = 0; i < taps; ++i) {
      EXPECT_TRUE(Eval("GL_DialogueCtrl.Next()").AsBool());
      engine::Engine::Get().Step(1.0f / 60);
    }
    EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 0);
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    DoString("mgr:PlayStage(1001)");
    engine::Engine::Get().Step(1.0f / 60);
    EXPECT_EQ(Eval("#GL_DialogueCtrl.shown").AsNumber(), 1);
    tapToTheClose(3);
    EXPECT_EQ(Eval("#GL_DialogueCtrl.shown").AsNumber(), 3);
    EXPECT_EQ(Eval("GL_DialogueCtrl.shown[1]").AsString(), "欢迎来到这片大陆，训练师。");
    EXPECT_EQ(Eval("GL_DialogueCtrl.shown[3]").AsString(), "跟我来吧。");
  }
  DoString("mgr:PlayStage(1003)");
  engine::Engine::Get().Step(1.0f / 60);
  tapToTheClose(4);  // the hand-over to 1001, then its three lines
  EXPECT_EQ(Eval("#GL_DialogueCtrl.shown").AsNumber(), 4);
  EXPECT_EQ(Eval("GL_DialogueCtrl.shown[4]").AsString(), "跟我来吧。");
}

TEST_F(StoryOnTheClient, AStageHandsOverToTheStageThatFollowsIt) {
  DoString("mgr = ClientFramework.LuaHelper.GetDialogueMgr() mgr:PlayStage(1003) GL_DialogueCtrl.Next()");
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 1001);
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), 2);
}

TEST_F(StoryOnTheClient, AForgottenStageThatClosesLeavesThePlayingStageItsLines) {
  engine::LogCapture log;
  DoString(R"(
    mgr = ClientFramework.LuaHelper.GetDialogueMgr()
    mgr:PlayStage(1001)
    forgotten = GL_DialogueCtrl.actions[1]
    mgr:ClearStage()
    mgr:PlayStage(1002)
    forgotten:DialogueFireEvent(DialogueMgr.eEventType.ET_CLOSE_STAGE, 0)
  )");
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 1002);
  EXPECT_FALSE(log.Contains("[Dialogue] closed"));
  EXPECT_TRUE(Eval("GL_DialogueCtrl.Next()").AsBool()) << "the playing stage's line is still there to move on";
}

TEST_F(StoryOnTheClient, LinesMoveOnByThemselvesAfterTheAutoDelay) {
  DoString("mgr = ClientFramework.LuaHelper.GetDialogueMgr() GL_DialogueCtrl.AutoDelay = 0.5 mgr:PlayStage(1002)");
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 1002);
  ASSERT_TRUE(Frames([&] { return Eval("mgr.StageId").AsNumber() == 0; }, 60));
  DoString("GL_DialogueCtrl.AutoDelay = nil");
}

// A dialogue that plays when the player goes back to the launcher (a
// logout, an account switch, a patch) goes with the game: the next session
// starts without a stage, without the old actions under the root, and no
// line of the old dialogue moves on in it by the old session's delay.
TEST_F(StoryOnTheClient, AReturnToTheLauncherEndsTheDialogueThatPlays) {
  DoString("mgr = ClientFramework.LuaHelper.GetDialogueMgr() GL_DialogueCtrl.AutoDelay = 3 mgr:PlayStage(1001)");
  ASSERT_EQ(Eval("mgr.StageId").AsNumber(), 1001);
  engine::LogCapture log;
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
  ASSERT_TRUE(Frames([] {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login";
  }, 1200));
  // The old session's scripts heard the dialogue close before their state went.
  EXPECT_TRUE(log.Contains("[Dialogue] closed"));
  EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetDialogueMgr().StageId").AsNumber(), 0);
  EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetDialogueMgr():GetCurStepActionCount()").AsNumber(), -1);
  EXPECT_EQ(ActionObjects(), 0);
  log.Clear();
  Frames([] { return false; }, 240);  // past the old session's delay
  EXPECT_FALSE(log.Contains("[Dialogue] 1001/")) << "a line of the old dialogue moved on in the new session";
  EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetDialogueMgr().StageId").AsNumber(), 0);
}

}  // namespace
}  // namespace story_test
