#pragma once
// A world for the publisher SDK's tests: the engine reset, the data folder's
// templates, a fresh persistent folder with its preferences, the development
// publisher server on 127.0.0.1 (HTTPS with the certificate it made), the
// SDK's settings naming it, the stand-in store plug-in with a script of
// outcomes, and the SDK's object from its template. Frames step the engine;
// Until steps frames until a condition holds (bounded by a frame count, not
// by time), so requests to the real server run as they do in the client.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "devtools/publisher/publisher_server.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/resources/prefs.h"
#include "engine/resources/resources.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectables.h"
#include "sdk/publisher/install_publisher.h"
#include "sdk/publisher/publisher_settings.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"
#include "support/temp_dir.h"

namespace test_support {

inline constexpr const char* kPublisherAppId = "test-app";
inline constexpr const char* kPublisherAppKey = "test-signing-key-0f3a";

class PublisherWorld {
 public:
  // A store plug-in path makes the store's module that one (no stand-in
  // script is loaded into it: the path may name no module at all).
  explicit PublisherWorld(devtools::PublisherOptions options = Options(), const std::string& storePlugin = {}) {
    engine::ResetWorld();
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
    engine::Application::SetPersistentDataPath(tmp_.str("persistent"));
    std::filesystem::create_directories(tmp_.path() / "persistent");
    (void)engine::PlayerPrefs::Open(tmp_.path() / "persistent" / "prefs.json");
    server_ = std::make_unique<devtools::PublisherServer>(std::move(options));
    std::string error;
    started_ = server_->Start(&error);
    EXPECT_TRUE(started_) << error;
    sdk::InstallPublisherSdk();
    sdk::PublisherSettings& s = sdk::PublisherSettings::Current();
    s.apiBaseUrl = server_->BaseUrl();
    s.certificateFile = server_->CertificateFile();
    s.appId = kPublisherAppId;
    s.appKey = kPublisherAppKey;
    s.requestTimeoutSeconds = 10;
    s.storePlugin = storePlugin;
    if (storePlugin.empty()) StoreScript("{}");
  }
  ~PublisherWorld() {
    engine::ResetWorld();
    if (server_) server_->Stop();
  }
  PublisherWorld(const PublisherWorld&) = delete;
  PublisherWorld& operator=(const PublisherWorld&) = delete;

  static devtools::PublisherOptions Options() {
    devtools::PublisherOptions o;
    o.appId = kPublisherAppId;
    o.appKey = kPublisherAppKey;
    o.emailCode = "424242";
    o.stallSeconds = 30;
    return o;
  }

  devtools::PublisherServer& server() { return *server_; }
  const TempDir& tmp() const { return tmp_; }

  // The stand-in plug-in's outcomes (its script file, a JSON object).
  void StoreScript(const std::string& json) {
    tmp_.Write("store.json", json);
    ASSERT_TRUE(sdk::StorePayments::LoadStandInScript(tmp_.str("store.json")));
  }

  // The SDK's object, initialised against the server.
  sdk::QNSDKConector* StartSdk(bool waitForInit = true) {
    sdk::QNSDKConector* c = sdk::QNSDKConector::EnsureSdkObject();
    if (waitForInit) {
      EXPECT_TRUE(Until([] { return sdk::QNSDKConector::sdkInitSuccess; })) << "no init";
    }
    return c;
  }

  // One frame; the server's threads get a millisecond to answer, since
  // frames step far faster than a request travels.
  static void Frame(float dt = 1.0f / 60) {
    engine::Engine::Get().Step(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Steps frames of dt until the condition holds; false after `frames` frames.
  static bool Until(const std::function<bool()>& done, int frames = 5000, float dt = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Frame(dt);
    }
    return done();
  }

  // Makes the world's data folder one of its own: the source's, with a copy
  // of its built-in resources that a test may damage (the rest linked).
  // Returns the copy's Resources folder.
  std::filesystem::path OwnBuiltInResources() {
    namespace fs = std::filesystem;
    const fs::path data = tmp_.path() / "data";
    fs::create_directories(data);
    for (const auto& e : fs::directory_iterator(ZQ_SOURCE_DIR "/data"))
      if (e.path().filename() != "Resources") fs::create_symlink(e.path(), data / e.path().filename());
    fs::copy(ZQ_SOURCE_DIR "/data/Resources", data / "Resources", fs::copy_options::recursive);
    engine::Application::SetDataPath(data.string());
    return data / "Resources";
  }

  // How many children of the object carry the name.
  static int ChildrenNamed(engine::GameObject* parent, const std::string& name) {
    int n = 0;
    for (int i = 0; i < parent->transform()->childCount(); ++i)
      n += parent->transform()->GetChild(i)->gameObject()->name() == name ? 1 : 0;
    return n;
  }

  // The object at the path below the root (nullptr when absent or inactive).
  static engine::GameObject* At(engine::GameObject* root, const std::string& path) {
    if (!root) return nullptr;
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  static void Press(engine::GameObject* root, const std::string& path) {
    engine::GameObject* go = At(root, path);
    ASSERT_NE(go, nullptr) << path;
    auto* b = go->GetComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << path;
    b->Press();
  }
  static void Type(engine::GameObject* root, const std::string& path, const std::string& text) {
    engine::GameObject* go = At(root, path);
    ASSERT_NE(go, nullptr) << path;
    auto* f = go->GetComponent<engine::InputField>();
    ASSERT_NE(f, nullptr) << path;
    f->set_text(text);
  }

 private:
  TempDir tmp_;
  std::unique_ptr<devtools::PublisherServer> server_;
  bool started_ = false;
};

}  // namespace test_support
