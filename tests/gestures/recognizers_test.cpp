// The recognizers on injected touches: a table of gestures with the events
// every recognizer reports, in order, and each recognizer's own edge cases.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/input_manager.h"
#include "engine/objects/gameobject.h"
#include "gesture_fixture.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_swipe_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "gestures/install.h"

namespace {

using namespace gesturetest;
using gestures::GestureKit;
using gestures::GkAnyTouchRecognizer;
using gestures::GkGestureRecognizerState;
using gestures::GkPanRecognizer;
using gestures::GkRect;
using gestures::GkSwipeDirection;
using gestures::GkSwipeRecognizer;
using gestures::GkTapRecognizer;
using gestures::GkTouchPadRecognizer;

// One step of a gesture: a finger down, moved, up or cancelled at a point,
// or a frame of 0.1 s.
struct Act {
  char kind;  // 'D', 'M', 'U', 'C', 'F'
  int id = 0;
  float x = 0.0f, y = 0.0f;
};
Act D(int id, float x, float y) { return {'D', id, x, y}; }
Act M(int id, float x, float y) { return {'M', id, x, y}; }
Act U(int id, float x, float y) { return {'U', id, x, y}; }
Act C(int id) { return {'C', id}; }
const Act F{'F'};

struct GestureCase {
  const char* name;
  std::vector<Act> acts;
  Log expected;
};

void Play(const std::vector<Act>& acts) {
  for (const Act& a : acts) {
    switch (a.kind) {
      case 'D': engine::Input::InjectPointerDown(a.id, {a.x, a.y}); break;
      case 'M': engine::Input::InjectPointerMove(a.id, {a.x, a.y}); break;
      case 'U': engine::Input::InjectPointerUp(a.id, {a.x, a.y}); break;
      case 'C': engine::Input::InjectPointerCancel(a.id); break;
      default: engine::Engine::Get().Step(0.1f); break;
    }
  }
}

class GestureTable : public GestureTest, public ::testing::WithParamInterface<GestureCase> {};

// The recognizers a scene would hold: a tap, a double tap, a pan (0.5 cm),
// a swipe (2 cm) and a touch pad over the whole screen, in that order.
TEST_P(GestureTable, GivesTheRecognizersEventsInOrder) {
  auto tap = Add<GkTapRecognizer>();
  auto tap2 = Add<GkTapRecognizer>();
  tap2->numberOfTapsRequired = 2;
  auto pan = Add<GkPanRecognizer>(0.5f);
  auto swipe = Add<GkSwipeRecognizer>(2.0f);
  auto pad = Add<GkTouchPadRecognizer>(GkRect::FullScreen());
  tap->gestureRecognizedEvent.Add(&log, [&](GkTapRecognizer& r) {
    log.push_back(Fmt("tap (%.1f, %.1f)", r.touchLocation().x, r.touchLocation().y));
  });
  tap2->gestureRecognizedEvent.Add(&log, [&](GkTapRecognizer& r) {
    log.push_back(Fmt("double tap (%.1f, %.1f)", r.touchLocation().x, r.touchLocation().y));
  });
  pan->gestureRecognizedEvent.Add(&log, [&](GkPanRecognizer& r) {
    log.push_back(Fmt("pan (%.1f, %.1f)", r.deltaTranslation.x, r.deltaTranslation.y));
  });
  pan->gestureCompleteEvent.Add(&log, [&](GkPanRecognizer&) { log.push_back("pan end"); });
  swipe->gestureRecognizedEvent.Add(&log, [&](GkSwipeRecognizer& r) {
    log.push_back(std::string("swipe ") + gestures::ToString(r.completedSwipeDirection()) +
                  Fmt(" %.1f cm/s", r.swipeVelocity()));
  });
  pad->gestureRecognizedEvent.Add(&log, [&](GkTouchPadRecognizer& r) {
    log.push_back(Fmt("pad (%.2f, %.2f)", r.value.x, r.value.y));
  });
  pad->gestureCompleteEvent.Add(&log, [&](GkTouchPadRecognizer&) { log.push_back("pad end"); });

  Play(GetParam().acts);
  EXPECT_EQ(log, GetParam().expected);
}

// The screen's centre is (960, 540); 100 pixels are a centimetre; the pad's
// half sizes are 960 and 540 pixels.
INSTANTIATE_TEST_SUITE_P(
    Gestures, GestureTable,
    ::testing::Values(
        // Down and up in place: a tap where the finger lifts; the pad reports
        // once at the down and ends at the up.
        GestureCase{"Tap",
                    {D(0, 960, 540), F, U(0, 960, 540), F},
                    {"pad (0.00, 0.00)", "tap (960.0, 540.0)", "pad end"}},
        // A touch the system cancels is no tap: the pad ends as at an up.
        GestureCase{"CancelledTap",
                    {D(0, 960, 540), F, C(0), F, F},
                    {"pad (0.00, 0.00)", "pad end"}},
        // A cancelled first tap starts no double tap: the next tap is a first.
        GestureCase{"CancelledThenTap",
                    {D(0, 960, 540), F, C(0), F, D(0, 960, 540), F, U(0, 960, 540), F},
                    {"pad (0.00, 0.00)", "pad end", "pad (0.00, 0.00)", "tap (960.0, 540.0)", "pad end"}},
        // Two taps of one finger within 0.5 s of the first down.
        GestureCase{"DoubleTap",
                    {D(0, 960, 540), F, U(0, 960, 540), F, D(0, 960, 540), F, U(0, 960, 540), F},
                    {"pad (0.00, 0.00)", "tap (960.0, 540.0)", "pad end", "pad (0.00, 0.00)", "tap (960.0, 540.0)",
                     "double tap (960.0, 540.0)", "pad end"}},
        // 0.48 cm a frame: the pan reports from the move that brings its path
        // to 0.5 cm, with that move's step; the tap fails past 1 cm; the
        // stroke is too short for a swipe.
        GestureCase{"Pan",
                    {D(0, 960, 540), F, M(0, 1008, 540), F, M(0, 1056, 540), F, M(0, 1104, 540), F,
                     U(0, 1104, 540), F},
                    {"pad (0.00, 0.00)", "pad (0.05, 0.00)", "pan (48.0, 0.0)", "pad (0.10, 0.00)",
                     "pan (48.0, 0.0)", "pad (0.15, 0.00)", "pan end", "pad end"}},
        // Two fingers spreading about the centre: their mean stays put, so
        // the pan never travels and the pad reads the centre; the fingers
        // move too far for a tap and the swipe follows the first finger.
        GestureCase{"Pinch",
                    {D(0, 864, 540), D(1, 1056, 540), F, M(0, 792, 540), M(1, 1128, 540), F, M(0, 720, 540),
                     M(1, 1200, 540), F, U(0, 720, 540), U(1, 1200, 540), F},
                    {"pad (0.00, 0.00)", "pad (0.00, 0.00)", "pad (0.00, 0.00)", "pad end"}},
        // 1 cm a frame to the right: the swipe is recognized in the frame in
        // which its chord reaches 2 cm (0.2 s after its first sample), the
        // pan goes on until the finger lifts.
        GestureCase{"Swipe",
                    {D(0, 960, 540), F, M(0, 1060, 540), F, M(0, 1160, 540), F, M(0, 1260, 540), F,
                     U(0, 1260, 540), F},
                    {"pad (0.00, 0.00)", "pan (100.0, 0.0)", "pad (0.10, 0.00)", "pan (100.0, 0.0)",
                     "swipe Right 10.0 cm/s", "pad (0.21, 0.00)", "pan (100.0, 0.0)", "pad (0.31, 0.00)", "pan end",
                     "pad end"}},
        // A finger held still off the centre for 0.6 s: the pad reports its
        // value once, at the down, and ends at the up; the hold is too long
        // for a tap.
        GestureCase{"TouchPad",
                    {D(0, 1440, 270), F, F, F, F, F, F, U(0, 1440, 270), F},
                    {"pad (0.50, -0.50)", "pad end"}}),
    [](const ::testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

// ---- tap ----------------------------------------------------------------------

struct TapMove {
  const char* name;
  float dx, dy;
  bool taps;
};

class TapMovement : public GestureTest, public ::testing::WithParamInterface<TapMove> {};

// The movement test is per axis and strictly greater than 1 cm.
TEST_P(TapMovement, FailsOnlyBeyondTheLimitOnAnAxis) {
  auto tap = Add<GkTapRecognizer>(0.5f, 1.0f);
  int taps = 0;
  tap->gestureRecognizedEvent.Add(&taps, [&](GkTapRecognizer&) { ++taps; });
  const TapMove& c = GetParam();
  Down(0, 500, 500);
  Step();
  Move(0, 500 + c.dx, 500 + c.dy);
  Step();
  Up(0, 500 + c.dx, 500 + c.dy);
  Step();
  EXPECT_EQ(taps, c.taps ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Taps, TapMovement,
                         ::testing::Values(TapMove{"ExactlyOneCentimetre", 100.0f, 0.0f, true},
                                           TapMove{"DiagonalOf1Point2", 84.85f, 84.85f, true},
                                           TapMove{"OnePointFiveAlongY", 0.0f, -150.0f, false}),
                         [](const ::testing::TestParamInfo<TapMove>& info) { return std::string(info.param.name); });

TEST_F(GestureTest, ATapHeldTooLongIsNoTapAndTheEventSeesTheRecognizedState) {
  auto tap = Add<GkTapRecognizer>();
  std::vector<std::string> seen;
  tap->gestureRecognizedEvent.Add(&seen, [&](GkTapRecognizer& r) {
    seen.push_back(std::string(gestures::ToString(r.state())) + " tracked " + std::to_string(r.trackedTouches.size()));
  });
  Down(0, 300, 300);
  for (int i = 0; i < 6; ++i) Step();
  Up(0, 300, 300);
  Step();
  EXPECT_TRUE(seen.empty());
  TapAt(300, 300);
  EXPECT_EQ(seen, (Log{"Recognized tracked 1"}));
  EXPECT_EQ(tap->state(), GkGestureRecognizerState::Possible);
  EXPECT_TRUE(tap->trackedTouches.empty());
}

// The other finger's end is not this tap's end: the tap waits for its own
// finger (finger 0, the first down in the frame).
TEST_F(GestureTest, ATapCountsOnlyTheEndOfItsOwnFinger) {
  auto tap = Add<GkTapRecognizer>();
  Log where;
  tap->gestureRecognizedEvent.Add(&where, [&](GkTapRecognizer& r) {
    where.push_back(Fmt("(%.0f, %.0f)", r.touchLocation().x, r.touchLocation().y));
  });
  Down(0, 100, 100);
  Down(1, 900, 900);
  Step();
  Up(1, 900, 900);
  Step();
  EXPECT_TRUE(where.empty());
  Up(0, 110, 100);
  Step();
  EXPECT_EQ(where, (Log{"(110, 100)"}));
}

TEST_F(GestureTest, ADoubleTapWhoseSecondTapEndsLateFails) {
  auto tap2 = Add<GkTapRecognizer>();
  tap2->numberOfTapsRequired = 2;
  int taps = 0;
  tap2->gestureRecognizedEvent.Add(&taps, [&](GkTapRecognizer&) { ++taps; });
  TapAt(400, 400);
  Down(0, 400, 400);
  Step();
  Step();
  Step();
  Step();  // 0.5 s after the first down
  Up(0, 400, 400);
  Step();
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(tap2->state(), GkGestureRecognizerState::Possible);
}

// ---- pan ----------------------------------------------------------------------

TEST_F(GestureTest, APanShortOfItsDistanceReportsNothing) {
  auto pan = Add<GkPanRecognizer>(0.5f);
  pan->gestureRecognizedEvent.Add(&log, [&](GkPanRecognizer&) { log.push_back("pan"); });
  pan->gestureCompleteEvent.Add(&log, [&](GkPanRecognizer&) { log.push_back("end"); });
  Down(0, 500, 500);
  Step();
  Move(0, 520, 500);
  Step();
  Move(0, 540, 500);
  Step();
  Up(0, 540, 500);
  Step();
  EXPECT_TRUE(log.empty());
}

// Logs each report of the pan as "pan (dx, dy) n=fingers" and its end as
// "end at (x, y)".
static void LogPanSteps(GkPanRecognizer& pan, Log& log) {
  pan.gestureRecognizedEvent.Add(&log, [&log](GkPanRecognizer& r) {
    log.push_back(Fmt("pan (%.0f, %.0f)", r.deltaTranslation.x, r.deltaTranslation.y) +
                  " n=" + std::to_string(r.trackedTouches.size()));
  });
  pan.gestureCompleteEvent.Add(&log, [&log](GkPanRecognizer& r) {
    log.push_back(Fmt("end at (%.0f, %.0f)", r.endPoint().x, r.endPoint().y));
  });
}

// A second finger joins a one-finger pan (the maximum is 2): the pan goes on
// without a jump, reports once more when one finger lifts and continues
// with the other, whose next step does not include the jump either.
TEST_F(GestureTest, ASecondFingerJoinsAPanAndOneLiftingKeepsItGoing) {
  auto pan = Add<GkPanRecognizer>(0.5f);
  LogPanSteps(*pan, log);
  Down(0, 100, 100);
  Step();
  Move(0, 200, 100);
  Step();
  Down(1, 300, 300);
  Step();
  Move(0, 220, 100);
  Move(1, 320, 300);
  Step();
  Up(1, 320, 300);
  Step();
  Move(0, 230, 100);
  Step();
  Up(0, 230, 100);
  Step();
  EXPECT_EQ(log, (Log{"pan (100, 0) n=1", "pan (20, 0) n=2", "pan (20, 0) n=1", "pan (10, 0) n=1",
                      "end at (230, 100)"}));
  // The second finger's start set it to the first record of that frame.
  EXPECT_EQ(pan->startPoint(), engine::Vector2(200, 100));
}

// A finger lifting while enough remain does not report a pan still short of
// its distance (a lifted finger is no movement): it keeps waiting, and ends
// unreported when the last finger lifts.
TEST_F(GestureTest, AFingerLiftingFromAPanShortOfItsDistanceDoesNotReportIt) {
  auto pan = Add<GkPanRecognizer>(0.5f);
  LogPanSteps(*pan, log);
  Down(0, 100, 100);
  Down(1, 300, 100);
  Step();
  ASSERT_EQ(pan->state(), GkGestureRecognizerState::Began);
  Up(1, 300, 100);
  Step();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pan->state(), GkGestureRecognizerState::Began);
  Up(0, 100, 100);
  Step();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("pan ", 0) == 0; }), 0);
}

