#pragma once
// A launch against a real file server on 127.0.0.1: the server folder holds
// real launch files, the client's data folder is a fresh temporary folder,
// time is a ManualClock, frames are real engine frames, and the boxes are the
// real message boxes under the real UI root. A resource update module that
// only holds the launch state stands on its own object.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/file_list_signature.h"
#include "assets/http_downloader.h"
#include "assets/resource_manager.h"
#include "config/client_config.h"
#include "config/debug_config.h"
#include "config/string_const.h"
#include "core/component_ctrl.h"
#include "devtools/fileserver.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "launch/config/notice_manager.h"
#include "launch/config/server_list_config.h"
#include "launch/launch_manager.h"
#include "launch/logo/logo_manager.h"
#include "launch/resource_update_module.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "script/lua_helper.h"
#include "script/panel_manager.h"
#include "script/util.h"
#include "support/temp_dir.h"
#include "support/message_box.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/ui_manager.h"
#include "util/debug_log.h"

namespace launch_test {

// Runs routines for the tests.
class Host : public engine::Behaviour {};

// Launch files that fit one another: one package group (id 0 for the test
// identifier), one group "g1" (name "grp1") serving channel 50000 for every
// client up to 9.9, a server list admitting 1.0.0 to 2.0.0, no notices.
struct LaunchFiles {
  std::string package = R"([{"id":0,"name":"main","packages":["com.zq.test"]}])";
  std::string group =
      R"([{"id":1,"name":"grp1","version":"9.9","group":"g1","channels":[{"id":50000,"urls":["https://store.example/zq"]}]}])";
  std::string serverList =
      R"({"id":1,"name":"list","version_min":"1.0.0","version_max":"2.0.0","servers":[]})";
  std::string notice = "[]";
  std::string debug = R"({"type":"normal"})";
  std::string folder = "g1";
  // The server's client version table ("" serves no client version bundle),
  // under the group's patch folder "<folder>/assets/<platform>/".
  std::string clientVersion = R"({"id":[1],"version":["1.5.0"]})";
};

class LaunchTest : public ::testing::Test {
 protected:
  static constexpr const char* kIdentifier = "com.zq.test";

  void SetUp() override {
    ASSERT_GT(server.Start(), 0);
    Fresh();
  }

  // A fresh client against the same server (also between the cases of a table).
  void Fresh() {
    Clean();
    log.Clear();
    // A desktop player: its bundles lie in the "Windows" platform folder,
    // and none of the phones' own steps (the archives of an Android
    // package) run unless a test asks for that platform.
    engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
    engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
    engine::Application::SetPersistentDataPath(tmp.str("persist"));
    engine::Application::SetIdentifier(kIdentifier);
    engine::Application::SetVersionCode(7);
    engine::Application::SetSystemLanguage("English");
    config::StringConst::SetSavedLanguageSource([] { return std::optional<std::string>(); });
    config::StringConst::Reset();
    util::DebugLog::SetEnableState(true, false);
    SetClient(server.BaseUrl(), "1.5.0");
    host = engine::GameObject::Create("Host")->AddComponent<Host>();
    engine::GameObject* ruObject = engine::GameObject::Create("ResourceUpdate");
    ru = ruObject->AddComponent<launch::ResourceUpdateModule>();
    ru->playUpdateSequence = false;
  }

  void TearDown() override {
    server.Stop();
    Clean();
  }

  static void Clean() { engine::ResetWorld(); }

  static void SetClient(const std::string& fileServerUrl, const std::string& version) {
    config::Client::Config().FileServerUrl = fileServerUrl;
    config::Client::Config().Version = version;
    config::Client::Config().FileListPublicKey = SigningKey().publicHex;
  }

  // The key pair the tests' file lists are signed with; the client trusts its
  // public half (one pair per test run).
  static const assets::SigningKeyPair& SigningKey() {
    static const assets::SigningKeyPair pair = *assets::GenerateSigningKeyPair();
    return pair;
  }
  // Writes "files.txt.sig" beside the list at `listPath` (relative to tmp),
  // signing the list as it lies there.
  void SignList(const std::string& listPath) {
    const std::string dir = listPath.substr(0, listPath.rfind('/') + 1);
    tmp.Write(dir + std::string(assets::kFileListSignatureName), *assets::SignDetached(SigningKey().privatePem, tmp.Read(listPath)));
  }

