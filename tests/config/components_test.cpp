/*
 * Checks the configuration components on live game objects, the child search helpers, and a form
 * post run as a routine. Text and picture components do their work on an engine step, so a test
 * sets their fields first, steps, and then looks at the result. The post goes to a local HTTP
 * server on its own thread, and the test steps the engine until the answer arrives or the
 * routine's owner is destroyed.
 */
#include "config/language_components.h"

#include <gtest/gtest.h>

#include "config/utility_help.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "support/local_http_server.h"
#include "test_support.h"

namespace config {
namespace {

using engine::GameObject;

// Members are built before SetUp runs, so the sources are already in place when the world is reset
// and must survive that reset. dir_ has to stay declared ahead of sources_, which takes its path.
class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    dir_.Write("config/string/StringConfig_Interface.json", R"({"id":[0,16],"string":["零","天"]})");
    RegisterConfigComponents();
  }
  void TearDown() override { engine::ResetWorld(); }
  testing::TempFolder dir_;
  testing::ScopedSources sources_{dir_.path()};
};

TEST_F(ComponentsTest, LanguageTextFillsItsTextOnceAtStart) {
  engine::LogCapture log;
  GameObject* go = GameObject::Create("Label", true);
  auto* text = go->AddComponent<engine::Text>();
  text->set_text("template");
  auto* lt = go->AddComponent<LanguageText>();
  // IDs pair with strings by position in the two JSON arrays, so 16 finds the second string.
  lt->ID = 16;
  GameObject* neg = GameObject::Create("Negative", true);
  neg->AddComponent<engine::Text>()->set_text("kept");
  // A negative ID leaves the text as it was and never fetches the language service, hence the null
  // Localization below.
  neg->AddComponent<LanguageText>()->ID = -1;
  GameObject* zero = GameObject::Create("Zero", true);
  zero->AddComponent<engine::Text>();
  // The ID is left at its default, 0, which is a real row: an untouched component gets that row's
  // string, unlike one with a negative ID.
  zero->AddComponent<LanguageText>();
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(text->text(), "天");
  EXPECT_EQ(lt->Localization, LanguageService::InstancePtr());
  EXPECT_EQ(neg->GetComponent<engine::Text>()->text(), "kept");
  EXPECT_EQ(neg->GetComponent<LanguageText>()->Localization, nullptr);
  EXPECT_EQ(zero->GetComponent<engine::Text>()->text(), "零");
  // A later reload does not touch texts already set.
  LanguageService::Clear();
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(text->text(), "天");
}

TEST_F(ComponentsTest, LanguageImageAsksTheUiLibraryForItsSprite) {
  std::vector<std::pair<UIConfigTypeEnum, int>> calls;
  LanguageImage::SetSpriteSetter([&](engine::Image* img, UIConfigTypeEnum t, int id) {
    EXPECT_NE(img, nullptr);
    calls.emplace_back(t, id);
  });
  GameObject* go = GameObject::Create("Pic", true);
  go->AddComponent<engine::Image>();
  auto* li = go->AddComponent<LanguageImage>();
  li->ImageId = 12;
  li->CfgType = UIConfigTypeEnum::Icon;
  GameObject* none = GameObject::Create("None", true);
  none->AddComponent<engine::Image>();
  // With ImageId left at its default no sprite is asked for, so the list below holds the one call
  // from "Pic".
  none->AddComponent<LanguageImage>();
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(calls, (std::vector<std::pair<UIConfigTypeEnum, int>>{{UIConfigTypeEnum::Icon, 12}}));
}

TEST_F(ComponentsTest, TemplatesNameTheComponents) {
  auto tpl = engine::Template::Parse(R"({"name":"Button","components":[
      {"type":"Text"},{"type":"LanguageText","ID":16,"Type":0},{"type":"SoundID","soundID":305}]})");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Object::Instantiate(*tpl);
  ASSERT_NE(go, nullptr);
  ASSERT_NE(go->GetComponent<SoundID>(), nullptr);
  EXPECT_EQ(go->GetComponent<SoundID>()->soundID, 305);
  EXPECT_EQ(go->GetComponent<LanguageText>()->ID, 16);
  // Copying a live object must carry its field values along: 305 here, where a newly added SoundID
  // starts at 201.
  GameObject* copy = engine::Object::Instantiate(go);
  EXPECT_EQ(copy->GetComponent<SoundID>()->soundID, 305);
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(copy->GetComponent<engine::Text>()->text(), "天");
  EXPECT_EQ(GameObject::Create("Plain")->AddComponent<SoundID>()->soundID, 201);
}

