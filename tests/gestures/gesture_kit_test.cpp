// The gesture hub on the engine's touches: records and their phases, the
// routing of each phase to a recognizer's handlers, the order of the
// recognizers and consumed touch starts, lost touches, registration, the
// screen scales, and the UI test at a gesture's start.
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "gesture_fixture.h"
#include "gestures/gk_tap_recognizer.h"

namespace {

using namespace gesturetest;
using gestures::GestureKit;
using gestures::GkAbstractGestureRecognizer;
using gestures::GkGestureRecognizerState;
using gestures::GkRect;
using gestures::GkTouchList;
using gestures::GkTapRecognizer;

// Logs each handler call with the finger ids it is given. While Possible,
// its began handler takes the first Began record inside its boundary and
// starts; it returns `consume` for an accepted start.
class Probe : public GkAbstractGestureRecognizer {
 public:
  Probe(std::string name, Log* log, bool consume = false) : name_(std::move(name)), log_(log), consume_(consume) {}
  const char* ClassName() const override { return "Probe"; }
  void AddHandler(Event, const void*, Handler) override {}
  void RemoveHandler(Event, const void*) override {}

 protected:
  bool handleTouchesBegan(GkTouchList& frame) override {
    Write("began", frame);
    if (state() != GkGestureRecognizerState::Possible) return false;
    for (const auto& t : frame)
      if (t->phase == engine::TouchPhase::Began && isInsideBoundary(*t)) {
        trackedTouches.push_back(t);
        set_state(GkGestureRecognizerState::Began);
        return consume_;
      }
    return false;
  }
  void handleTouchesMoved(GkTouchList& touches) override { Write("moved", touches); }
  void handleTouchesEnded(GkTouchList& touches) override {
    Write("ended", touches);
    for (const auto& t : touches)
      if (t->phase == engine::TouchPhase::Ended) untrack(t.get());
    if (trackedTouches.empty()) set_state(GkGestureRecognizerState::FailedOrEnded);
  }
  void fireGestureEvent() override {}

