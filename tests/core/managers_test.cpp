// The input manager, the timer manager, the attach registry, the entry
// behaviours and the application constants.
#include <algorithm>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "core/app_const.h"
#include "core/boot.h"
#include "core/component_ctrl.h"
#include "core/input_manager.h"
#include "core/main_behaviour.h"
#include "core/names.h"
#include "core/startup_command.h"
#include "core/timer_manager.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/objects/scene.h"
#include "support/temp_dir.h"
#include "util/debug_log.h"

namespace core::testing {
namespace {

// A gesture system of registered recognizers that raise their events only
// while registered, as the gesture system does.
struct Recognizer : IGestureRecognizer {
  // Handlers are kept with their owner, the key for removing them. Duplicates are accepted, so a
  // double subscription by the manager would show up as a double count.
  std::vector<std::pair<const void*, Handler>> recognized, complete;
  void AddHandler(Event e, const void* owner, Handler h) override {
    (e == Event::Recognized ? recognized : complete).emplace_back(owner, std::move(h));
  }
  // Drops all of the owner's handlers for that one event; an owner without any changes nothing.
  void RemoveHandler(Event e, const void* owner) override {
    auto& v = e == Event::Recognized ? recognized : complete;
    v.erase(std::remove_if(v.begin(), v.end(), [owner](const auto& p) { return p.first == owner; }), v.end());
  }
};

// Plays the gesture system for the tests. The add and remove hooks hold a pointer to this object,
// so it must exist whenever they are called.
struct Gestures {
  std::vector<std::shared_ptr<IGestureRecognizer>> registered;
  // Counts every registration and is not lowered by a removal, so a needless second one cannot go
  // unnoticed.
  int adds = 0;
  void Install() {
    auto& g = GetGestureSystem();
    g.makeTap = [](float, float) { return std::make_shared<Recognizer>(); };
    g.makePan = [](float) { return std::make_shared<Recognizer>(); };
    g.add = [this](const auto& r) {
      ++adds;
      registered.push_back(r);
    };
    g.remove = [this](const auto& r) { registered.erase(std::remove(registered.begin(), registered.end(), r), registered.end()); };
  }
  // Does nothing for an unregistered recognizer, which is how the tests see that a gesture is
  // switched off. The cast holds because makeTap and makePan create only Recognizer objects. A
  // handler must not add or remove handlers on the same list while it is walked.
  void Fire(const std::shared_ptr<IGestureRecognizer>& r, bool complete = false) {
    if (std::find(registered.begin(), registered.end(), r) == registered.end()) return;
    auto* rec = static_cast<Recognizer*>(r.get());
    for (auto& [o, h] : complete ? rec->complete : rec->recognized) h(*r);
  }
};

struct Receiver : InputManager::IInputReceiver {
  int taps = 0, pans = 0, panEnds = 0;
  void OnGestureTap(IGestureRecognizer&) override { ++taps; }
  void OnGesturePan(IGestureRecognizer&) override { ++pans; }
  void OnGesturePanComplete(IGestureRecognizer&) override { ++panEnds; }
};

class Input : public CoreTest {
 protected:
  void TearDown() override {
    // The gesture system is global: emptied here, it keeps no hooks that point into a finished
    // test's Gestures.
    GetGestureSystem() = GestureSystem{};
    CoreTest::TearDown();
  }
};

TEST_F(Input, ReceiversSwitchesAndReset) {
  Gestures g;
  g.Install();
  auto* im = engine::GameObject::Create("GameManager")->AddComponent<InputManager>();
  EXPECT_TRUE(im->EnableTap());
  EXPECT_EQ(g.registered.size(), 2u);
  Receiver r;
  im->AddReceiver(&r);
  // Added a second time on purpose: one tap must still count once.
  im->AddReceiver(&r);
  g.Fire(im->tapRecognizer());
  g.Fire(im->panRecognizer());
  g.Fire(im->panRecognizer(), true);
  EXPECT_EQ(r.taps, 1);  // subscribed once
  EXPECT_EQ(r.pans, 1);
  EXPECT_EQ(r.panEnds, 1);

  im->SetEnableTap(true);
  // Tap was already on, so switching it on again registers nothing: still the two registrations
  // from the start.
  EXPECT_EQ(g.adds, 2);
  im->SetEnableTap(false);
  g.Fire(im->tapRecognizer());
  EXPECT_EQ(r.taps, 1);

  // After a reset the switched-on pan stays unregistered until toggled.
  im->ResetInputManager();
  g.Fire(im->panRecognizer());
  EXPECT_EQ(r.pans, 1);
  // Off and then on, because switching on what already counts as on does nothing, as the tap
  // showed above.
  im->SetEnablePan(false);
  im->SetEnablePan(true);
  g.Fire(im->panRecognizer());
  EXPECT_EQ(r.pans, 2);

  im->RemoveReceiver(&r);
  g.Fire(im->panRecognizer());
  EXPECT_EQ(r.pans, 2);
}

// With no hooks installed there is nothing to make recognizers with, so they stay null, but
// receivers are still taken.
TEST_F(Input, WithoutAGestureSystemTheManagerStillRuns) {
  auto* im = engine::GameObject::Create("GameManager")->AddComponent<InputManager>();
  Receiver r;
  im->AddReceiver(&r);
  EXPECT_EQ(im->tapRecognizer(), nullptr);
  EXPECT_EQ(im->ReceiverCount(), 1u);
}

struct Target : engine::Behaviour, ITimerBehaviour {
  int calls = 0;
  void TimerUpdate() override { ++calls; }
};

using Timers = CoreTest;

TEST_F(Timers, TickSkipsStoppedAndRemovedEntries) {
  auto* go = engine::GameObject::Create("GameManager");
  auto* tm = go->AddComponent<TimerManager>();
  auto* a = go->AddComponent<Target>();
  auto* b = go->AddComponent<Target>();
  auto* c = go->AddComponent<Target>();
  auto ea = std::make_shared<TimerInfo>("A", a);
  auto eb = std::make_shared<TimerInfo>("B", b);
  auto ec = std::make_shared<TimerInfo>("C", c);
  tm->AddTimerEvent(ea);
  // The same entry again: it must be listed once, which leaves three entries.
  tm->AddTimerEvent(ea);
  tm->AddTimerEvent(eb);
  tm->AddTimerEvent(ec);
  EXPECT_EQ(tm->Count(), 3u);
  Frames(1, 0.5f);  // Start: StartTimer(1.0) ticks at once
  EXPECT_EQ(a->calls, 1);
  tm->StopTimerEvent(eb);
  tm->RemoveTimerEvent(ec);
  tm->ResumeTimerEvent(ec);  // resumed before the next tick: stays
  tm->ResumeTimerEvent(eb);  // does not clear stop
  Frames(1, 0.5f);
  // The second half-second frame completes the 1.0 interval, so the two frames give one tick: a
  // and c reach 2 while the stopped b stays at 1.
  Frames(1, 0.5f);
  EXPECT_EQ(a->calls, 2);
  EXPECT_EQ(b->calls, 1);
  EXPECT_EQ(c->calls, 2);
  EXPECT_EQ(ea->tick, 2);
  tm->RemoveTimerEvent(ea);
  // Removal only marks the entry; the next tick skips it and then takes it off the list, so the
  // count falls from 3 to 2 without another call to a.
  Frames(2, 0.5f);
  EXPECT_EQ(tm->Count(), 2u);
  EXPECT_EQ(a->calls, 2);
  // A destroyed target is skipped rather than called.
  engine::Object::DestroyImmediate(c);
  // The list still holds c's entry at this point, so this tick has to notice that its target is
  // gone.
  Frames(2, 0.5f);
  tm->StopTimer();
  Frames(4, 0.5f);
  EXPECT_EQ(b->calls, 1);
}

// A target that edits the list from its own call: entries it adds are called
// in the same tick, entries it removes go at the end of the tick, and a
// removed entry can be added again.
struct Editor : engine::Behaviour, ITimerBehaviour {
  std::function<void()> onTick;
  int calls = 0;
  void TimerUpdate() override {
    // Counted before the hook runs, so the call that edits the list is included.
    ++calls;
    if (onTick) onTick();
  }
};

TEST_F(Timers, EntriesAddedOrRemovedByATargetDuringATick) {
  auto* go = engine::GameObject::Create("GameManager");
  auto* tm = go->AddComponent<TimerManager>();
  // No frame runs in this test, so the ticks come from the StartTimer calls alone, one for each.
  tm->StopTimer();
  auto* a = go->AddComponent<Editor>();
  auto* b = go->AddComponent<Editor>();
  auto* c = go->AddComponent<Editor>();
  auto ea = std::make_shared<TimerInfo>("A", a);
  auto eb = std::make_shared<TimerInfo>("B", b);
  auto ec = std::make_shared<TimerInfo>("C", c);
  a->onTick = [&] {
    tm->RemoveTimerEvent(ea);  // itself
    tm->RemoveTimerEvent(eb);  // one not yet reached: skipped in this tick
    tm->AddTimerEvent(ec);     // appended, called in this tick
  };
  tm->AddTimerEvent(ea);
  tm->AddTimerEvent(eb);
  // The list starts as A, B. Calling a marks both and appends C; B is then skipped, C is called,
  // and the marked two are dropped at the end, leaving one entry.
  tm->StartTimer(1.0f);  // ticks at once
  EXPECT_EQ(a->calls, 1);
  EXPECT_EQ(b->calls, 0);
  EXPECT_EQ(c->calls, 1);
  EXPECT_EQ(tm->Count(), 1u);
  // Without this the next tick would make the same edits again.
  a->onTick = nullptr;
  tm->AddTimerEvent(ea);
  tm->AddTimerEvent(eb);
  tm->AddTimerEvent(eb);
  EXPECT_EQ(tm->Count(), 3u);
  EXPECT_TRUE(ea->delete_);  // added again, an entry keeps its mark until resumed
  // Both marks must be cleared before the next tick, which would otherwise skip the two entries
  // and drop them.
  tm->ResumeTimerEvent(ea);
  tm->ResumeTimerEvent(eb);
  // The list is now C, A, B with no marks, so each target is called once more and nothing leaves.
  tm->StartTimer(1.0f);
  EXPECT_EQ(a->calls, 2);
  EXPECT_EQ(b->calls, 1);
  EXPECT_EQ(c->calls, 2);
  EXPECT_EQ(tm->Count(), 3u);
}

using Attach = CoreTest;

struct Service : engine::Behaviour {};

TEST_F(Attach, HostsRegistryAndDestruction) {
  // The registry is static and may still hold entries from earlier tests, which would upset the
  // counts below.
  MyComponentCtrl::DestoryAllObj();
  Frames(1);
  auto* parent = engine::GameObject::Create("Parent");
  auto* s = MyComponentCtrl::Attach<Service>("_Svc", false, parent);
  EXPECT_EQ(s->gameObject(), parent);  // the component goes onto the parent itself
  // A second attach under the same name returns the existing component instead of adding another.
  EXPECT_EQ(MyComponentCtrl::Attach<Service>("_Svc", false, parent), s);
  EXPECT_EQ(parent->GetComponents<Service>().size(), 1u);

  auto* elsewhere = engine::GameObject::Create("_Dialogue");
  // An object with the service's name is already in the scene; this call must adopt it as the host
  // and leave it without a parent.
  auto* d = MyComponentCtrl::Attach<Service>("_Dialogue", true, nullptr, false, true);
  EXPECT_EQ(d->gameObject(), elsewhere);
  EXPECT_EQ(elsewhere->transform()->parent(), nullptr);

  auto* fresh = MyComponentCtrl::Attach<Service>("_New", true, parent, true);
  EXPECT_EQ(fresh->gameObject()->transform()->parent(), parent->transform());

  // This reference turns false when the object is destroyed, whereas the plain pointer must not be
  // used after that.
  engine::Ref<engine::GameObject> p(parent);
  MyComponentCtrl::DestoryObj("_Svc");
  // The destruction is checked after a frame has passed.
  Frames(1);
  EXPECT_FALSE(p);  // the registered host was the parent
  EXPECT_EQ(MyComponentCtrl::Registered("_Svc"), nullptr);
  EXPECT_EQ(MyComponentCtrl::Registered("_New"), nullptr);  // went with its parent; entry kept
  // Three names were registered and one was taken out: "_Dialogue" and the dead "_New" are left.
  EXPECT_EQ(MyComponentCtrl::Count(), 2u);
  MyComponentCtrl::DestoryAllObj();
  EXPECT_EQ(MyComponentCtrl::Count(), 0u);
  // Clearing an already empty registry must do no harm.
  MyComponentCtrl::DestoryAllObj();
}

using Entry = CoreTest;

// Run at normal speed and with time stopped: at scale 0 game time stands still, so the objects
// must stay inactive however many frames pass.
TEST_F(Entry, LazyMainActivatesAfterTwoSecondsOfGameTime) {
  for (float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    // Removes the objects of the previous pass, so each scale starts from an empty scene.
    Clean();
    auto* skill = engine::GameObject::Create("skill");
    auto* gm = engine::GameObject::Create("gm");
    skill->SetActive(false);
    gm->SetActive(false);
    std::vector<std::string> order;
    auto* lazy = engine::GameObject::Create("lazy")->AddComponent<LazyMain>();
    lazy->skillObj = engine::Ref<engine::GameObject>(skill);
    lazy->gameManager = engine::Ref<engine::GameObject>(gm);
    engine::Time::SetTimeScale(scale);
    // 110 frames are about 1.83 s, still short of the two seconds; the 20 that follow make it
    // about 2.17 s.
    Frames(110, 1.0f / 60.0f);
    EXPECT_FALSE(skill->activeSelf());
    Frames(20, 1.0f / 60.0f);
    EXPECT_EQ(skill->activeSelf(), scale > 0.0f);
    EXPECT_EQ(gm->activeSelf(), scale > 0.0f);
  }
}

// The two objects come from the scene that carries the deferred start.
TEST_F(Entry, LazyMainTakesItsObjectsFromItsScene) {
  Clean();
  // Makes the type name "LazyMain" known, so that the scene's component entry can be turned into
  // an object.
  LazyMain::Register();
  auto d = engine::SceneDescription::Parse(R"({"format": 1, "name": "Scenes_Lazy", "roots": [
    {"name": "Lazy", "components": [{"type": "LazyMain", "gameManager": "/GameManager", "skillObj": "/Skills"}]},
    {"name": "GameManager", "active": false}, {"name": "Skills", "active": false}]})",
                                           "test");
  ASSERT_NE(d, nullptr);
  engine::SceneManager::RegisterScene("Scenes_Lazy", d);
  engine::SceneManager::LoadScene("Scenes_Lazy");
  engine::Time::SetTimeScale(1.0f);
  // Two frames are about 0.03 s: the references must be in place by then while both objects still
  // wait.
  Frames(2, 1.0f / 60.0f);
  auto* lazy = engine::GameObject::FindObjectOfType<LazyMain>();
  ASSERT_NE(lazy, nullptr);
  ASSERT_TRUE(lazy->gameManager);
  ASSERT_TRUE(lazy->skillObj);
  EXPECT_EQ(lazy->gameManager->name(), "GameManager");
  EXPECT_FALSE(lazy->skillObj->activeSelf());
  // With these the total is 127 frames, about 2.12 s, just past the delay.
  Frames(125, 1.0f / 60.0f);
  EXPECT_TRUE(lazy->skillObj->activeSelf());
  EXPECT_TRUE(lazy->gameManager->activeSelf());
}

