// The client's main job with the demo's player scripts (--play): the update
// from the local file server, then the login against the local game server
// named by the served server list, the role road and the entry into the game,
// played through taps that the scripts inject where the player sees the
// widgets. The game server's record shows what the client sent, each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devtools/gameserver/game_server.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "script/lua_manager.h"
#include "update_fixture.h"

namespace client_test {
namespace {

class PlayRun : public DemoPlayFixture {
 protected:
  void Play() { ASSERT_TRUE(PlayToTheEnd()) << "the player scripts never finished"; }

  // The ids of the requests the game server got (pings left out), in order.
  std::vector<std::uint16_t> Requests() const {
    std::vector<std::uint16_t> ids;
    for (const auto& r : game.ReceivedPackets())
      if (r.id != 0 && r.id != 1) ids.push_back(r.id);
    return ids;
  }

  // Where each text first shows in the log; -1 when it never does.
  long At(const std::string& text) const {
    const auto& lines = log.lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find(text) != std::string::npos) return static_cast<long>(i);
    return -1;
  }
};

TEST_F(PlayRun, ANewAccountLogsInCreatesItsRoleAndEntersTheGame) {
  Play();
  // The game-entry wait ("游戏等待开始") shows only when the game-ready
  // notice comes after the login sequence has ended, so it is not traced.
  const std::vector<std::string> trace = {
      "[Login] the login screen is up",  "[Demo] tapping the enter button", "登录开始",
      "登录服务器验证成功",              "游戏服务器验证成功",              "登录结束",
      "列举角色列表...",                 "[EnterGame] the account has no role yet",
      "创建角色DemoHero...",             "创建角色成功",                    "[EnterGame] the role is in the game",
      // The game world: the town behind the loading screen, the home, the town again.
      "[UI_Loading_Panel] Awake",        "[SceneFlow] now in scene 1",      "[SceneFlow] now in scene 2",
      "[SceneFlow] tour done",
      // The town: the own player walks on the baked mesh with the follow camera behind
      // (a tutorial trail shows the way to the statue), two others wander, a tap picks
      // one, and a tilt of the phone swings the view for a moment.
      "[DemoTown] the own player stands at the birth place with 2 others around",
      "[DemoTown] the own player reached the arena", "[DemoTown] the camera followed the own player to the arena",
      "[DemoTown] a tutorial trail of arrows points to the statue",
      "[DemoTown] the own player reached the statue",
      "[DemoTown] tapping player 101",   "[DemoTown] the tap picked player 101",
      "[DemoTown] tilting the phone swings the view down by",
      "[DemoTown] the view settles back with the phone at rest",
      "[Demo] the town walk is over",    "[Demo] asking the server for a level up",
      "[Demo] level 1 -> 2",
      // The dialogue preview's stage: its own play, the player's taps, its "Next" button.
      "[Demo] playing the dialogue preview", "[DemoPreview] dialogue 1001 plays with unit 101",
      "[DemoPreview] again with unit 102, skipped", "[Demo] the dialogue preview is over",
      // The battle: two formations, the hero's skill timeline from the run to the return.
      "[Demo] playing the battle", "[DemoBattle] two sides stand in formation: 3 actors",
      "[DemoBattle] the hero casts Skill_Demo_Battle", "[DemoBattle] the hero runs to the target",
      "[DemoBattle] the camera swings in on the skill's clip", "[DemoBattle] the hero attacks",
      "[DemoBattle] the slash sounds", "[DemoBattle] the bolt leaves the hero in a flash",
      "[DemoBattle] the bolt flies to the target", "[DemoBattle] the bolt is halfway there",
      "[DemoBattle] the target is hit",
      "[DemoBattle] the hit flashes on the target", "[DemoBattle] the camera shakes",
      "[DemoBattle] the hit's sparks fly",
      "[DemoBattle] the scene is blacked out", "[DemoBattle] the scene is back",
      "[DemoBattle] the hero is back in its place", "[DemoBattle] the skill is over", "[Demo] the battle is over",
      // The adventure level: entered through the scheduler, a joystick walk
      // into its range, a dialogue typed word by word, a tutorial step.
      "[Demo] playing the adventure level", "[DemoAdventure] the adventure level is up",
      "[DemoAdventure] the own player stands at the level's start",
      "[DemoAdventure] the joystick walks the own player right",
      "[DemoAdventure] the own player entered the range Range_Gate",
      "[DemoAdventure] the dialogue is over",
      // The tutorial's step: the overlay's arrow at the demo panel's button, a tap in its hole.
      "[DemoAdventure] the tutorial arrow points at Btn_Start",
      "[DemoAdventure] the tap in the tutorial's hole reached Btn_Start", "[Demo] the adventure level is over",
      "[Demo] in the game"};
  long last = -1;
  for (const std::string& line : trace) {
    const long at = At(line);
    EXPECT_GT(at, last) << "'" << line << "' is missing or out of order";
    last = std::max(last, at);
  }
  // Login, token login, role list, creation, entry and the level-up's
  // script call, each once.
  EXPECT_EQ(Requests(), (std::vector<std::uint16_t>{3, 5, 7, 9, 13, 101}));
  const auto roles = game.RolesOf("undefined");
  ASSERT_EQ(roles.size(), 1u);
  EXPECT_EQ(roles[0].nickname(), "DemoHero");
  for (const auto& l : log.lines()) {
    EXPECT_NE(l.type, engine::LogType::Error) << l.text;
    EXPECT_EQ(l.text.find("demo-platform-ticket"), std::string::npos) << "the sign-in ticket reached the log";
  }
  // The battle's actors went back to their pools when it was over: the
  // clones still out under the actor root are the town's three players (the
  // game ends in the town), not those of the battle, which each battle played
  // would otherwise leave there and spawn anew the next time.
  engine::GameObject* actors = engine::GameObject::Find("ActorRoot");
  ASSERT_NE(actors, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < actors->transform()->childCount(); ++i)
    if (engine::GameObject* a = actors->transform()->GetChild(i)->gameObject(); a->activeSelf()) out.push_back(a->name());
  EXPECT_EQ(out.size(), 3u) << ::testing::PrintToString(out);
  // The first switch into the town left the login scene behind: the player
  // counts as in the game.
  EXPECT_FALSE(engine::SceneManager::GetSceneByName("Scenes_Login").isLoaded());
}

TEST_F(PlayRun, AnAccountWithARoleEntersItsFirstRoleWithoutCreatingOne) {
  game.AddAccount("undefined",
                  R"({"id":"demo-platform-ticket","token":"demo-platform-ticket","data":"","version":""})");
  game.AddRole("undefined", "Veteran", 2);
  Play();
  EXPECT_GE(At("[Demo] in the game"), 0);
  EXPECT_EQ(At("[EnterGame] the account has no role yet"), -1);
  EXPECT_EQ(Requests(), (std::vector<std::uint16_t>{3, 5, 7, 13, 101}));
  EXPECT_EQ(game.RolesOf("undefined").size(), 1u);
}

// From the town the player goes back to the update check: the game is
// torn down with its scenes, the launch runs again, the player logs in
// again and the scheduler takes the role into the town a second time.
TEST_F(PlayRun, BackToTheUpdateCheckFromTheTownTheNextLoginReachesTheTownAgain) {
  Prepare(0, "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                 " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()));
  Boot("demo/shipped", /*play=*/true);
  auto inTown = [&] {
    return log.CountIf([](const auto& l) { return l.text == "[SceneFlow] now in scene 1"; });
  };
  ASSERT_TRUE(FramesUntil([&] { return inTown() == 1; }));
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  const std::size_t jumpedAt = log.lines().size();
  lua->DoString("LoginManager.Instance:JumpToCheckUpdate()");
  // What the client did after the jump, for a run where the second login
  // does not come: the login's, the scenes' and the demo's lines, warnings
  // and errors.
  auto afterJump = [&] {
    std::string out;
    int shown = 0;
    const auto& lines = log.lines();
    for (std::size_t i = jumpedAt; i < lines.size() && shown < 80; ++i) {
      const auto& l = lines[i];
      const bool telling = l.type != engine::LogType::Log || l.text.find("[Login]") != std::string::npos ||
                           l.text.find("[SceneFlow]") != std::string::npos ||
                           l.text.find("[Demo]") != std::string::npos || l.text.find("[Game]") != std::string::npos;
      if (!telling) continue;
      out += "\n  " + l.text;
      ++shown;
    }
    return out;
  };
  ASSERT_TRUE(FramesUntil([&] { return inTown() == 2 || engine::Application::quitRequested(); }))
      << "the second login never reached the town; after the jump:" << afterJump();
  EXPECT_EQ(inTown(), 2) << "after the jump:" << afterJump();
  EXPECT_GE(At("[Game] Clear"), 0);
  EXPECT_EQ(At("is the current scene"), -1);
  // Logged in twice: the second time the account's role is entered at once.
  EXPECT_EQ(Requests(), (std::vector<std::uint16_t>{3, 5, 7, 9, 13, 3, 5, 7, 13}));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Town");
}

