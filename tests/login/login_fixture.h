#pragma once
// The whole client booted offline on the shipped data (the bundles packed
// once per test run), its login screen up, logging in against the
// development game server on 127.0.0.1. The login clock is the test's: it
// moves only when a test moves it. Frames are real engine frames; bytes over
// the loopback take real time, so waits for them are bounded polls that step
// a frame each turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "assets/bundle_packer.h"
#include "client/wiring.h"
#include "config/client_config.h"
#include "config/language_service.h"
#include "core/game_manager.h"
#include "devtools/gameserver/game_server.h"
#include "engine/objects/component_registry.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "login/login_clock.h"
#include "login/login_manager.h"
#include "login.pb.h"
#include "login/panel_views.h"
#include "net/net.h"
#include "net/net_test_support.h"
#include "packet_id.pb.h"
#include "script/lua_manager.h"
#include "support/message_box.h"
#include "support/temp_dir.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace login_test {

inline const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";

// The queue window as the tests see it: every text it was given, with the
// login clock's reading at the time, and its button.
class RecordingQueueView : public engine::Behaviour, public login::ILoginQueuePanelView {
 public:
  struct Shown {
    std::string text;
    std::uint64_t tick;
  };
  void ShowContent(const std::string& content, ButtonHandler onButtonClick) override {
    shown.push_back({content, login::LoginTick()});
    handler = std::move(onButtonClick);
  }
  void UpdateContent(const std::string& content) override { updates.push_back({content, login::LoginTick()}); }
  void CloseUI() override {
    ++closes;
    engine::Object::Destroy(gameObject());
  }
  void Press() {
    if (handler) handler(gameObject());
  }
  std::vector<Shown> shown;
  std::vector<Shown> updates;
  ButtonHandler handler;
  int closes = 0;

  static RecordingQueueView* Find() {
    engine::GameObject* go = engine::GameObject::Find("UI_LoginQueue_Panel(Clone)");
    if (!go) go = engine::GameObject::Find("UI_LoginQueue_Panel");
    return go ? go->GetComponent<RecordingQueueView>() : nullptr;
  }
};

// The shipped bundles, with the queue window's template replaced by one
// whose view records what it is given; packed once per run.
inline const std::string& PackedBundles() {
  static test_support::TempDir dir("zq_login_bundles_");
  static const bool packed = [] {
    namespace fs = std::filesystem;
    const fs::path root = dir.path() / "bundles";
    fs::create_directories(root);
    for (const auto& e : fs::directory_iterator(kData + "/bundles"))
      if (e.is_directory() && e.path().filename() != "ui_loginqueue_panel")
        fs::copy(e.path(), root / e.path().filename(), fs::copy_options::recursive);
    fs::create_directories(root / "ui_loginqueue_panel");
    std::ofstream(root / "ui_loginqueue_panel" / "UI_LoginQueue_Panel.prefab.json")
        << R"({"name":"UI_LoginQueue_Panel","rect":true,"components":[{"type":"FlowTestQueueView"}]})";
    assets::PackOptions o;
    o.outDir = dir.str("packed");
    o.scriptRoots = {kData + "/lua"};
    o.bundleRoots = {root.string()};
    o.configRoots = {{kData + "/config", ""}};
    const assets::PackResult r = assets::PackBundles(o);
    return r.ok;
  }();
  EXPECT_TRUE(packed);
  static const std::string out = dir.str("packed");
  return out;
}

inline void ResetProcess() {
  if (auto* lua = script::LuaManager::Find()) lua->Close();
  engine::ResetWorld();
}

class LoginFlow : public ::testing::Test {
 protected:
  static constexpr std::int32_t kZone = 7;

  void SetUp() override {
    ResetProcess();
    engine::ComponentRegistry::Register<RecordingQueueView>("FlowTestQueueView");
    ASSERT_TRUE(server.Start());
    client::BootSettings st;
    st.dataDir = kData;
    st.persistentDir = persist.str("p");
    st.bundleDir = PackedBundles();
    st.resourceUpdate = false;
    std::string error;
    ASSERT_TRUE(client::ApplySettings(st, error)) << error;
    client::WireLayers();
    login::SetLoginClock([this] { return tick; });
    client::StartGame();
    ASSERT_TRUE(Pump([] {
      auto* m = login::LoginManager::Instance();
      return m && m->loginScreenOpened() && core::GameManager::initialize;
    })) << "the login screen did not come up";
    lm = login::LoginManager::Instance();
    net::Net::Instance().SetShuffleSeed(5);
    Address(server);
    lm->SetAccount(std::string("alice"));
    lm->SetPassword(std::string(kPassword));
    log.Clear();
  }
  void TearDown() override {
    server.Stop();
    ResetProcess();
  }

  // The zone's login and game servers are the test server.
  void Address(const devtools::GameServer& s) {
    const std::string a = "127.0.0.1:" + std::to_string(s.port());
    config::Client::SetZone(kZone);
    config::Client::SetLoginUrls({a});
    config::Client::SetGameUrls({a});
  }

