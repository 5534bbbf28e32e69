// The scripts' download service on the booted client: its retry box is the
// UI's own, and a return to the launcher takes the boxes away with it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "assets/download_manager.h"
#include "client_test_support.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "devtools/fileserver.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/scene.h"
#include "lua/state.h"
#include "login/login_manager.h"
#include "script/lua_manager.h"
#include "support/message_box.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace {

using ScriptDownload = client_test::BootedClient;

// A failed run asks with its retry box; the return to the launcher closes
// every box, that one too, without an answer. The request it asked for then
// ends as a Cancel would end it (its overlay hidden), and the next failure
// of a download with the same hint asks again: before, it joined the
// question of the box that was gone and waited for ever behind the waiting
// overlay, with no box to answer.
TEST_F(ScriptDownload, ABoxTheReturnToTheLauncherTookAwayEndsItsRequestAndTheNextFailureAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  client_test::TempDir srv;  // serves nothing: every request is a 404
  devtools::FileServer server(srv.path());
  ASSERT_GT(server.Start(), 0);
  // The downloader's back-off waits (15 s a run) pass on a clock of the test's own.
  engine::ManualClock clock(engine::Clock::Get().Monotonic());
  engine::ScopedClock scoped(clock);
  auto frames = [&clock](const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      engine::Engine::Get().Step(1.0f / 60);
      clock.Advance(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  const std::string ask = "local dm = ClientFramework.LuaHelper.GetDownloadManager()\n"
                          "dm:HttpDownload('" + server.BaseUrl() + "', 'notice.txt', function(t) GOT = t end, 1)\n";
  auto waits = [] { return ui::UI_Waiting_Panel_Manager::GetInstance().normalWaitCount(); };
  auto boxShown = [] { return test_support::BoxText() != "<no box>"; };
  auto pending = [] {
    auto* dm = core::AppFacade::Instance().GetManager<assets::DownloadManager>("DownloadManager");
    return dm ? dm->pending() : std::size_t{99};
  };

  ASSERT_TRUE(script::LuaManager::Find()->state()->DoString(ask, "first download"));
  ASSERT_TRUE(frames(boxShown));
  const std::string hint = test_support::BoxText();
  EXPECT_EQ(waits(), 1);

  login::LoginManager::Instance()->Logout();
  ASSERT_TRUE(frames([] {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login" &&
           ui::UI_Waiting_Panel_Manager::Exists() && ui::UI_Waiting_Panel_Manager::GetInstance().isReady();
  }));
  for (int i = 0; i < 5; ++i) engine::Engine::Get().Step(1.0f / 60);
  EXPECT_FALSE(boxShown());
  EXPECT_EQ(waits(), 0);
  EXPECT_EQ(pending(), 0u);  // the first request's callback is dropped

  engine::LogCapture log;
  ASSERT_TRUE(script::LuaManager::Find()->state()->DoString(ask, "second download"));
  EXPECT_EQ(waits(), 1);
  ASSERT_TRUE(frames([&log] { return log.Contains(engine::LogType::Error, "[DownloadManager]"); }));
  for (int i = 0; i < 5; ++i) engine::Engine::Get().Step(1.0f / 60);
  EXPECT_EQ(test_support::BoxText(), hint);
  EXPECT_EQ(waits(), 1);  // up while the player decides
  EXPECT_EQ(pending(), 1u);
  server.Stop();
}

// A request still out at the return to the launcher belongs to the session
// left: whether its file comes in or its run fails afterwards, nothing of it
// reaches the next session. Before, the routine went on in the launcher: a
// success hid the overlay of a wait the next session had begun, and a
// failure put its retry box over the login screen.
struct LeftRequest {
  const char* name;
  bool fileComesIn;  // the server has the file once the session is left
};

class ScriptDownloadLeft : public client_test::BootedClient, public ::testing::WithParamInterface<LeftRequest> {};

TEST_P(ScriptDownloadLeft, ARequestOutAtTheReturnToTheLauncherEndsWithItsSession) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  client_test::TempDir srv;  // the file is not there yet: a 404
  devtools::FileServer server(srv.path());
  ASSERT_GT(server.Start(), 0);
  // The downloader's back-off waits run on a clock of the test's own, which
  // stands still until the session is left.
  engine::ManualClock clock(engine::Clock::Get().Monotonic());
  engine::ScopedClock scoped(clock);
  auto frames = [](const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      engine::Engine::Get().Step(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  auto waits = [] { return ui::UI_Waiting_Panel_Manager::GetInstance().normalWaitCount(); };
  auto boxShown = [] { return test_support::BoxText() != "<no box>"; };
  auto pending = [] {
    auto* dm = core::AppFacade::Instance().GetManager<assets::DownloadManager>("DownloadManager");
    return dm ? dm->pending() : std::size_t{99};
  };

  {
    engine::LogCapture log;
    ASSERT_TRUE(script::LuaManager::Find()->state()->DoString(
        "local dm = ClientFramework.LuaHelper.GetDownloadManager()\n"
        "dm:HttpDownload('" + server.BaseUrl() + "', 'notice.txt', function(t) GOT = t end, 1)\n",
        "the session's download"));
    // Its first attempt has failed: it waits to try again.
    ASSERT_TRUE(frames([&log] { return log.Contains(engine::LogType::Warning, "[HttpDownloader]"); }));
  }
  EXPECT_GE(waits(), 1);  // its own among the boot's
  EXPECT_EQ(pending(), 1u);

  login::LoginManager::Instance()->Logout();
  ASSERT_TRUE(frames([] {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login" &&
           ui::UI_Waiting_Panel_Manager::Exists() && ui::UI_Waiting_Panel_Manager::GetInstance().isReady();
  }));
  // The next session's script waits on something of its own.
  ASSERT_TRUE(script::LuaManager::Find()->state()->DoString(
      "UI_Waiting_Panel_Manager.GetInstance():ShowUI(FloatType.NORMALWAITTING)", "the next session's wait"));
  ASSERT_EQ(waits(), 1);

  if (GetParam().fileComesIn) srv.Write("notice.txt", "news");
  // The left request's run, had it gone on, ends within its back-off waits
  // (1 + 2 + 4 + 8 s): with its file delivered to nobody, or with its box.
  for (int i = 0; i < 400 && pending() != 0 && !boxShown(); ++i) {
    clock.Advance(0.1);
    engine::Engine::Get().Step(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 5; ++i) engine::Engine::Get().Step(1.0f / 60);
  EXPECT_EQ(pending(), 0u);
  EXPECT_FALSE(boxShown()) << test_support::BoxText();
  EXPECT_EQ(waits(), 1);  // the next session's wait stands
  server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Runs, ScriptDownloadLeft,
                         ::testing::Values(LeftRequest{"FileComesIn", true}, LeftRequest{"RunFails", false}),
                         [](const ::testing::TestParamInfo<LeftRequest>& i) { return std::string(i.param.name); });

// A script that closes its request (its panel went) no longer waits on it:
// the request ends there, its wait on the overlay with it, and a run that
// fails afterwards asks nobody to retry it. Before, the closed request kept
// the overlay's touch catcher over the screen through its back-off waits,
// and its failure put a retry box up for a download no one would get.
struct ClosedRequest {
  const char* name;
  bool closeAfterAFailedAttempt;  // else closed at once, as it is asked for
  bool fileComesIn;               // the server has the file once it is closed
};

class ScriptDownloadClosed : public client_test::BootedClient,
                             public ::testing::WithParamInterface<ClosedRequest> {};

TEST_P(ScriptDownloadClosed, AClosedRequestEndsItsWaitAndAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  client_test::TempDir srv;  // the file is not there yet: a 404
  devtools::FileServer server(srv.path());
  ASSERT_GT(server.Start(), 0);
  engine::ManualClock clock(engine::Clock::Get().Monotonic());
  engine::ScopedClock scoped(clock);
  auto waits = [] { return ui::UI_Waiting_Panel_Manager::GetInstance().normalWaitCount(); };
  auto boxShown = [] { return test_support::BoxText() != "<no box>"; };
  auto pending = [] {
    auto* dm = core::AppFacade::Instance().GetManager<assets::DownloadManager>("DownloadManager");
    return dm ? dm->pending() : std::size_t{99};
  };
  lua::State& L = *script::LuaManager::Find()->state();
  // The boot's own waits (its panel's fades) end first.
  for (int i = 0; i < 600 && waits() != 0; ++i) {
    engine::Engine::Get().Step(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(waits(), 0);

  {
    engine::LogCapture log;
    ASSERT_TRUE(L.DoString("local dm = ClientFramework.LuaHelper.GetDownloadManager()\n"
                           "GOT = nil\n"
                           "REQUEST = dm:HttpDownload('" + server.BaseUrl() + "', 'notice.txt', "
                           "function(t) GOT = t end, 1)\n",
                           "the panel's download"));
    EXPECT_EQ(waits(), 1);
    if (GetParam().closeAfterAFailedAttempt) {
      for (int i = 0; i < 3000 && !log.Contains(engine::LogType::Warning, "[HttpDownloader]"); ++i) {
        engine::Engine::Get().Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(log.Contains(engine::LogType::Warning, "[HttpDownloader]"));
    }
  }
  ASSERT_TRUE(L.DoString("ClientFramework.LuaHelper.GetDownloadManager():CloseCallBack(REQUEST)", "the panel goes"));
  if (GetParam().fileComesIn) srv.Write("notice.txt", "news");
  // Past every back-off wait of a run (1 + 2 + 4 + 8 s).
  for (int i = 0; i < 400 && !boxShown(); ++i) {
    clock.Advance(0.1);
    engine::Engine::Get().Step(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(boxShown()) << test_support::BoxText();
  EXPECT_EQ(waits(), 0);
  EXPECT_EQ(pending(), 0u);
  EXPECT_TRUE(L.DoString("assert(GOT == nil, 'the closed request was delivered')", "nothing delivered"));
  server.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ScriptDownloadClosed,
    ::testing::Values(ClosedRequest{"AtOnceRunFails", false, false}, ClosedRequest{"AtOnceFileComesIn", false, true},
                      ClosedRequest{"AfterAFailedAttemptRunFails", true, false},
                      ClosedRequest{"AfterAFailedAttemptFileComesIn", true, true}),
    [](const ::testing::TestParamInfo<ClosedRequest>& i) { return std::string(i.param.name); });

}  // namespace