 private:
  void Write(const char* what, const GkTouchList& touches) {
    std::string s = name_ + "." + what;
    for (const auto& t : touches) s += " " + std::to_string(t->fingerId);
    log_->push_back(s);
  }
  std::string name_;
  Log* log_;
  bool consume_;
};

TEST_F(GestureTest, TheHubIsMadeOnceKeptAcrossLoadsAndScalesDesignUnits) {
  EXPECT_EQ(GestureKit::existing(), nullptr);
  GestureKit& hub = GestureKit::instance();
  EXPECT_EQ(&GestureKit::instance(), &hub);
  EXPECT_EQ(hub.gameObject()->name(), "GestureKit");
  EXPECT_EQ(hub.gameObject()->scene().name(), "DontDestroyOnLoad");
  ASSERT_EQ(hub.touchPool().size(), 2u);
  EXPECT_EQ(hub.touchPool()[1]->fingerId, 1);
  EXPECT_EQ(hub.touchPool()[1]->phase, engine::TouchPhase::Ended);
  // 1920 x 1080 over 320 x 180.
  EXPECT_EQ(hub.runtimeScaleModifier(), engine::Vector2(6, 6));
  EXPECT_FLOAT_EQ(hub.runtimeDistanceModifier(), 6.0f);
  EXPECT_FLOAT_EQ(hub.ScreenPixelsPerCm(), 100.0f);
  const GkRect r(10, 20, 30, 40);
  EXPECT_EQ(r.ToString(), "GkRect: x: 60, xMax: 240, y: 120, yMax: 360, width: 180, height: 240, center: (150.0, 240.0)");
  EXPECT_TRUE(r.contains({240, 360}));
  EXPECT_FALSE(r.contains({240.5f, 360}));
  const GkRect wider = r.copyWithExpansion(1, 2);
  EXPECT_FLOAT_EQ(wider.x, 54.0f);
  EXPECT_FLOAT_EQ(wider.height, 264.0f);
  hub.set_designTimeResolution({960, 540});
  EXPECT_EQ(hub.runtimeScaleModifier(), engine::Vector2(2, 2));
  hub.autoScaleRectsAndDistances = false;
  hub.set_designTimeResolution({960, 540});
  EXPECT_EQ(GkRect(1, 2, 3, 4).width, 3.0f);
}

TEST_F(GestureTest, TheHubAdoptsAPlacedHubAndSetsUpAnOrthographicCamera) {
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  auto* c = cam->AddComponent<engine::Camera>();
  c->orthographic = true;
  c->orthographicSize = 5.4f;
  auto* placed = engine::GameObject::Create("Placed")->AddComponent<GestureKit>();
  EXPECT_EQ(&GestureKit::instance(), placed);
  EXPECT_NEAR(placed->pixelsToKyrelUnitsMultiplier().x, 2.0f * c->aspect() * 5.4f / 1920.0f, 1e-7);
  EXPECT_NEAR(placed->pixelsToKyrelUnitsMultiplier().y, 0.01f, 1e-7);
  c->orthographic = false;
  engine::LogCapture logs;
  GestureKit::setupPixelsToKyrelUnitsMultiplierWithCamera(c);
  EXPECT_TRUE(logs.Contains(engine::LogType::Error,
                            "Attempting to setup kyrel pixel-to-units modifier with a non-orthographic camera"));
}

// A move or end drives only the recognizer that tracks that finger; each
// handler runs once per frame, triggered by the last record of its phase.
TEST_F(GestureTest, AFingersMoveOrEndDrivesOnlyTheRecognizerThatOwnsIt) {
  auto a = Add<Probe>("a", &log);
  auto b = Add<Probe>("b", &log);
  a->boundaryFrame = GkRect::Pixels(0, 0, 960, 1080);  // left half: finger 0
  b->boundaryFrame = GkRect::Pixels(960, 0, 960, 1080);  // right half: finger 1
  Down(0, 100, 100);
  Down(1, 1500, 100);
  Step();
  EXPECT_EQ(log, (Log{"a.began 0 1", "b.began 0 1"}));
  log.clear();
  Move(1, 1510, 100);
  Step();
  EXPECT_EQ(log, (Log{"b.moved 1"}));
  log.clear();
  Move(0, 110, 100);
  Move(1, 1520, 100);
  Step();
  EXPECT_EQ(log, (Log{"a.moved 0", "b.moved 1"}));
  log.clear();
  Up(1, 1520, 100);
  Step();
  EXPECT_EQ(log, (Log{"b.ended 1"}));
  log.clear();
  Move(0, 120, 100);
  Step();
  Up(0, 120, 100);
  Step();
  EXPECT_EQ(log, (Log{"a.moved 0", "a.ended 0"}));
}

// A start outside the boundary neither starts the recognizer nor runs the
// UI test; the one inside, nearest the end of the list, does.
TEST_F(GestureTest, OnlyAStartInsideTheBoundaryStartsARecognizer) {
  auto a = Add<Probe>("a", &log);
  a->boundaryFrame = GkRect::Pixels(0, 0, 960, 1080);
  Down(0, 100, 100);
  Down(1, 1500, 100);
  Step();
  EXPECT_EQ(log, (Log{"a.began 0 1"}));
  log.clear();
  Up(0, 100, 100);
  Up(1, 1500, 100);
  Step();
  EXPECT_EQ(log, (Log{"a.ended 0"}));
  log.clear();
  Down(1, 1500, 100);
  Step();
  EXPECT_TRUE(log.empty());
}

// A recognizer with a non-zero zIndex runs first and, when it accepts,
// hides that frame's starts from the ones after it; with zIndex 0 it shares.
TEST_F(GestureTest, AConsumingRecognizerRunsFirstAndHidesTheStart) {
  auto low = Add<Probe>("low", &log);
  auto high = std::make_shared<Probe>("high", &log, true);
  high->zIndex = 3;
  GestureKit::addGestureRecognizer(high);
  ASSERT_EQ(GestureKit::instance().recognizers().front(), high);
  Down(0, 100, 100);
  Step();
  EXPECT_EQ(log, (Log{"high.began 0"}));
  EXPECT_EQ(low->state(), GkGestureRecognizerState::Possible);
  log.clear();
  Up(0, 100, 100);
  Step();
  EXPECT_EQ(log, (Log{"high.ended 0"}));

  GestureKit::removeGestureRecognizer(high);
  auto sharing = std::make_shared<Probe>("sharing", &log, true);
  GestureKit::addGestureRecognizer(sharing);
  log.clear();
  Down(0, 100, 100);
  Step();
  EXPECT_EQ(log, (Log{"low.began 0", "sharing.began 0"}));
}

TEST_F(GestureTest, AThirdFingerNeverReachesARecognizerAndACancelIsAnEnd) {
  auto a = Add<Probe>("a", &log);
  Down(0, 100, 100);
  Down(2, 300, 300);
  Step();
  Move(2, 310, 300);
  Step();
  EXPECT_EQ(log, (Log{"a.began 0"}));
  engine::Input::InjectPointerCancel(0);
  Step();
  EXPECT_EQ(log, (Log{"a.began 0", "a.ended 0"}));
  EXPECT_EQ(GestureKit::instance().touchPool()[0]->phase, engine::TouchPhase::Ended);
}

// Touches that vanish without an end are ended by the hub in the next frame
// without touches, one warning each, and reach the recognizers as ends.
TEST_F(GestureTest, LostTouchesAreEndedWithAWarning) {
  auto a = Add<Probe>("a", &log);
  Down(0, 100, 100);
  Down(1, 200, 100);
  Step();
  Step();
  engine::LogCapture logs;
  engine::Input::Reset();  // the platform forgets its touches
  Step();
  EXPECT_EQ(logs.Count(engine::LogType::Warning), 2u);
  EXPECT_TRUE(logs.Contains("found touch Kyrel forgot to end with phase: Stationary"));
  EXPECT_EQ(log, (Log{"a.began 0 1", "a.ended 0"}));
  EXPECT_FALSE(GestureKit::instance().hadTouches());
  Step();
  EXPECT_EQ(logs.Count(engine::LogType::Warning), 2u);
}

// Removing what was never added (or twice) is a warning and changes
// nothing; removing resets; removing all does not; a hub that does not
// update itself gets its passes from updateTouches.
TEST_F(GestureTest, RegistrationRemovalAndManualPasses) {
  auto tap = std::make_shared<GkTapRecognizer>();
  engine::LogCapture logs;
  GestureKit::removeGestureRecognizer(tap);  // no hub yet: nothing
  EXPECT_TRUE(logs.lines().empty());
  GestureKit::addGestureRecognizer(tap);
  Down(0, 100, 100);
  Step();
  EXPECT_EQ(tap->state(), GkGestureRecognizerState::Began);
  GestureKit::removeGestureRecognizer(tap);
  EXPECT_EQ(tap->state(), GkGestureRecognizerState::Possible);
  EXPECT_TRUE(tap->trackedTouches.empty());
  GestureKit::removeGestureRecognizer(tap);
  EXPECT_TRUE(logs.Contains(engine::LogType::Warning,
                            "Trying to remove gesture recognizer that has not been added: [GkTapRecognizer] state: "
                            "Possible, location: (0.0, 0.0), zIndex: 0"));
  EXPECT_EQ(logs.Count(engine::LogType::Error), 0u);
  Up(0, 100, 100);
  Step();

  GestureKit::addGestureRecognizer(tap);
  GestureKit::instance().shouldAutoUpdateTouches = false;
  Down(0, 100, 100);
  Step();
  EXPECT_EQ(tap->state(), GkGestureRecognizerState::Possible);
  GestureKit::updateTouches();
  EXPECT_EQ(tap->state(), GkGestureRecognizerState::Began);
  GestureKit::removeAllGestureRecognizers();
  EXPECT_TRUE(GestureKit::instance().recognizers().empty());
  EXPECT_EQ(tap->state(), GkGestureRecognizerState::Began);
}

// Handlers may unregister recognizers, their own included, inside a pass,
// even dropping the last reference to the recognizer that is running; the
// recognizers after it still get that frame (the second tap its finger's end).
TEST_F(GestureTest, HandlersMayUnregisterDuringAPass) {
  auto first = std::make_shared<GkTapRecognizer>();
  auto second = std::make_shared<GkTapRecognizer>();
  GestureKit::addGestureRecognizer(first);
  GestureKit::addGestureRecognizer(second);
  int secondTaps = 0;
  first->gestureRecognizedEvent.Add(&log, [&](GkTapRecognizer&) {
    log.push_back("first");
    GestureKit::removeGestureRecognizer(first);
    first.reset();
  });
  second->gestureRecognizedEvent.Add(&secondTaps, [&](GkTapRecognizer&) { ++secondTaps; });
  TapAt(100, 100);
  EXPECT_EQ(log, (Log{"first"}));
  EXPECT_EQ(secondTaps, 1);
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 1u);
  TapAt(100, 100);
  EXPECT_EQ(secondTaps, 2);
}