  static void Frame() { engine::Engine::Get().Step(1.0f / 60); }
  // Steps frames until pred holds (bounded in real time).
  static bool Pump(const std::function<bool()>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return nettest::PollUntil(
        [&] {
          Frame();
          return pred();
        },
        timeout);
  }
  // Steps frames until the login sequence has ended.
  bool PumpLoginEnd() {
    return Pump([this] { return !lm->LoginRunning(); });
  }
  // `game` started and silent (it answers nothing of itself), as the zone's
  // one game server.
  static void ServeAsTheGameServer(devtools::GameServer& game) {
    ASSERT_TRUE(game.Start());
    game.SetSilent(true);
    config::Client::SetGameUrls({"127.0.0.1:" + std::to_string(game.port())});
  }
  // Logs in on `game` as the game server, which accepts the token and then
  // says nothing more: the login has ended and the game entry waits.
  void LoginOnSilentGameServer(devtools::GameServer& game) {
    ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
    lm->Login();
    ASSERT_TRUE(Pump([&] { return game.ReceivedCount() >= 1; }));
    Packet::TokenLoginRep ok;
    ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, ok));
    ASSERT_TRUE(Pump([this] { return !lm->LoginRunning(); }));
    ASSERT_NE(lm->gameEnter(), nullptr);
  }
  // A point of the login at which no role request has been asked for: the
  // game server has not answered the token yet, or the game entry waits for
  // the game to be made ready, or queues. `when` is how the flow's warning
  // of an unasked reply names it.
  struct UnaskedPoint {
    const char* name;
    bool verified;  // the game server has taken the token
    bool queued;
    const char* when;
  };
  static constexpr UnaskedPoint kUnaskedPoints[] = {
      {"before the token login's answer", false, false, "before the login had ended"},
      {"waiting for the game", true, false, "before the game was ready"},
      {"in the queue", true, true, "before the game was ready"}};
  // Logs in on a silent game server, the log cleared, up to the point.
  void LoginToUnaskedPoint(devtools::GameServer& game, const UnaskedPoint& at) {
    ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
    log.Clear();
    lm->Login();
    ASSERT_TRUE(Pump([&] { return game.ReceivedCount() >= 1; }));
    if (at.verified) {
      ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
      ASSERT_TRUE(Pump([this] { return !lm->LoginRunning() && HasLine("游戏等待开始"); }));
    }
    if (at.queued) {
      Packet::QueueInfoSync queue;
      queue.set_waitnum(3);
      ASSERT_TRUE(game.Push(Packet::QUEUEINFO_SYNC, queue));
      ASSERT_TRUE(Pump([this] { return HasLine("游戏排队开始"); }));
    }
  }
  // From the point on: the token taken if it was not, the game made ready,
  // and the entry's own role list asked for.
  void GoOnFromUnaskedPoint(devtools::GameServer& game, const UnaskedPoint& at) {
    if (!at.verified) {
      ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
      ASSERT_TRUE(PumpLoginEnd());
    }
    ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
    ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
  }
  // Logs in and waits until the role list was asked for.
  void LoginToRoleList() {
    lm->Login();
    ASSERT_TRUE(Pump([this] { return log.Contains("列举角色列表..."); }));
  }

  // Whether a line reads exactly the text.
  bool HasLine(const std::string& text) const {
    for (const auto& l : log.Lines())
      if (l.text == text) return true;
    return false;
  }
  std::vector<std::string> InfoLines(const std::vector<std::string>& keep) const {
    std::vector<std::string> out;
    for (const auto& l : log.Lines())
      for (const auto& k : keep)
        if (l.text == k) out.push_back(l.text);
    return out;
  }
  // Packets the server got of the id.
  std::vector<devtools::GameServer::Received> Got(std::uint16_t id) const {
    std::vector<devtools::GameServer::Received> out;
    for (const auto& p : server.ReceivedPackets())
      if (p.id == id) out.push_back(p);
    return out;
  }
  // The refused session is over: the client holds no connection, and a
  // notice that the server closes, pushed on what was its connection,
  // reaches nothing; the refusal's box stands alone.
  void ExpectARefusalClosedItsSession(devtools::GameServer& refusing, const std::string& box) {
    Frame();
    EXPECT_FALSE(net::Net::Instance().Connected());
    EXPECT_TRUE(refusing.WaitForOpenConnections(0));
    Packet::LogoutNtf ntf;
    ntf.set_reason(Packet::LogoutNtf::LOGOUT_CLOSE);
    (void)refusing.Push(Packet::LOGOUT_NTF, ntf);  // false once the server holds no connection
    Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(HasLine("服务器关闭"));
    EXPECT_EQ(test_support::BoxText(), box);
  }
  int WaitCount() const {
    return ui::UI_Waiting_Panel_Manager::Exists() ? ui::UI_Waiting_Panel_Manager::GetInstance().netWaitCount() : 0;
  }
  static std::string Hint(int id) {
    return config::LanguageService::Instance().GetFromFileWithParam(config::TextType::HINT, id, {});
  }
  static void PressCancel() {
    ui::UI_MessageBox_Update* v = test_support::Box();
    ASSERT_NE(v, nullptr);
    engine::GameObject* b = v->Resolve(v->btn_cancel);
    ASSERT_NE(b, nullptr);
    b->GetComponent<engine::Button>()->Press();
  }

  static constexpr const char* kPassword = "s3cret-Pa55";
  std::uint64_t tick = 1000000;
  test_support::TempDir persist{"zq_login_"};
  devtools::GameServer server{nettest::QuietServer()};
  nettest::SafeLog log;
  login::LoginManager* lm = nullptr;
};

}  // namespace login_test