// Fingers reported far outside the screen (a device's slip): two fingers
// both at 3e38 stand at a mean of 3e38, and a step from there to -3e38 is
// longer than a float holds: the pan reports it at the float's limit, a
// number, and its next step is measured from where the fingers are.
TEST_F(GestureTest, APanOfFingersFarOutsideTheScreenReportsNumbers) {
  const float far = 3.0e38f, top = std::numeric_limits<float>::max();
  auto pan = Add<GkPanRecognizer>(0.5f);
  std::vector<engine::Vector2> locations, steps;
  pan->gestureRecognizedEvent.Add(&log, [&](GkPanRecognizer& r) {
    locations.push_back(r.touchLocation());
    steps.push_back(r.deltaTranslation);
    EXPECT_TRUE(std::isfinite(r.deltaTranslationCm));
  });
  Down(0, 100, 100);
  Down(1, 300, 100);
  Step();
  const float back = -far + 1e32f;  // 1e32 back, to the nearest float there
  for (float x : {far, -far, back}) {
    Move(0, x, 100);
    Move(1, x, 100);
    Step();
  }
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(locations[0], engine::Vector2(far, 100));
  EXPECT_EQ(steps[0], engine::Vector2(far - 200, 0));
  EXPECT_EQ(locations[1], engine::Vector2(-far, 100));
  EXPECT_EQ(steps[1], engine::Vector2(-top, 0));
  EXPECT_EQ(steps[2], engine::Vector2(static_cast<float>(static_cast<double>(back) + static_cast<double>(far)), 0));
}

