// The demo's buttons and toggles sound as a player presses them: the booted
// client on the shipped data, taps injected where the player sees the
// widgets, and the click of the audio table (id 201) read from the mixed
// signal of the loopback device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

class ClickSounds : public client_test::BootedClient {
 protected:
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  // The separate sounds heard in the signal captured since the last call:
  // runs of 20 ms windows louder than the silence between them.
  static int SoundsHeard() {
    engine::AudioDevice& device = engine::AudioDevice::Get();
    const std::vector<float>& mix = device.captured();  // interleaved stereo
    int runs = 0;
    bool before = false;
    for (std::size_t w = 0; (w + 960) * 2 <= mix.size(); w += 960) {
      double sum = 0.0;
      for (std::size_t i = w * 2; i < (w + 960) * 2; ++i) sum += static_cast<double>(mix[i]) * mix[i];
      const bool sounding = std::sqrt(sum / 1920.0) > 0.01;
      runs += sounding && !before;
      before = sounding;
    }
    device.ClearCaptured();
    return runs;
  }
  static engine::GameObject* Widget(const std::string& panel, const std::string& path) {
    engine::GameObject* p = engine::GameObject::Find(panel);
    engine::Transform* t = p ? p->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
};

TEST_F(ClickSounds, APressOnTheDemosButtonOrToggleSoundsTheTablesClickEachTime) {
  Boot();  // the demo panel is up and has pressed its button once
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  device.ClearCaptured();
  Frames(30);
  EXPECT_EQ(SoundsHeard(), 0);  // nothing pressed, nothing heard

  engine::GameObject* start = Widget("UI_Demo_Panel", "Btn_Start");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(engine::Input::InjectTapOn(start));
  Frames(30);
  EXPECT_EQ(SoundsHeard(), 1);
  // The press's waiting overlay and fade are over by then.
  Frames(150);
  (void)SoundsHeard();

  // A toggle of the login screen, opened as the scripts open it and its
  // account fields shown as the login flow shows them: on and off, two clicks.
  lua::State* lua = script::LuaManager::Find()->state();
  ASSERT_TRUE(lua->DoString(R"(
    ClientFramework.PanelManager.CreatePanel("UI_Login_Panel", function(self, panel) LOGIN_UP = true end, {})
  )", "open"));
  for (int i = 0; i < 120 && lua->GetGlobal("LOGIN_UP").IsNil(); ++i) Frames(1);
  ASSERT_TRUE(lua->GetGlobal("LOGIN_UP").AsBool());
  Frames(60);  // the panel has started and set out its nodes
  engine::GameObject* fields = Widget("UI_Login_Panel", "Node_Login");
  ASSERT_NE(fields, nullptr);
  fields->SetActive(true);
  Frames(2);
  (void)SoundsHeard();
  engine::GameObject* remember = Widget("UI_Login_Panel", "Node_Login/Toggle_RemPassword");
  ASSERT_NE(remember, nullptr);
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(engine::Input::InjectTapOn(remember)) << press;
    Frames(30);
  }
  EXPECT_EQ(SoundsHeard(), 2);
  device.SetCapture(false);
}

// Shipped buttons that carry no sound of their own click too: the hint
// panel's button, which its script binds (the scripts' fallback plays the
// table's click through the audio manager), and the publisher's sign-in
// screen's exit button, which the screen's own code binds.
TEST_F(ClickSounds, ShippedButtonsWithoutASoundOfTheirOwnClickOnceEachPress) {
  Boot();
  Frames(180);  // the demo panel's press, its overlay and fade are over
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  device.ClearCaptured();
  lua::State* lua = script::LuaManager::Find()->state();
  ASSERT_TRUE(lua->DoString(R"(
    ClientFramework.PanelManager.CreatePanel("UI_Hint_Panel", function(self, panel) HINT_UP = true end, {})
  )", "open"));
  for (int i = 0; i < 120 && lua->GetGlobal("HINT_UP").IsNil(); ++i) Frames(1);
  ASSERT_TRUE(lua->GetGlobal("HINT_UP").AsBool());
  Frames(10);
  (void)SoundsHeard();
  auto* audio = core::AppFacade::Instance().FindManager<audio::AudioManager>(core::ManagerName::AudioMgr);
  ASSERT_NE(audio, nullptr);
  engine::GameObject* ok = Widget("UI_Hint_Panel", "Button_Ok");
  ASSERT_NE(ok, nullptr);
  std::uint64_t before = audio->PlaysStarted();
  ASSERT_TRUE(engine::Input::InjectTapOn(ok));
  Frames(30);
  EXPECT_EQ(SoundsHeard(), 1);
  EXPECT_EQ(audio->PlaysStarted(), before + 1);  // one play through the manager, not two at once
  EXPECT_EQ(engine::GameObject::Find("UI_Hint_Panel"), nullptr);  // the press closed the panel

  ASSERT_TRUE(lua->DoString(R"(
    local rm = ClientFramework.LuaHelper.GetResManager()
    SIGN_IN = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/QNSDK/SignIn"), GameObject.Find("UICanvas").transform)
  )", "sign in"));
  Frames(5);
  auto* screen = lua->GetGlobal("SIGN_IN").AsObject<engine::GameObject>();
  ASSERT_NE(screen, nullptr);
  engine::Transform* exit = screen->transform()->Find("Panel/ExitBtn");
  ASSERT_NE(exit, nullptr);
  (void)SoundsHeard();
  before = audio->PlaysStarted();
  ASSERT_TRUE(engine::Input::InjectTapOn(exit->gameObject()));
  Frames(30);
  EXPECT_EQ(SoundsHeard(), 1);
  EXPECT_EQ(audio->PlaysStarted(), before + 1);
  device.SetCapture(false);
}

}  // namespace