TEST_F(ComponentsTest, ChildSearchesAndWalks) {
  // root -> a -> (x -> target), b(target)
  GameObject* root = GameObject::Create("target");
  GameObject* a = GameObject::Create("a");
  GameObject* x = GameObject::Create("x");
  GameObject* deep = GameObject::Create("target");
  GameObject* b = GameObject::Create("target");
  a->transform()->SetParent(root->transform());
  x->transform()->SetParent(a->transform());
  deep->transform()->SetParent(x->transform());
  b->transform()->SetParent(root->transform());
  // The search goes depth first: the whole branch under a is tried before b, so deep wins although
  // b is nearer to the root.
  EXPECT_EQ(UtilityHelp::FindObjectInChildren(root->transform(), "target"), deep);
  EXPECT_EQ(UtilityHelp::FindInChildren(root->transform(), "nothing"), nullptr);
  EXPECT_EQ(UtilityHelp::FindInChildren(nullptr, "a"), nullptr);
  EXPECT_EQ(UtilityHelp::FindInChildren(deep->transform(), "target"), nullptr);

  std::vector<std::string> order;
  UtilityHelp::ForeachChildDo(root, [&](GameObject* g) { order.push_back(g->name()); });
  // Unlike the searches, the walk includes the object it starts from, and visits each parent
  // before its children.
  EXPECT_EQ(order, (std::vector<std::string>{"target", "a", "x", "target", "target"}));
  x->SetActive(false);
  b->SetActive(false);
  UtilityHelp::SetChildrenActive(root, true);
  // activeSelf is each object's own flag, so this shows that the walk also reached x and b while
  // they were inactive.
  for (GameObject* g : {root, a, x, deep, b}) EXPECT_TRUE(g->activeSelf()) << g->name();
  engine::LogCapture log;
  UtilityHelp::ForeachChildDo(nullptr, {});
  UtilityHelp::SetChildrenActive(nullptr, true);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ForeachChildDo"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "SetChildrenActive"));

  SoundID* s = UtilityHelp::GetOrAddComponent<SoundID>(a);
  EXPECT_EQ(UtilityHelp::GetOrAddComponent<SoundID>(a), s);
  EXPECT_EQ(UtilityHelp::GetOrAddComponent<SoundID>(nullptr), nullptr);
}

}  // namespace
}  // namespace config

// The form post run as an engine routine by a behaviour.
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace config {
namespace {

// Adds nothing of its own; it gives the routines a behaviour to run on, whose object can be
// destroyed.
struct Poster : engine::Behaviour {};

// The "/slow" handler blocks a server thread until Release(), which lets a test decide that the
// answer comes after some other event. Release() may be called more than once, as the flag stays
// set.
class PostRoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    server_.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.Post("/fast", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    port_ = test_support::ServeOnAnyPort(server_, thread_);
  }
  void TearDown() override {
    // This has to come before the server is stopped: a handler still waiting would otherwise keep
    // its thread from finishing.
    Release();
    test_support::StopServing(server_, thread_);
    engine::ResetWorld();
  }
  void Release() {
    // The flag changes under the lock, so a handler can't miss the wake-up between testing the
    // flag and going to sleep.
    std::lock_guard<std::mutex> lock(m_);
    release_ = true;
    cv_.notify_all();
  }
  std::string Url(const char* p) { return "http://127.0.0.1:" + std::to_string(port_) + p; }
  // Steps frames until the condition holds (the response comes over a real socket).
  void StepUntil(const std::function<bool()>& done) {
    // Gives up after 5000 steps, at least five seconds of sleeping, without failing by itself; the
    // caller checks the outcome.
    for (int i = 0; i < 5000 && !done(); ++i) {
      engine::Engine::Get().Step(0.016f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  bool release_ = false;
};

TEST_F(PostRoutineTest, RunsAsARoutineAndStopsWithItsObject) {
  engine::LogCapture log;
  GameObject* go = GameObject::Create("Poster");
  auto* poster = go->AddComponent<Poster>();
  std::string got;
  poster->StartRoutine(PostRoutine::Run(UtilityHelp::PostWWW(Url("/fast"), std::nullopt, [&](const WebRequest& r) {
    got = r.text;
  })));
  StepUntil([&] { return !got.empty(); });
  EXPECT_EQ(got, "ok");

  int calls = 0;
  GameObject* doomed = GameObject::Create("Doomed");
  doomed->AddComponent<Poster>()->StartRoutine(
      PostRoutine::Run(UtilityHelp::PostWWW(Url("/slow"), std::nullopt, [&](const WebRequest&) { ++calls; })));
  // These steps get the routine under way while the server holds back its answer.
  engine::Engine::Get().Step(0.016f);
  engine::Engine::Get().Step(0.016f);
  engine::Object::Destroy(doomed);
  // The object is destroyed and a frame stepped before the answer is released, so the callback
  // could run only if the routine outlived its owner.
  engine::Engine::Get().Step(0.016f);
  Release();
  for (int i = 0; i < 50; ++i) engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace config
