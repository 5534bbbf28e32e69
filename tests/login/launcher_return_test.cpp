// The return to the launcher on the booted client: the game manager's reset
// tears the session down, the launcher scene loads, and the next session
// starts its scripts in a state of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "assets/asset_bundle_module.h"
#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "login/login_clock.h"
#include "login/login_manager.h"
#include "lua/state.h"
#include "support/booted_client.h"
#include "ui/root/ui_manager.h"

namespace {

class LauncherReturn : public test_support::BootedClient {
 protected:
  void TearDown() override {
    login::SetLoginClock(nullptr);
    BootedClient::TearDown();
  }
  static bool Loading() { return assets::AssetBundleModule::GetInst()->IsLoadingAB(); }
  static bool AtLogin() {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login";
  }
};

// A script that asks again for a template each time its load fails keeps a
// bundle load under way in every frame: the reset's wait for the loads runs
// out, and the reset still goes on to its end. The session's scripts are
// cleared and closed, their loads dropped, and the next session starts a
// script state of its own.
TEST_F(LauncherReturn, ALoadThatNeverEndsStillLetsTheResetCloseTheScriptsAndTheNextSessionStartAfresh) {
  DoString(R"(OLD_SESSION = true
    ASKED = 0
    local rm = ClientFramework.LuaHelper.GetResManager()
    function AskAgain()
      ASKED = ASKED + 1
      rm:LoadPrefabAsync("NoSuchTemplateAnywhere", function(p) if not p then AskAgain() end end)
    end
    AskAgain())");
  Frames([] { return false; }, 3);
  ASSERT_TRUE(Loading()) << "the script's load is not under way";
  ASSERT_GT(Lua()->GetGlobal("ASKED").AsNumber(), 1.0) << "the script does not ask again";

  std::uint64_t tick = 1000000;
  login::SetLoginClock([&tick] { return tick; });
  engine::LogCapture log;
  login::LoginManager::Instance()->JumpToCheckUpdate();
  Frames([] { return false; }, 20);
  ASSERT_NE(engine::SceneManager::GetActiveScene().name(), "Scenes_Launcher") << "the reset did not wait";
  tick += login::LoginManager::kResetLimitMs + 1;
  ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "the game manager's reset did not end within 30000 ms"));
  // The reset went on past its wait: the scripts were told to clear, and
  // the session's script state was closed before the launcher came.
  EXPECT_TRUE(log.Contains("[Game] Clear"));
  EXPECT_FALSE(core::GameManager::initialize);
  EXPECT_FALSE(Loading()) << "the ended session's loads are still under way";

  ASSERT_TRUE(Frames(AtLogin, 1200)) << "the next session's scripts never started";
  ASSERT_NE(Lua(), nullptr);
  EXPECT_TRUE(Lua()->GetGlobal("OLD_SESSION").IsNil()) << "the next session runs in the ended session's state";
  EXPECT_TRUE(Lua()->GetGlobal("ASKED").IsNil());
  EXPECT_TRUE(Frames([] { return !Loading(); }, 60)) << "a load of the ended session still goes on";
}

// What the client holds once a session stands at the login screen.
struct Held {
  std::size_t objects = 0;
  std::size_t routines = 0;
  std::size_t bundles = 0;
  std::size_t uiChildren = 0;
  bool operator==(const Held&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Held& h) {
  return os << "{objects " << h.objects << ", routines " << h.routines << ", bundles " << h.bundles
            << ", ui children " << h.uiChildren << "}";
}

class LauncherReturns : public LauncherReturn {
 protected:
  static Held Now() {
    Held h;
    h.objects = engine::Engine::Get().liveObjectCount();
    h.routines = engine::Engine::Get().runningRoutineCount();
    h.bundles = assets::AssetBundleModule::GetInst()->loadedBundles().size();
    if (engine::GameObject* root = ui::UIManager::GUIRoot()) h.uiChildren = root->transform()->childCount();
    return h;
  }
  // Back to the launcher and on to the next session's login screen, settled.
  void Return() {
    login::LoginManager::Instance()->JumpToCheckUpdate();
    ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
    ASSERT_TRUE(Frames(AtLogin, 1200));
    ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
    Frames([] { return false; }, 60);
  }
};

// Session after session, the return to the launcher from the town leaves
// nothing behind: what the client holds at the next login screen is the
// same after each (the first visit to the town makes what the town keeps
// for the run, the audio pool's sources among them).
TEST_F(LauncherReturns, NothingGrowsFromOneSessionToTheNext) {
  auto round = [this] {
    ASSERT_TRUE(GoTo("TOWN", "Scenes_Town"));
    Frames([] { return false; }, 60);
    Return();
  };
  round();
  if (HasFatalFailure()) return;
  const Held first = Now();
  for (int i = 2; i <= 4; ++i) {
    round();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Now(), first) << "after return " << i;
  }
}

// The town's music is read from its bundle, which the playing music holds.
// The return to the launcher unloads every bundle: the music goes with it,
// and the next session's town plays its music from the bundle loaded anew
// (a patch's music is heard), held while it plays.
TEST_F(LauncherReturns, TheTownsMusicEndsWithTheSessionAndTheNextOnePlaysItFromItsBundle) {
  auto* audio = core::AppFacade::Instance().FindManager<audio::AudioManager>(core::ManagerName::AudioMgr);
  ASSERT_NE(audio, nullptr);
  auto heldBy = [](const char* bundle) {
    const auto& loaded = assets::AssetBundleModule::GetInst()->loadedBundles();
    const auto it = loaded.find(bundle);
    return it == loaded.end() ? -1 : it->second->rootRefCount();
  };
  for (int session = 1; session <= 3; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    ASSERT_TRUE(GoTo("TOWN", "Scenes_Town"));
    ASSERT_TRUE(Frames([audio] { return audio->CurrentBgm() && audio->CurrentBgm()->isPlaying(); }))
        << "the town's music never played";
    EXPECT_EQ(heldBy("bgm_town"), 1) << "the music plays with its bundle not held once";
    login::LoginManager::Instance()->JumpToCheckUpdate();
    ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
    EXPECT_EQ(audio->CurrentBgm(), nullptr) << "the ended session's music plays over the launcher";
    EXPECT_EQ(audio->InstancesInUse(), 0u);
    EXPECT_EQ(heldBy("bgm_town"), -1);
    ASSERT_TRUE(Frames(AtLogin, 1200));
    ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  }
}

}  // namespace