// A recognizer registered twice is listed twice but runs once a frame.
TEST_F(GestureTest, ARecognizerAddedTwiceRunsOnceAFrame) {
  auto a = std::make_shared<Probe>("a", &log);
  GestureKit::addGestureRecognizer(a);
  GestureKit::addGestureRecognizer(a);
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 2u);
  Down(0, 100, 100);
  Step();
  Move(0, 120, 100);
  Step();
  EXPECT_EQ(log, (Log{"a.began 0", "a.moved 0"}));
  GestureKit::removeGestureRecognizer(a);
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 1u);
}

TEST(GkEvents, RunInOrderAndRemoveTheLastSubscriptionOfATarget) {
  struct Owner {
    Log* log;
    void On(GkTapRecognizer&) { log->push_back("member"); }
  };
  Log log;
  Owner owner{&log};
  gestures::GkEvent<GkTapRecognizer> ev;
  GkTapRecognizer sender;
  int key = 0;
  ev.Add(&key, [&](GkTapRecognizer&) { log.push_back("one"); });
  ev.Add<&Owner::On>(&owner);
  ev.Add(&key, [&](GkTapRecognizer&) {
    log.push_back("two");
    ev.Remove(&key);  // itself: not run again
    ev.Add(&key, [&](GkTapRecognizer&) { log.push_back("three"); });  // waits for the next raise
  });
  ev.Raise(sender);
  EXPECT_EQ(log, (Log{"one", "member", "two"}));
  log.clear();
  ev.Remove(&owner);  // not the member subscription (that one has a method)
  ev.Raise(sender);
  EXPECT_EQ(log, (Log{"one", "member", "three"}));
  ev.Remove<&Owner::On>(&owner);
  ev.Remove(&key);
  log.clear();
  ev.Raise(sender);
  EXPECT_EQ(log, (Log{"one"}));
  EXPECT_EQ(ev.size(), 1u);
}