  // The server folder holds these files.
  void Serve(const LaunchFiles& f) {
    tmp.Write("server/package.json", f.package);
    tmp.Write("server/group.json", f.group);
    tmp.Write("server/" + f.folder + "/server_list.json", f.serverList);
    tmp.Write("server/" + f.folder + "/notice.json", f.notice);
    tmp.Write("server/" + f.folder + "/debug.json", f.debug);
    if (!f.clientVersion.empty()) {
      assets::BundleWriter w("lua_config_client");
      w.AddAsset(launch::ResourceUpdateModule::ClientJsonAssetName, "text", f.clientVersion);
      ASSERT_TRUE(w.Write(tmp.str("server/" + f.folder + "/assets/" + assets::AssetBundleModule::GetPlatformName() +
                                  "/lua_config_client")));
    }
  }

  // A package of plain bundles in "packed/": its manifest (no bundles) and
  // its client version bundle (row 42 of the table: the client's code),
  // naming this server and the client version; the module's start reads it.
  void Package(const std::string& version = "1.5.0") {
    const std::string platform = assets::AssetBundleModule::GetPlatformName();
    assets::AssetBundleManifest m;
    assets::BundleWriter manifest(platform);
    manifest.AddAsset(std::string(assets::kManifestAssetName), "manifest", m.ToJson());
    ASSERT_TRUE(manifest.Write(tmp.str("packed/" + platform + "/" + platform)));
    std::string ids, versions, urls;
    for (int i = 1; i <= 42; ++i) {
      const std::string sep = i == 1 ? "" : ",";
      ids += sep + std::to_string(i);
      versions += sep + "\"" + version + "\"";
      urls += sep + "\"" + server.BaseUrl() + "\"";
    }
    assets::BundleWriter w("lua_config_client");
    w.AddAsset(launch::ResourceUpdateModule::ClientJsonAssetName, "text",
               "{\"id\":[" + ids + "],\"version\":[" + versions + "],\"urls\":[" + urls + "]}");
    ASSERT_TRUE(w.Write(tmp.str("packed/" + platform + "/lua_config_client")));
    launch::ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
  }

  // The client's game data folder.
  static std::string DataPath() { return script::Util::DataPath(); }

  // One frame. The downloader's waits before a retry pass on the fake clock
  // (a second per frame); a transfer in flight gets a moment of real time to
  // move, which nothing measures.
  void Frame() {
    const auto& d = launch::LaunchManager::Instance().downloader();
    const auto* cv = launch::ResourceUpdateModule::GetInst() ? launch::ResourceUpdateModule::GetInst()->Downloader().get()
                                                             : nullptr;
    if ((d && !d->isDone() && !d->error().empty()) || (cv && !cv->isDone() && !cv->error().empty()))
      clock.Advance(1.0);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    engine::Engine::Get().Step(0.1f);
  }
  // Frames until the condition holds (at most `limit` frames).
  bool FramesUntil(const std::function<bool()>& done, int limit = 4000) {
    for (int i = 0; i < limit && !done(); ++i) Frame();
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Starts the routine on the host and runs frames until it ends.
  bool RunToEnd(engine::Routine r, int limit = 4000) {
    engine::RoutineHandle h = host->StartRoutine(std::move(r));
    return FramesUntil([h] { return !h.running(); }, limit);
  }
  bool Connect() { return RunToEnd(launch::LaunchManager::Instance().Connect()) && launch::LaunchManager::Instance().IsGetGroupOk; }

  // ---- the message box on screen ----
  static ui::UI_MessageBox_Update* Box() { return test_support::Box(); }
  static std::string BoxText() { return test_support::BoxText(); }
  static void PressOk() { test_support::PressOk(); }
  static std::string Text(int id) {
    const std::string* t = config::StringConst::GetText(id);
    return t ? *t : std::string();
  }

  test_support::TempDir tmp{"zq_launch_"};
  engine::ManualClock clock{100.0};
  engine::ScopedClock scoped{clock};
  devtools::FileServer server{tmp.path() / "server"};
  Host* host = nullptr;
  launch::ResourceUpdateModule* ru = nullptr;
  engine::LogCapture log;
};

}  // namespace launch_test