// A finger beyond the maximum drops the pan; a pan that was reporting still
// reports its end then, and a new pan starts only at the next touch start.
TEST_F(GestureTest, ADroppedPanReportsItsCompletion) {
  auto pan = Add<GkPanRecognizer>(0.5f);
  pan->maximumNumberOfTouches = 1;
  pan->gestureRecognizedEvent.Add(&log, [&](GkPanRecognizer&) { log.push_back("pan"); });
  pan->gestureCompleteEvent.Add(&log, [&](GkPanRecognizer&) { log.push_back("end"); });
  Down(0, 100, 100);
  Step();
  Move(0, 200, 100);
  Step();
  Down(1, 500, 500);
  Step();
  EXPECT_EQ(log, (Log{"pan", "end"}));
  EXPECT_EQ(pan->state(), GkGestureRecognizerState::Possible);
  Move(0, 300, 100);
  Move(1, 600, 500);
  Step();
  EXPECT_EQ(log, (Log{"pan", "end"}));
}

// A recognizer restarted in the middle of a gesture (out of the hub, as an
// owner that starts its touches afresh does) is as a new one made with the
// same figures: settings, state and fingers as constructed, no handlers,
// and from then on the same events as a new recognizer's, both for the
// rest of the old gesture and for new ones.
TEST_F(GestureTest, ARecognizerRestartedMidGestureActsAsANewOne) {
  auto tap = Add<GkTapRecognizer>(0.5f, 1.0f);
  auto pan = Add<GkPanRecognizer>(0.5f);
  auto pad = Add<GkTouchPadRecognizer>(GkRect::FullScreen());
  pan->maximumNumberOfTouches = 3;
  pan->set_minDistanceToPanCm(0.1f);
  pan->MoveIsCheckStationary = true;
  pad->inputCurve = [](float t) { return t * t; };
  tap->zIndex = 0;
  tap->gestureRecognizedEvent.Add(&log, [&](GkTapRecognizer&) { log.push_back("old tap"); });
  pan->gestureRecognizedEvent.Add(&log, [&](GkPanRecognizer&) { log.push_back("old pan"); });
  pad->gestureRecognizedEvent.Add(&log, [&](GkTouchPadRecognizer&) { log.push_back("old pad"); });
  Down(0, 960, 540);
  Step();
  Move(0, 1000, 540);
  Step();
  ASSERT_EQ(tap->state(), GkGestureRecognizerState::Began);
  ASSERT_EQ(pan->state(), GkGestureRecognizerState::RecognizedAndStillRecognizing);
  ASSERT_EQ(pad->state(), GkGestureRecognizerState::RecognizedAndStillRecognizing);
  log.clear();

  for (const auto& r : std::initializer_list<std::shared_ptr<gestures::GkAbstractGestureRecognizer>>{tap, pan, pad})
    GestureKit::removeGestureRecognizer(r);
  tap->Restart(0.5f, 1.0f);
  pan->Restart(0.5f);
  pad->Restart(GkRect::FullScreen());
  const GkTapRecognizer newTap(0.5f, 1.0f);
  const GkPanRecognizer newPan(0.5f);
  EXPECT_EQ(tap->ToString(), newTap.ToString());
  EXPECT_EQ(pan->ToString(), newPan.ToString());
  for (const auto* r : {static_cast<const gestures::GkAbstractGestureRecognizer*>(tap.get()),
                        static_cast<const gestures::GkAbstractGestureRecognizer*>(pan.get()),
                        static_cast<const gestures::GkAbstractGestureRecognizer*>(pad.get())}) {
    EXPECT_EQ(r->state(), GkGestureRecognizerState::Possible) << r->ClassName();
    EXPECT_TRUE(r->trackedTouches.empty()) << r->ClassName();
    EXPECT_FALSE(r->MoveIsCheckStationary) << r->ClassName();
  }
  EXPECT_TRUE(tap->gestureRecognizedEvent.empty());
  EXPECT_TRUE(pan->gestureRecognizedEvent.empty());
  EXPECT_EQ(pan->maximumNumberOfTouches, 2);
  EXPECT_FLOAT_EQ(pan->minDistanceToPanCm(), 0.5f);
  EXPECT_FALSE(tap->boundaryFrame.has_value());
  EXPECT_TRUE(pad->boundaryFrame.has_value());
  EXPECT_FLOAT_EQ(pad->inputCurve(0.5f), 0.5f);
  EXPECT_EQ(pad->value, engine::Vector2(0.0f));

  // Back in the hub, beside new ones: both report alike.
  Log fresh;
  auto hook = [](auto& r, Log& out, const char* name) {
    using R = std::remove_reference_t<decltype(*r)>;
    r->gestureRecognizedEvent.Add(&out, [&out, name = std::string(name)](R& g) {
      out.push_back(name + Fmt(" (%.0f, %.0f)", g.touchLocation().x, g.touchLocation().y));
    });
  };
  for (const auto& r : std::initializer_list<std::shared_ptr<gestures::GkAbstractGestureRecognizer>>{tap, pan, pad})
    GestureKit::addGestureRecognizer(r);
  auto tap2 = Add<GkTapRecognizer>(0.5f, 1.0f);
  auto pan2 = Add<GkPanRecognizer>(0.5f);
  auto pad2 = Add<GkTouchPadRecognizer>(GkRect::FullScreen());
  hook(tap, log, "tap");
  hook(pan, log, "pan");
  hook(pad, log, "pad");
  hook(tap2, fresh, "tap");
  hook(pan2, fresh, "pan");
  hook(pad2, fresh, "pad");
  Move(0, 1100, 540);
  Step();
  Up(0, 1100, 540);
  Step();
  TapAt(500, 500);
  Down(1, 200, 200);
  Step();
  Move(1, 400, 200);
  Step();
  Up(1, 400, 200);
  Step();
  EXPECT_EQ(log, fresh);
  EXPECT_EQ(log, (Log{"pad (500, 500)", "tap (500, 500)", "pad (200, 200)", "pan (400, 200)", "pad (400, 200)"}));
}