// Back to the update check after the battle was played, or while its skill
// still plays: the battle goes with the game. Nothing of the skill acts over
// the launcher, and the next login's battle plays its skill on pools made
// anew from the bundles it loads (the ended game's pools kept templates of
// bundles the return unloaded: their next spawns had no template to load).
struct BattleLeft {
  const char* what;
  const char* jumpAfter;  // the log line after which the player leaves
};
class PlayRunBattleLeft : public PlayRun, public ::testing::WithParamInterface<BattleLeft> {};

TEST_P(PlayRunBattleLeft, NeitherTheSkillNorItsPoolsOutliveTheGameAndTheNextBattlePlaysClean) {
  Prepare(0, "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                 " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()));
  Boot("demo/shipped", /*play=*/true);
  ASSERT_TRUE(FramesUntil([&] { return At(GetParam().jumpAfter) >= 0; }));
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  const std::size_t jumpedAt = log.lines().size();
  lua->DoString("LoginManager.Instance:JumpToCheckUpdate()");
  ASSERT_TRUE(FramesUntil([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
  const std::size_t launcherAt = log.lines().size();
  ASSERT_TRUE(FramesUntil([] { return engine::Application::quitRequested(); }, 20000));
  const auto& lines = log.lines();
  auto count = [&](const std::string& text, std::size_t from) {
    return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                         [&](const auto& l) { return l.text == text; });
  };
  // The next login played the battle to its end.
  EXPECT_EQ(count("[DemoBattle] the skill is over", launcherAt), 1);
  EXPECT_EQ(count("[Demo] in the game", launcherAt), 1);
  for (std::size_t i = jumpedAt; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.type == engine::LogType::Log) continue;
    // No command of the skill ran once the game was left.
    EXPECT_EQ(l.text.find("[KyrelCmt"), std::string::npos) << l.text;
    // The next game logged no error.
    if (i >= launcherAt) {
      EXPECT_NE(l.type, engine::LogType::Error) << l.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Played, PlayRunBattleLeft,
                         ::testing::Values(BattleLeft{"AfterTheBattle", "[Demo] the battle is over"},
                                           BattleLeft{"WhileTheSkillPlays", "[DemoBattle] the hero runs to the target"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Back to the update check while the battle stands paused (its pause menu,
// a server's logout notice over it): the next game's battle is not paused.
// An effect that keeps to the battle's pause, given a short life in the next
// battle, goes back to its pool when that life is over.
TEST_F(PlayRun, ABattlePausedAtTheReturnToTheLauncherIsNotPausedInTheNextGame) {
  Prepare(0, "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                 " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()));
  Boot("demo/shipped", /*play=*/true);
  auto count = [&](const std::string& text) {
    return log.CountIf([&](const auto& l) { return l.text == text; });
  };
  ASSERT_TRUE(FramesUntil([&] { return count("[Demo] the battle is over") == 1; }));
  ASSERT_NE(script::LuaManager::Find(), nullptr);
  script::LuaManager::Find()->DoString("KyrelBattleEngine.Pause(true) LoginManager.Instance:JumpToCheckUpdate()");
  // The next game's skill has hit: its effects' bundles are in.
  ASSERT_TRUE(FramesUntil([&] { return count("[DemoBattle] the target is hit") == 2; }));
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  lua->DoString(
      "local fx = KyrelBattleEngine.CreateEffect('Effect_Demo_Hit', nil, false, 0.2, true, nil) "
      "TestEffect = fx and fx.gameObject");
  lua->DoString("TestEffectOut = TestEffect ~= nil and TestEffect.activeSelf");
  ASSERT_TRUE(lua->state()->GetGlobal("TestEffectOut").AsBool()) << "the effect did not come out";
  FramesUntil([] { return false; }, 30);  // half a second, past the effect's life
  lua->DoString("TestEffectOut = TestEffect.activeSelf");
  EXPECT_FALSE(lua->state()->GetGlobal("TestEffectOut").AsBool())
      << "the effect outlived its life: the next game's battle was still paused";
}

// The game server drops the connection on a packet of the login's road (the
// role list's request, or the role's creation) and again on its resend after
// the reconnection: the re-login makes the next connection and the player
// still reaches the game, with one role made.
TEST_F(PlayRun, ALoginWhoseReconnectionAndResendAreBothDroppedStillEntersTheGame) {
  game.DropAtPackets({3, 5});
  Play();
  EXPECT_GE(At("[Demo] in the game"), 0);
  EXPECT_EQ(game.AcceptedConnections(), 4);  // the login server, the game server, two reconnections
  EXPECT_EQ(game.RolesOf("undefined").size(), 1u);
}

TEST_F(PlayRun, ALoginWhoseCreationAndItsResendAreBothDroppedStillEntersTheGame) {
  game.DropAtPackets({4, 6});
  Play();
  EXPECT_GE(At("[Demo] in the game"), 0);
  EXPECT_EQ(game.AcceptedConnections(), 4);
  EXPECT_EQ(game.RolesOf("undefined").size(), 1u);
}

// A file server that answers every request a second late: the frames that
// only wait for it are paced by the client's frame loop (the frame loop of
// --dt, one frame at a time): each lasts its step on the engine's clock, so
// the wait costs frames at the rate of that clock, and the demo still plays
// to its end. The test drives the engine's clock: the loop's sleep moves it
// by what the loop asks for (and sleeps as long, so that the server's real
// second passes), and nothing else does.
TEST_F(PlayRun, AFileServerThatAnswersLateCostsFramesOnlyAtTheRateOfTheEnginesClock) {
  engine::ManualClock clock(engine::SystemClock().Monotonic());
  engine::ScopedClock scoped(clock);
  std::vector<double> sleeps;
  engine::Engine& e = engine::Engine::Get();
  e.SetSleeper([&](double seconds) {
    sleeps.push_back(seconds);
    clock.Advance(seconds);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  });
  Prepare(0, "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                 " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()));
  server->DelayAnswers(1.0);
  Boot("demo/shipped", /*play=*/true);
  const double start = clock.Monotonic();
  constexpr float kStep = 1.0f / 60.0f;
  int frames = 0;
  // A bound only: the frames that do not wait run flat out while the servers
  // answer in real time, so a loaded machine spends many more of them.
  for (; frames < 100000 && !engine::Application::quitRequested(); ++frames) e.Run(1, kStep);
  e.SetSleeper(nullptr);
  ASSERT_TRUE(engine::Application::quitRequested()) << "the demo did not end within " << frames << " frames";
  EXPECT_GE(At("[Demo] in the game"), 0);
  EXPECT_GE(server->RequestCount("demo/assets/Android/lua_base"), 1u);
  // The frames that waited for the late server were paced, each to its
  // whole step (no time passes on this clock within a frame), and the
  // others ran flat out: the clock moved only by those steps.
  ASSERT_FALSE(sleeps.empty()) << "no frame waited for the late server";
  EXPECT_LT(sleeps.size(), static_cast<std::size_t>(frames));
  for (double s : sleeps) EXPECT_NEAR(s, static_cast<double>(kStep), 1e-9);
  EXPECT_NEAR(clock.Monotonic() - start, static_cast<double>(sleeps.size()) * kStep, 1e-6);
}

}  // namespace
}  // namespace client_test