// ---- the UI test ----------------------------------------------------------------

class GestureOverUi : public GestureTest {
 protected:
  void SetUp() override {
    GestureTest::SetUp();
    canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    // A panel covering the screen's lower-left corner and a button at the centre.
    corner = AddRect("Corner", {-860, -440}, {200, 200});
    button = AddRect("Button", {0, 0}, {200, 100});
    system = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    tap = Add<GkTapRecognizer>();
    tap->gestureRecognizedEvent.Add(&log, [&](GkTapRecognizer& r) {
      log.push_back(std::string(r.isOnUI ? "on UI " : "on the scene ") +
                    (r.isOnUI_Obj ? r.isOnUI_Obj->name() : std::string("-")));
    });
  }
  engine::GameObject* AddRect(const std::string& name, engine::Vector2 centre, engine::Vector2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(canvas->transform(), false);
    go->rectTransform()->SetAnchoredPosition(centre);
    go->rectTransform()->SetSizeDelta(size);
    go->AddComponent<engine::Image>();
    return go;
  }

  engine::GameObject* canvas = nullptr;
  engine::GameObject* corner = nullptr;
  engine::GameObject* button = nullptr;
  engine::EventSystem* system = nullptr;
  std::shared_ptr<GkTapRecognizer> tap;
};

// The element found is the one under the finger that starts the gesture,
// not whatever lies at the screen's origin.
TEST_F(GestureOverUi, FindsTheElementUnderTheTouch) {
  TapAt(960, 540);
  TapAt(1500, 800);
  TapAt(50, 50);
  EXPECT_EQ(log, (Log{"on UI Button", "on the scene -", "on UI Corner"}));
}

TEST_F(GestureOverUi, ExcludedModulesAndTheSelectedElement) {
  GkAbstractGestureRecognizer::AddExcludeUIModuleList("Canvas");
  GkAbstractGestureRecognizer::AddExcludeUIModuleList("Canvas");
  EXPECT_EQ(GkAbstractGestureRecognizer::excludedUIModules().size(), 1u);
  TapAt(960, 540);
  system->SetSelectedGameObject(corner);
  TapAt(960, 540);
  EXPECT_EQ(log, (Log{"on UI -", "on UI Corner"}));
}

// A second finger resting on the UI does not make a tap on the scene an
// UI tap: the test asks about the finger that starts the gesture.
TEST_F(GestureOverUi, AnotherFingerOnTheUiDoesNotCount) {
  tap->boundaryFrame = GkRect::Pixels(1200, 0, 720, 1080);
  Down(1, 960, 540);
  Step();
  TapAt(1500, 800);
  EXPECT_EQ(log, (Log{"on the scene -"}));
}

TEST_F(GestureOverUi, WithoutAnEventSystemTheFlagsKeepTheirValues) {
  TapAt(960, 540);
  engine::Object::DestroyImmediate(system->gameObject());
  TapAt(1500, 800);
  EXPECT_EQ(log, (Log{"on UI Button", "on UI Button"}));
}

}  // namespace