TEST_F(GestureTest, APanWithStationaryChecksReportsAStillFingerEveryFrame) {
  auto pan = Add<GkPanRecognizer>(0.0f);
  pan->MoveIsCheckStationary = true;
  pan->gestureRecognizedEvent.Add(&log, [&](GkPanRecognizer& r) {
    log.push_back(Fmt("pan (%.0f, %.0f)", r.deltaTranslation.x, r.deltaTranslation.y));
  });
  Down(0, 100, 100);
  Step();
  Move(0, 110, 100);
  Step();
  Step();
  Step();
  EXPECT_EQ(log, (Log{"pan (10, 0)", "pan (0, 0)", "pan (0, 0)"}));
}

// ---- touch pad and any touch ------------------------------------------------

struct PadCase {
  const char* name;
  float x, y;
  bool squared;
  float vx, vy;
};

class TouchPadValues : public GestureTest, public ::testing::WithParamInterface<PadCase> {};

// A pad over the whole screen built from pixel sizes is centred on the
// screen: its centre gives 0, its edges the full range.
TEST_P(TouchPadValues, FollowTheFingerAroundTheScreenCentre) {
  const PadCase& c = GetParam();
  // The same pixel sizes taken as design units would put the centre far
  // beyond the screen's upper-right corner.
  EXPECT_GT(GkRect(0, 0, 1920, 1080).center().x, 1920.0f);
  auto pad = Add<GkTouchPadRecognizer>(GkRect::Pixels(0, 0, 1920, 1080));
  if (c.squared) pad->inputCurve = [](float t) { return t * t; };
  engine::Vector2 seen(99.0f);
  pad->gestureRecognizedEvent.Add(&seen, [&](GkTouchPadRecognizer& r) { seen = r.value; });
  Down(0, 960, 540);
  Step();
  Move(0, c.x, c.y);
  Step();
  EXPECT_NEAR(seen.x, c.vx, 1e-5);
  EXPECT_NEAR(seen.y, c.vy, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Pads, TouchPadValues,
                         ::testing::Values(PadCase{"Centre", 960, 540, false, 0, 0},
                                           PadCase{"RightEdge", 1920, 810, false, 1, 0.5f},
                                           PadCase{"LowerLeftCorner", 0, 0, false, -1, -1},
                                           PadCase{"SquaredHalfWayRight", 1440, 540, true, 0.25f, 0}),
                         [](const ::testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

// A finger moving off the pad's rectangle stays at the edge value (the pad
// keeps a finger that started on it).
TEST_F(GestureTest, APadClampsBeyondItsRectangleAndDesignUnitsScaleToTheScreen) {
  // 160 x 90 design units at (160, 90) is the upper-right quarter (x6 on this screen).
  auto pad = Add<GkTouchPadRecognizer>(GkRect(160, 90, 160, 90));
  EXPECT_FLOAT_EQ(pad->boundaryFrame->x, 960.0f);
  EXPECT_FLOAT_EQ(pad->boundaryFrame->height, 540.0f);
  engine::Vector2 seen(99.0f);
  pad->gestureRecognizedEvent.Add(&seen, [&](GkTouchPadRecognizer& r) { seen = r.value; });
  Down(0, 1440, 810);
  Step();
  EXPECT_EQ(seen, engine::Vector2(0, 0));
  Move(0, 1920 + 500, 810 - 135);
  Step();
  EXPECT_NEAR(seen.x, 1.0f, 1e-6);
  EXPECT_NEAR(seen.y, -0.5f, 1e-6);
  // A touch starting outside the quarter does not start it.
  Up(0, 2420, 675);
  Step();
  seen = engine::Vector2(99.0f);
  Down(1, 100, 100);
  Step();
  EXPECT_EQ(seen, engine::Vector2(99.0f));
}

// Two fingers by turns: the second lands in the frame in which the first
// lifts. The first finger's pad gesture completes, and the second finger's
// drag is a pad gesture of its own.
TEST_F(GestureTest, APadFollowsAFingerLandingAsAnotherLifts) {
  auto pad = Add<GkTouchPadRecognizer>(GkRect::Pixels(0, 0, 1920, 1080));
  pad->gestureRecognizedEvent.Add(&log, [&](GkTouchPadRecognizer& r) {
    log.push_back(Fmt("value %.2f, %.2f", r.value.x, r.value.y));
  });
  pad->gestureCompleteEvent.Add(&log, [&](GkTouchPadRecognizer&) { log.push_back("complete"); });
  Down(0, 960, 540);
  Step();
  Move(0, 1440, 540);
  Step();
  Up(0, 1440, 540);
  Down(1, 480, 540);
  Step();
  Move(1, 480, 270);
  Step();
  Up(1, 480, 270);
  Step();
  EXPECT_EQ(log, (Log{"value 0.00, 0.00", "value 0.50, 0.00", "complete", "value -0.50, 0.00",
                      "value -0.50, -0.50", "complete"}));
}

TEST_F(GestureTest, AnyTouchEntersOnceAndExitsOnceForTwoFingers) {
  auto any = Add<GkAnyTouchRecognizer>(GkRect::Pixels(0, 0, 960, 1080));
  any->onEnteredEvent.Add(&log, [&](GkAnyTouchRecognizer& r) {
    log.push_back("entered " + std::to_string(r.trackedTouches.size()));
  });
  any->onExitedEvent.Add(&log, [&](GkAnyTouchRecognizer&) { log.push_back("exited"); });
  Down(0, 100, 100);
  Step();
  Down(1, 1500, 100);  // outside: no start
  Step();
  Move(1, 800, 100);  // moves in: followed, no second entered
  Step();
  EXPECT_EQ(any->trackedTouches.size(), 2u);
  Move(1, 1200, 100);  // leaves: both dropped, one exited
  Step();
  Move(0, 120, 100);  // finger 0 counts as entering again
  Step();
  Up(0, 120, 100);
  Step();
  EXPECT_EQ(log, (Log{"entered 1", "exited", "entered 1", "exited"}));
}

// ---- swipe --------------------------------------------------------------------

struct SwipeCase {
  const char* name;
  int frames;          // frames of 0.1 s before the release
  float detour;        // share the path is longer than the chord
  bool recognized;
  float velocity;
};

class SwipeAtRelease : public GestureTest, public ::testing::WithParamInterface<SwipeCase> {};

// A 3 cm stroke up, evaluated at release only.
TEST_P(SwipeAtRelease, IsJudgedOnTimeAndStraightness) {
  const SwipeCase& c = GetParam();
  auto swipe = Add<GkSwipeRecognizer>(2.0f);
  swipe->triggerWhenCriteriaMet = false;
  bool got = false;
  swipe->gestureRecognizedEvent.Add(&got, [&](GkSwipeRecognizer&) { got = true; });
  Down(0, 500, 200);
  Step();
  // A bend sideways halfway makes the path longer than the 300-pixel chord.
  const float side = 150.0f * std::sqrt((1.0f + c.detour) * (1.0f + c.detour) - 1.0f);
  for (int i = 1; i < c.frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(c.frames - 1);
    const float off = side * (t <= 0.5f ? 2.0f * t : 2.0f * (1.0f - t));
    Move(0, 500 + off, 200 + 300 * t);
    Step();
  }
  Up(0, 500, 500);
  Step();
  EXPECT_EQ(got, c.recognized);
  if (c.recognized) {
    EXPECT_NEAR(swipe->swipeVelocity(), c.velocity, 1e-3);
    EXPECT_EQ(swipe->completedSwipeDirection(), GkSwipeDirection::Up);
  }
}

INSTANTIATE_TEST_SUITE_P(Swipes, SwipeAtRelease,
                         ::testing::Values(SwipeCase{"ReleasedAfter0Point3", 3, 0.0f, true, 10.0f},
                                           SwipeCase{"ReleasedAfter0Point6", 6, 0.0f, false, 0.0f},
                                           SwipeCase{"FivePercentDetour", 3, 0.05f, true, 10.0f},
                                           SwipeCase{"FifteenPercentDetour", 3, 0.15f, false, 0.0f}),
                         [](const ::testing::TestParamInfo<SwipeCase>& info) { return std::string(info.param.name); });

TEST(SwipeDirections, BoundaryAnglesGoToTheRowListedFirst) {
  using gestures::GkSwipeRecognizer;
  EXPECT_EQ(GkSwipeRecognizer::DirectionOfAngle(292.5f), GkSwipeDirection::UpRight);
  EXPECT_EQ(GkSwipeRecognizer::DirectionOfAngle(67.5f), GkSwipeDirection::Down);
  EXPECT_EQ(GkSwipeRecognizer::DirectionOfAngle(22.5f), GkSwipeDirection::DownRight);
  EXPECT_EQ(GkSwipeRecognizer::DirectionOfAngle(337.5f), GkSwipeDirection::UpRight);
  EXPECT_EQ(GkSwipeRecognizer::DirectionOfAngle(270.0f), GkSwipeDirection::Up);
  EXPECT_EQ(GkSwipeRecognizer::DirectionOfAngle(360.0f), GkSwipeDirection::Right);
  EXPECT_EQ(GkSwipeRecognizer::DirectionOfAngle(90.0f), GkSwipeDirection::Down);
}

// With the game paused no game time passes during the stroke: the swipe is
// still recognized, with a velocity of 0 rather than an infinite one.
TEST_F(GestureTest, ASwipeAtTimeScaleZeroHasAFiniteVelocity) {
  auto swipe = Add<GkSwipeRecognizer>(2.0f);
  float velocity = -1.0f;
  swipe->gestureRecognizedEvent.Add(&velocity, [&](GkSwipeRecognizer& r) { velocity = r.swipeVelocity(); });
  engine::Time::SetTimeScale(0.0f);
  Down(0, 500, 500);
  Step();
  Move(0, 250, 500);
  Step();
  EXPECT_EQ(velocity, 0.0f);
  EXPECT_EQ(swipe->completedSwipeDirection(), GkSwipeDirection::Left);
  EXPECT_NE(swipe->ToString().find("swipe velocity: 0,"), std::string::npos) << swipe->ToString();
}

// A two-finger swipe whose fingers come down in different frames: the first
// finger is counted once, so the second makes two and the stroke counts.
TEST_F(GestureTest, ATwoFingerSwipeCountsEachFingerOnce) {
  auto swipe = Add<GkSwipeRecognizer>(2.0f);
  swipe->minimumNumberOfTouches = 2;
  int swipes = 0;
  swipe->gestureRecognizedEvent.Add(&swipes, [&](GkSwipeRecognizer&) { ++swipes; });
  Down(0, 500, 500);
  Step();
  Down(1, 500, 600);
  Step();
  EXPECT_EQ(swipe->state(), GkGestureRecognizerState::Began);
  Move(0, 650, 500);
  Move(1, 650, 600);
  Step();
  Move(0, 800, 500);
  Move(1, 800, 600);
  Step();
  EXPECT_EQ(swipes, 1);
  EXPECT_EQ(swipe->completedSwipeDirection(), GkSwipeDirection::Right);
}

// ---- the input manager's recognizers --------------------------------------------

struct Receiver : core::InputManager::IInputReceiver {
  Log* log;
  explicit Receiver(Log* l) : log(l) {}
  void OnGestureTap(core::IGestureRecognizer& g) override {
    auto& tap = dynamic_cast<GkTapRecognizer&>(g);
    log->push_back(Fmt("tap (%.0f, %.0f)", tap.touchLocation().x, tap.touchLocation().y));
  }
  void OnGesturePan(core::IGestureRecognizer& g) override {
    auto& pan = dynamic_cast<GkPanRecognizer&>(g);
    log->push_back(Fmt("pan (%.0f, %.0f)", pan.deltaTranslation.x, pan.deltaTranslation.y));
  }
  void OnGesturePanComplete(core::IGestureRecognizer&) override { log->push_back("pan end"); }
};

// The core's input manager ("UserInput") makes its tap and pan through the
// installed framework and hands their gestures to its receivers.
TEST_F(GestureTest, TheInputManagerGetsTapsAndPansFromTheFramework) {
  gestures::InstallGestures();
  auto* im = engine::GameObject::Create("GameManager")->AddComponent<core::InputManager>();
  Receiver receiver(&log);
  im->AddReceiver(&receiver);
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 2u);
  TapAt(700, 300);
  Down(0, 100, 100);
  Step();
  Move(0, 200, 100);
  Step();
  Up(0, 200, 100);
  Step();
  im->SetEnablePan(false);
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 1u);
  // The manager's tap allows 5 cm of movement: the short drag is a tap too.
  EXPECT_EQ(log, (Log{"tap (700, 300)", "pan (100, 0)", "tap (200, 100)", "pan end"}));
  im->RemoveReceiver(&receiver);
  gestures::UninstallGestures();
}

}  // namespace
