#pragma once
// The login screen as a player meets it: the client boots offline on the
// shipped data and the bundles this build packed, the login scene opens the
// screen from its template "ui_login_panel", and the test plays the player
// with taps and typing injected on the screen's own widgets and the platform
// SDK stand-in's answers, stepping the engine's frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/wiring.h"
#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/resources/durable_writer.h"
#include "engine/resources/picture_decoder.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "launch/config/server_list_config.h"
#include "login/screens/ui_login_panel_update.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/sdk_manager.h"
#include "support/message_box.h"
#include "support/temp_dir.h"

namespace login_screens_test {

inline const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
inline const std::string kBundles = std::string(ZQ_BINARY_DIR) + "/data";
constexpr float kFrame = 0.016666668f;

using login::UI_Login_Panel_Update;
using State = UI_Login_Panel_Update::LoginState;

// One server of a server list file.
struct ServerRow {
  int id;
  std::string name;
  int state;
};

// Servers 1..n, all in one state.
inline std::vector<ServerRow> Servers(int n, int state = 3) {
  std::vector<ServerRow> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({i, "S" + std::to_string(i), state});
  return rows;
}

inline std::string ServerListJson(const std::vector<ServerRow>& rows) {
  std::string s = R"({"id":1,"name":"demo","version_min":"1.0.0","version_max":"9.9.9","servers":[)";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) s += ",";
    s += R"({"id":)" + std::to_string(rows[i].id) + R"(,"name":")" + rows[i].name + R"(","state":)" +
         std::to_string(rows[i].state) + R"(,"urls_login":["127.0.0.1:)" + std::to_string(17000LL + rows[i].id) +
         R"("],"urls_game":["127.0.0.1:)" + std::to_string(27000LL + rows[i].id) + R"("]})";
  }
  return s + "]}";
}

inline void ResetProcess() {
  if (auto* lm = script::LuaManager::Find()) lm->Close();
  engine::ResetWorld();
}

class LoginScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  void TearDown() override { ResetProcess(); }

  // Settings of a run: the persistent folder (kept across Boot calls of one
  // test, as a device keeps it) and the servers the launcher downloaded.
  void Settle(const std::vector<ServerRow>& servers) {
    client::BootSettings st;
    st.dataDir = dataDir;
    st.persistentDir = persist.str("p");
    st.bundleDir = bundleDir;
    st.resourceUpdate = false;
    std::string error;
    ASSERT_TRUE(client::ApplySettings(st, error)) << error;
    std::ofstream(persist.str("server_list.json")) << ServerListJson(servers);
    ASSERT_TRUE(launch::ServerListConfig::Instance().Load(persist.str("server_list.json")));
  }

  // Boots the client to the login screen and steps until the screen is built.
  UI_Login_Panel_Update* Boot(const std::vector<ServerRow>& servers = Servers(20)) {
    Settle(servers);
    if (HasFatalFailure()) return nullptr;
    client::WireLayers();
    client::StartGame();
    for (int i = 0; i < 600 && !(Screen() && core::GameManager::initialize); ++i) Step();
    // The demo's scripts show the UI services once (a wait and a fade, about
    // two seconds): the player taps when they are over.
    Step(150);
    // The background's picture is decoded off the frame, in real time: on a
    // loaded machine the frames above can all pass before it lands.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // (A picture stops pending in the frame that hands it over.)
    while (engine::PictureDecoder::pending() > 0 && std::chrono::steady_clock::now() < until) Step();
    return Screen();
  }

  // Boots to the login screen of three servers and logs in as "player01"
  // with `password`, which the screen remembers: null unless the screen came
  // and the remembered password reached the disk.
  UI_Login_Panel_Update* BootAndLogIn(const std::string& password) {
    UI_Login_Panel_Update* p = Boot(Servers(3));
    if (!p) return nullptr;
    p->InputField_Account.get(p)->set_text("player01");
    p->InputField_Password.get(p)->set_text(password);
    p->OnLoginButtonClick();
    if (!engine::DurableWriter::Get().Flush()) {
      ADD_FAILURE() << "the remembered password was not written";
      return nullptr;
    }
    return p;
  }

  // A second run on the same device: the process starts again.
  UI_Login_Panel_Update* Reboot(const std::vector<ServerRow>& servers = Servers(20)) {
    engine::PlayerPrefs::Save();
    ResetProcess();
    return Boot(servers);
  }

  static UI_Login_Panel_Update* Screen() { return UI_Login_Panel_Update::Current(); }
  static void Step(int frames = 1) { engine::Engine::Get().Run(frames, kFrame); }

  // The screen point of a widget's centre, as the UI camera shows it.
  static engine::Vector2 ScreenPoint(engine::GameObject* go) { return engine::RectTransformUtility::ScreenCentreOf(go); }
  // A tap on the widget where the player sees it; false when the widget is
  // not what the tap lands on (hidden or covered).
  static bool Tap(engine::GameObject* go) {
    if (!engine::Input::InjectTapOn(go)) {
      engine::GameObject* hit = go ? engine::Input::RaycastUI(ScreenPoint(go)) : nullptr;
      ADD_FAILURE() << "a tap on " << (go ? go->name() : std::string("nothing")) << " lands on "
                    << (hit ? hit->name() : std::string("nothing"));
      return false;
    }
    Step();
    return true;
  }
  template <class T>
  static bool Tap(const engine::UiRef<T>& ref, const engine::Component* owner) {
    T* t = ref.get(owner);
    return t && Tap(t->gameObject());
  }
  // A tap on the field, then typing on the keyboard.
  static bool Type(engine::InputField* field, const std::string& text) {
    if (!field || !Tap(field->gameObject())) return false;
    engine::Input::InjectText(text);
    Step();
    return true;
  }
  // A tap on a button found below the screen's root by path.
  bool TapPath(const std::string& path) {
    engine::Transform* t = Screen()->transform()->Find(path);
    return t && Tap(t->gameObject());
  }

  // The message box on screen: its text, and a tap on its buttons.
  static std::string BoxText() { return test_support::BoxText(); }
  static bool TapBox(bool ok) {
    ui::UI_MessageBox_Update* v = test_support::Box();
    return v && Tap(v->Resolve(ok ? v->btn_ok : v->btn_cancel));
  }

  template <class T>
  static bool Shown(const engine::UiRef<T>& ref, const engine::Component* owner) {
    T* t = ref.get(owner);
    return t && t->gameObject()->activeInHierarchy();
  }

  test_support::TempDir persist{"zq_login_screens_"};
  // Where the client finds its bundles (this build's packed ones).
  std::string bundleDir = kBundles;
  // Its data folder (the source's).
  std::string dataDir = kData;
};

}  // namespace login_screens_test