TEST_F(Entry, BootStartsTheFacadeFromTheBootScene) {
  // Main switches the file logs on under the persistent folder: a test one.
  test_support::TempDir dir;
  const std::string persistent = engine::Application::persistentDataPath();
  engine::Application::SetPersistentDataPath(dir.str("persist"));
  // Cleans up on every way out, including an early return from ASSERT_NE. Declared after dir, it
  // is destroyed first, so the file logs are shut down and the path is put back before the folder
  // goes.
  struct Restore {
    std::string path;
    ~Restore() {
      util::FileLogDebug::Shutdown();
      engine::Application::SetPersistentDataPath(path);
    }
  } restore{persistent};
  // Starts listening before Boot, or the line written when the manager awakes would be missed.
  engine::LogCapture log;
  Boot();
  Frames(2);
  auto& f = AppFacade::Instance();
  auto* gm = f.GetManager<GameManager>(ManagerName::Game);
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->gameObject()->name(), "GameManager");
  EXPECT_NE(engine::GameObject::FindObjectOfType<AppView>(), nullptr);
  EXPECT_TRUE(log.Contains("===========> GameManager Awake"));
  EXPECT_TRUE(Main::LoggingConfigured());
  EXPECT_TRUE(util::DebugLog::IsEnable());
  EXPECT_TRUE(util::FileLogDebug::IsBuildLog());
  // A count above zero shows that the frames really drive the manager and that it was not merely
  // created.
  EXPECT_GT(gm->unscaledLogicFrame(), 0u);
}

// Needs no fixture, since it reads static values; the one thing it changes, the data path, is
// saved and put back.
TEST(AppConstants, ScriptValuesAndFrameworkRoot) {
  EXPECT_EQ(AppConst::ScriptValue::LuaBundleMode, 0);
  EXPECT_EQ(AppConst::ScriptValue::DebugMode, 0);
  EXPECT_EQ(AppConst::ScriptValue::LuaByteMode, 1);
  EXPECT_EQ(AppConst::GameFrameRate, 60);
  EXPECT_EQ(AppConst::DecryptKey, "decrypt_to_dpath_finish");
  const std::string before = engine::Application::dataPath();
  engine::Application::SetDataPath("/tmp/zq-data");
  EXPECT_EQ(AppConst::FrameworkRoot(), "/tmp/zq-data/ClientFramework");
  engine::Application::SetDataPath(before);
}

}  // namespace
}  // namespace core::testing
