/*
 * Feeds injected pointers, keys, touches and sensor readings to the engine and checks both the
 * events that UI handlers receive and the state that Input reports when polled. Injected input
 * waits until Step runs the next frame, while RaycastUI answers at once from the current scene.
 * PointerTable builds a panel with two buttons whose handlers all append to one log, so the order
 * of events across objects can be checked. InputState works without those buttons and reads
 * touches, mouse, keys and sensors directly. Positions passed through At use the same coordinates
 * as the rects on the canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine/ui_fixture.h"

namespace {

using engine::Button;
using engine::GameObject;
using engine::Image;
using engine::Input;
using engine::Vector2;
using uitest::PointerLog;

// Gives the tests of polled state a suite of their own on the plain UI fixture.
class InputState : public uitest::UiTest {};

// Counts whole-line matches only, so "A.Up" does not match a longer line that contains it.
int Count(const std::vector<std::string>& log, const std::string& what) {
  return static_cast<int>(std::count(log.begin(), log.end(), what));
}

// Two buttons A (left) and B (right) in a panel that takes drags.
class PointerTable : public uitest::UiTest {
 protected:
  // The base SetUp has to run first, because the panel is attached to the canvasObject it
  // provides.
  void SetUp() override {
    UiTest::SetUp();
    panel = AddRect(canvasObject, "Panel", {0, 0}, {800, 600});
    // The drag log and the pointer logs share one vector, which lets a case check that
    // Panel.BeginDrag comes before A.Up.
    panel->AddComponent<uitest::DragLog>(&log);
    // A and B lie 300 units apart and are 100 wide, which leaves a 200 unit gap of bare panel. The
    // gestures use the point 0,0 in it to leave A without entering B.
    a = AddRect(panel, "A", {-150, 0}, {100, 100});
    b = AddRect(panel, "B", {150, 0}, {100, 100});
    for (GameObject* g : {a, b}) {
      // The raycast looks for graphics, so the Image is what makes the button reachable by a
      // pointer.
      g->AddComponent<Image>();
      Button* btn = g->AddComponent<Button>();
      // g is captured by value because the loop variable is gone by the time a click arrives.
      btn->onClick.AddListener([this, g] { clicks.push_back(g->name()); });
      g->AddComponent<PointerLog>(&log);
    }
  }
  GameObject* panel = nullptr;
  GameObject* a = nullptr;
  GameObject* b = nullptr;
  std::vector<std::string> log;
  std::vector<std::string> clicks;
};

// One step of a script. Down, Move and Up only queue input; Frame runs the engine and ignores x
// and y. Steps with no Frame between them therefore land in the same frame, as in the first tap
// case.
struct Gesture {
  enum Kind { Down, Move, Up, Frame } kind;
  float x = 0, y = 0;
};

struct PointerCase {
  const char* name;
  std::vector<Gesture> steps;
  // Compared as a whole list, so an extra click fails the case as well as a missing one.
  std::vector<std::string> clicks;
  std::vector<std::string> mustLog;     // in this order (other lines may come between)
  std::vector<std::string> mustNotLog;
};

// The cases share one scene and one finger. Each ends with Up and Frame, so no press is carried
// into the next case; a new case has to do the same.
TEST_F(PointerTable, Gestures) {
  // The moves lie on both sides of the drag threshold: 30 units start a drag, while a wobble of
  // (5, 4), about 6.4 units, still clicks. Once the panel takes the drag, A gets its Up before the
  // first Panel.Drag, and the later release on A no longer counts as a click.
  const PointerCase cases[] = {
      {"tap on A: one click", {{Gesture::Down, -150, 0}, {Gesture::Up, -150, 0}, {Gesture::Frame}}, {"A"},
       {"A.Enter", "A.Down", "A.Up", "A.Click", "A.Exit"}, {"Panel.BeginDrag"}},
      {"press and release across frames", {{Gesture::Down, -140, 10}, {Gesture::Frame}, {Gesture::Up, -141, 12}, {Gesture::Frame}},
       {"A"}, {"A.Down", "A.Click"}, {}},
      {"down on A, up on B: no click", {{Gesture::Down, -150, 0}, {Gesture::Frame}, {Gesture::Move, -148, 0},
                                        {Gesture::Frame}, {Gesture::Up, 150, 0}, {Gesture::Frame}},
       {}, {"A.Down"}, {"A.Click", "B.Click", "B.Down"}},
      {"drag beyond the threshold: no click, the panel drags",
       {{Gesture::Down, -150, 0}, {Gesture::Frame}, {Gesture::Move, -150, 30}, {Gesture::Frame},
        {Gesture::Move, -150, 35}, {Gesture::Frame}, {Gesture::Up, -150, 35}, {Gesture::Frame}},
       {}, {"A.Down", "Panel.BeginDrag", "A.Up", "Panel.Drag", "Panel.Drag", "Panel.EndDrag"}, {"A.Click"}},
      {"small wobble under the threshold still clicks",
       {{Gesture::Down, -150, 0}, {Gesture::Frame}, {Gesture::Move, -145, 4}, {Gesture::Frame}, {Gesture::Up, -145, 4}, {Gesture::Frame}},
       {"A"}, {"A.Click"}, {"Panel.BeginDrag"}},
      {"leaving A sends exit, entering B sends enter",
       {{Gesture::Down, -150, 0}, {Gesture::Frame}, {Gesture::Move, 0, 0}, {Gesture::Frame}, {Gesture::Move, 150, 0},
        {Gesture::Frame}, {Gesture::Up, 150, 0}, {Gesture::Frame}},
       {}, {"A.Enter", "A.Exit", "B.Enter", "B.Exit"}, {"A.Click", "B.Click"}},
      {"tap on empty panel: nothing", {{Gesture::Down, 0, 200}, {Gesture::Up, 0, 200}, {Gesture::Frame}}, {}, {},
       {"A.Down", "B.Down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    clicks.clear();
    for (const auto& s : c.steps) {
      const Vector2 p = At(s.x, s.y);
      switch (s.kind) {
        case Gesture::Down: Input::InjectPointerDown(0, p); break;
        case Gesture::Move: Input::InjectPointerMove(0, p); break;
        case Gesture::Up: Input::InjectPointerUp(0, p); break;
        case Gesture::Frame: Step(); break;
      }
    }
    EXPECT_EQ(clicks, c.clicks);
    // Index in log from which the next wanted line is searched. It moves to one past each match,
    // so the two Panel.Drag entries of the drag case need two separate lines in the log.
    std::size_t at = 0;
    for (const auto& want : c.mustLog) {
      auto it = std::find(log.begin() + static_cast<std::ptrdiff_t>(at), log.end(), want);
      // This has to be an ASSERT: the index below is computed from the iterator and would mean
      // nothing at end().
      ASSERT_NE(it, log.end()) << "missing " << want << " (in order)";
      at = static_cast<std::size_t>(it - log.begin()) + 1;
    }
    for (const auto& no : c.mustNotLog) EXPECT_EQ(Count(log, no), 0) << no;
  }
}

// Each switch is put back before the next one is tried, so a miss on C has exactly one cause. A
// lies under C and is the expected hit whenever C drops out.
TEST_F(PointerTable, InactiveAndNonRaycastGraphicsAreNotHit) {
  // C lies over A; while it takes raycasts it gets the tap.
  GameObject* c = AddRect(panel, "C", {-150, 0}, {100, 100});
  Image* img = c->AddComponent<Image>();
  // No Step is needed between a change and the raycast; the query sees the scene as it stands.
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), c);
  img->raycastTarget = false;
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), a);
  img->raycastTarget = true;
  c->SetActive(false);
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), a);
  c->SetActive(true);
  img->SetEnabled(false);
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), a);
  img->SetEnabled(true);
  // A canvas group that does not block raycasts lets the tap through.
  c->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
  // C's Image takes raycasts again here, so only the canvas group can let this tap reach A.
  Input::InjectTap(0, At(-150, 0));
  Step();
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
  // Without a raycaster nothing on the canvas is hit.
  canvasObject->GetComponent<engine::GraphicRaycaster>()->SetEnabled(false);
  // A and C are still active with their graphics, but the query goes through the canvas's
  // raycaster.
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), nullptr);
}

// Builds up the drawing order rule by rule: siblings, children, root canvases, then nested
// canvases. The steps depend on each other, since B stays moved over A and Child stays in place to
// the end.
TEST_F(PointerTable, TopmostByDrawingOrderWins) {
  // B moved over A: the later sibling is drawn on top.
  b->rectTransform()->SetAnchoredPosition({-150, 0});
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), b);
  b->transform()->SetAsFirstSibling();
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), a);
  // A child is drawn over its parent.
  GameObject* child = AddRect(a, "Child", {0, 0}, {20, 20});
  // The child has an Image but no handler, so it takes the hit while the click goes on to its
  // parent.
  child->AddComponent<Image>();
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), child);
  // A click on a child without handlers bubbles to the button above it.
  Input::InjectTap(0, At(-150, 0));
  Step();
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});

  // A second root canvas with a higher sorting order is on top of everything here.
  GameObject* top = GameObject::Create("Top", true);
  auto* topCanvas = top->AddComponent<engine::Canvas>();
  // The second canvas needs a raycaster of its own to take part in hit tests.
  top->AddComponent<engine::GraphicRaycaster>();
  GameObject* cover = AddRect(top, "Cover", {-150, 0}, {50, 50});
  cover->AddComponent<Image>();
  topCanvas->sortingOrder = 5;
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), cover);
  // With 5 the cover was above the first canvas; with -5 it falls below, and Child is hit again.
  topCanvas->sortingOrder = -5;
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), child);
  // A nested canvas sorts on its own only with overrideSorting.
  auto* nested = b->AddComponent<engine::Canvas>();
  nested->sortingOrder = 10;
  // B is moved last and then A after it, so by sibling order A and its child are on top. From here
  // B can win only through the sorting order of its nested canvas, which is ignored until
  // overrideSorting is set.
  b->transform()->SetAsLastSibling();
  a->transform()->SetAsLastSibling();
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), child);
  nested->overrideSorting = true;
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), b);
}

// Each case makes the button unusable in one way, taps, undoes the change and taps again. The
// second tap guards against a false pass, since it shows that the same position does reach the
// button.
TEST_F(PointerTable, NonInteractableOrDisabledButtonRaisesNothing) {
  struct Case {
    const char* name;
    // undo must restore exactly what make changed, because the cases run one after another on the
    // same button and group.
    std::function<void()> make, undo;
  };
  Button* btn = a->GetComponent<Button>();
  engine::CanvasGroup* group = panel->AddComponent<engine::CanvasGroup>();
  const Case cases[] = {
      {"not interactable", [&] { btn->set_interactable(false); }, [&] { btn->set_interactable(true); }},
      {"component disabled", [&] { btn->SetEnabled(false); }, [&] { btn->SetEnabled(true); }},
      {"canvas group not interactable", [&] { group->interactable = false; }, [&] { group->interactable = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    c.make();
    Input::InjectTap(0, At(-150, 0));
    Step();
    EXPECT_TRUE(clicks.empty());
    c.undo();
    Input::InjectTap(0, At(-150, 0));
    Step();
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
  }
}

// Keeps the clickCount of each click, so both the number of clicks and their multi-tap counts can
// be checked.
struct ClickCounter : engine::Behaviour, engine::IPointerClickHandler {
  std::vector<int> counts;
  void OnPointerClick(engine::PointerEventData& e) override { counts.push_back(e.clickCount); }
};

TEST_F(PointerTable, TouchesAreIndependentCancelledOnesDoNotClickAndRepeatedTapsCount) {
  // Two fingers on two buttons at once: each release clicks its own button.
  Input::InjectPointerDown(0, At(-150, 0));
  Input::InjectPointerDown(1, At(150, 0));
  Step();
  EXPECT_EQ(Input::touchCount(), 2);
  // Finger 1 is lifted first, so the clicks come as B, A: they follow the order of release, not of
  // press.
  Input::InjectPointerUp(1, At(150, 0));
  Step();
  Input::InjectPointerUp(0, At(-150, 0));
  Step();
  EXPECT_EQ(clicks, (std::vector<std::string>{"B", "A"}));

  // A cancelled touch releases its button without a click.
  clicks.clear();
  log.clear();
  Input::InjectPointerDown(0, At(-150, 0));
  Step();
  // A cancel still sends Up and Exit to the button, so that it does not stay pressed; only the
  // click is left out.
  Input::InjectPointerCancel(0);
  Step();
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(Count(log, "A.Up"), 1);
  EXPECT_EQ(Count(log, "A.Exit"), 1);
  EXPECT_FALSE(a->GetComponent<Button>()->isPointerDown());

  // Taps on the same object within 0.3 s count up; a later one starts again.
  auto* counter = b->AddComponent<ClickCounter>();
  // The second tap comes 0.1 s after the first and counts 2. The third comes 0.6 s after the
  // second, past the 0.3 s limit, and counts 1 again.
  for (int i = 0; i < 2; ++i) {
    Input::InjectTap(0, At(150, 0));
    Step(0.1f);
  }
  Step(0.5f);
  Input::InjectTap(0, At(150, 0));
  Step(0.1f);
  EXPECT_EQ(counter->counts, (std::vector<int>{1, 2, 1}));
}

TEST_F(PointerTable, ListenerThatDestroysItsButtonDuringTheClick) {
  Button* btn = a->GetComponent<Button>();
  // The fixture's listener was added first and records "A" before this one destroys the object
  // whose click is still being delivered.
  btn->onClick.AddListener([this] { engine::Object::DestroyImmediate(a); });
  Input::InjectTap(0, At(-150, 0));
  Step();
  // The tap's touch is still reported as Ended in this frame, after its target has gone.
  Step();
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
  // The panel behind has no graphic of its own, so nothing is left to hit here.
  EXPECT_EQ(Input::RaycastUI(At(-150, 0)), nullptr);
  Input::InjectTap(0, At(150, 0));
  Step();
  EXPECT_EQ(clicks, (std::vector<std::string>{"A", "B"}));
}

TEST_F(InputState, TouchMouseAndKeyState) {
  Input::InjectPointerDown(0, {10, 20});
  Input::InjectKeyDown(engine::KeyCode::Escape);
  EXPECT_EQ(Input::touchCount(), 0);  // applied by the next frame
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Began);
  // Finger 0 also drives mouse button 0 and the mouse position.
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), engine::Vector3(10, 20, 0));
  EXPECT_TRUE(Input::GetKeyDown(engine::KeyCode::Escape));
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Stationary);
  // The Down queries hold for the one frame of the press, while GetMouseButton and GetKey stay
  // true as long as it is held.
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetKey(engine::KeyCode::Escape));
  EXPECT_FALSE(Input::GetKeyDown(engine::KeyCode::Escape));
  Input::InjectPointerMove(0, {15, 20});
  Input::InjectPointerDown(1, {300, 300});
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Moved);
  // The delta is measured from the previous frame's position: 15 - 10 = 5 in x.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 0));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  Input::InjectPointerUp(0, {15, 20});
  Input::InjectKeyUp(engine::KeyCode::Escape);
  Step();
  // A lifted touch stays in the list for one frame as Ended and is dropped in the next.
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetKeyUp(engine::KeyCode::Escape));
  Step();
  EXPECT_EQ(Input::touchCount(), 1);
  // GetTouch takes a list index, not a finger id: with finger 0 gone, finger 1 moves to index 0.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: an empty touch, no crash
}

// No release is injected, so the touch, the mouse button and the key can only be cleared by the
// reset itself.
TEST_F(InputState, EngineResetForgetsHeldTouches) {
  Input::InjectPointerDown(0, {10, 10});
  Input::InjectKeyDown(engine::KeyCode::Escape);
  Step();
  // The second frame turns the new press into a held one.
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  engine::Engine::Reset();
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKey(engine::KeyCode::Escape));
}

TEST_F(InputState, PointerOverUi) {
  GameObject* img = AddRect(canvasObject, "Img", {0, 0}, {100, 100});
  img->AddComponent<Image>();
  GameObject* es = GameObject::Create("EventSystem");
  auto* system = es->AddComponent<engine::EventSystem>();
  // The event system becomes the current one as soon as it is added, before any frame runs.
  ASSERT_EQ(engine::EventSystem::current(), system);
  Input::InjectPointerDown(0, At(0, 0));
  Step();
  EXPECT_TRUE(system->IsPointerOverGameObject(0));
  Input::InjectPointerUp(0, At(0, 0));
  Step();
  // In the release frame the touch is still listed as Ended, so a second frame is run before
  // asking again.
  Step();
  EXPECT_FALSE(system->IsPointerOverGameObject(0));
  // This finger is down but far outside Img, so a press alone must not count as being over the UI.
  Input::InjectPointerDown(0, At(300, 0));
  Step();
  EXPECT_FALSE(system->IsPointerOverGameObject(0));
  Input::InjectPointerUp(0, At(300, 0));
  Step();
}

}  // namespace

namespace {

// One frame of a touch script: what is injected before the frame and the
// touch list the frame shows ("finger phase x,y d=dx,dy n=taps").
struct TouchFrame {
  // Stored as functions because the whole table is built before the first frame runs; each is
  // called just before its own frame.
  std::vector<std::function<void()>> inject;
  // The full list in the order Input reports it; an empty one means that no touch is shown.
  std::vector<std::string> touches;
  float dt = 0.1f;
};
struct TouchCase {
  const char* name;
  std::vector<TouchFrame> frames;
};

const char* PhaseName(engine::TouchPhase p) {
  switch (p) {
    case engine::TouchPhase::Began: return "Began";
    case engine::TouchPhase::Moved: return "Moved";
    case engine::TouchPhase::Stationary: return "Stationary";
    case engine::TouchPhase::Ended: return "Ended";
    case engine::TouchPhase::Canceled: return "Canceled";
  }
  // Reached only for a value outside the enumerators. Without a default case a compiler can warn
  // when a new phase is added.
  return "?";
}

// Renders the current touches as the text the cases use. %g drops trailing zeros, so finger 0
// moved by (5, 4) to (15, 24) reads "0 Moved 15,24 d=5,4 n=1".
std::vector<std::string> TouchList() {
  std::vector<std::string> out;
  char buf[128];
  for (int i = 0; i < Input::touchCount(); ++i) {
    const engine::Touch t = Input::GetTouch(i);
    std::snprintf(buf, sizeof buf, "%d %s %g,%g d=%g,%g n=%d", t.fingerId, PhaseName(t.phase), t.position.x,
                  t.position.y, t.deltaPosition.x, t.deltaPosition.y, t.tapCount);
    out.emplace_back(buf);
  }
  return out;
}

// These helpers return the injection instead of doing it. Capturing by value is needed because the
// parameters are gone when the function is finally called.
std::function<void()> Down(int id, float x, float y) { return [=] { Input::InjectPointerDown(id, {x, y}); }; }
std::function<void()> Move(int id, float x, float y) { return [=] { Input::InjectPointerMove(id, {x, y}); }; }
std::function<void()> Up(int id, float x, float y) { return [=] { Input::InjectPointerUp(id, {x, y}); }; }
std::function<void()> Tap(int id, float x, float y) { return [=] { Input::InjectTap(id, {x, y}); }; }
// taps may stay 0 for the later records of a touch: the device case gives 3 with Began, and the
// list keeps showing n=3 until the touch ends.
std::function<void()> Device(int id, engine::TouchPhase p, float x, float y, int taps = 0) {
  return [=] { Input::InjectTouch(id, p, {x, y}, taps); };
}

}  // namespace

// Checks the polled touch list frame by frame. A finger shows one phase per frame, so a press and
// release injected together take two frames. A tap injected while the first one reads Ended
// therefore appears one frame later, as "0 Began 52,50" with n=2.
TEST_F(InputState, TouchPhasesOverFrames) {
  using P = engine::TouchPhase;
  // 96 dpi: the multi-tap reach of 1 cm is about 37.8 pixels.
  engine::Screen::SetDpi(96.0f);
  // Several moves in one frame merge: 10,20 to 13,20 to 15,24 reads as one Moved with d=5,4. The
  // multi-tap limits are tried one at a time. A tap 2 pixels away counts 2. One 100 pixels away
  // starts at 1 although only 0.2 s have passed, and one on the same spot starts at 1 because of
  // the 0.5 s frame.
  const TouchCase cases[] = {
      {"press, hold, move twice in a frame, lift",
       {{{Down(0, 10, 20)}, {"0 Began 10,20 d=0,0 n=1"}},
        {{}, {"0 Stationary 10,20 d=0,0 n=1"}},
        {{Move(0, 13, 20), Move(0, 15, 24)}, {"0 Moved 15,24 d=5,4 n=1"}},
        {{Up(0, 16, 24)}, {"0 Ended 16,24 d=1,0 n=1"}},
        {{}, {}}}},
      {"a tap within one frame reads Began, then Ended",
       {{{Tap(0, 50, 50)}, {"0 Began 50,50 d=0,0 n=1"}}, {{}, {"0 Ended 50,50 d=0,0 n=1"}}, {{}, {}}}},
      {"taps in consecutive frames: each phase shows, the second counts two",
       {{{Tap(0, 50, 50)}, {"0 Began 50,50 d=0,0 n=1"}},
        {{Tap(0, 52, 50)}, {"0 Ended 50,50 d=0,0 n=1"}},
        {{}, {"0 Began 52,50 d=0,0 n=2"}},
        {{}, {"0 Ended 52,50 d=0,0 n=2"}},
        {{}, {}}}},
      {"taps far apart or late start again at one",
       {{{Tap(0, 50, 50)}, {"0 Began 50,50 d=0,0 n=1"}},
        {{}, {"0 Ended 50,50 d=0,0 n=1"}},
        {{Tap(0, 150, 50)}, {"0 Began 150,50 d=0,0 n=1"}},
        {{}, {"0 Ended 150,50 d=0,0 n=1"}},
        {{}, {}, 0.5f},
        {{Tap(0, 150, 50)}, {"0 Began 150,50 d=0,0 n=1"}}}},
      {"a cancelled touch ends as Canceled",
       {{{Down(1, 5, 5)}, {"1 Began 5,5 d=0,0 n=1"}},
        {{[] { Input::InjectPointerCancel(1); }}, {"1 Canceled 5,5 d=0,0 n=1"}},
        {{}, {}}}},
      {"two fingers keep the order they began in",
       {{{Down(1, 100, 100)}, {"1 Began 100,100 d=0,0 n=1"}},
        {{Down(0, 10, 10), Move(1, 110, 100)}, {"1 Moved 110,100 d=10,0 n=1", "0 Began 10,10 d=0,0 n=1"}},
        {{Up(1, 110, 100)}, {"1 Ended 110,100 d=0,0 n=1", "0 Stationary 10,10 d=0,0 n=1"}},
        {{}, {"0 Stationary 10,10 d=0,0 n=1"}}}},
      {"device records: phases as given, the device's tap count",
       {{{Device(2, P::Began, 30, 40, 3)}, {"2 Began 30,40 d=0,0 n=3"}},
        {{Device(2, P::Stationary, 30, 40)}, {"2 Stationary 30,40 d=0,0 n=3"}},
        {{Device(2, P::Moved, 31, 42)}, {"2 Moved 31,42 d=1,2 n=3"}},
        {{Device(2, P::Ended, 31, 42)}, {"2 Ended 31,42 d=0,0 n=3"}},
        {{}, {}}}},
  };
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases end with a finger still down or a recent tap, which would change the first frame
    // of the next case.
    engine::ResetWorld();
    // Set after the reset, so that the 37.8 pixel reach holds in each case.
    engine::Screen::SetDpi(96.0f);
    int n = 0;
    for (const TouchFrame& f : c.frames) {
      SCOPED_TRACE("frame " + std::to_string(n++));
      for (const auto& i : f.inject) i();
      Step(f.dt);
      EXPECT_EQ(TouchList(), f.touches);
    }
  }
}

// Handlers and polled state differ for a tap within one frame: the click is delivered at once,
// while the touch is spread over a Began and an Ended frame.
TEST_F(PointerTable, AOneFrameTapClicksAtOnceWhileItsTouchReadsBegan) {
  Input::InjectTap(0, At(-150, 0));
  Step();
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Began);
  // The finger is already up, so the button does not read as held although the phase is Began.
  EXPECT_FALSE(Input::GetMouseButton(0));
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
  // The Ended frame must not click a second time.
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

TEST_F(InputState, SensorFeedReadsFromTheNextFrame) {
  EXPECT_EQ(Input::acceleration(), engine::Vector3(0, 0, -1));
  Input::SetAcceleration({0.25f, -0.5f, -0.8f});
  // The new value is not visible until a frame has run, so readers see one reading throughout a
  // frame.
  EXPECT_EQ(Input::acceleration(), engine::Vector3(0, 0, -1));
  Step();
  EXPECT_EQ(Input::acceleration(), engine::Vector3(0.25f, -0.5f, -0.8f));

  engine::GyroReading r;
  r.attitude = engine::Euler(10, 20, 30);
  r.rotationRate = {0.1f, 0.2f, 0.3f};
  r.gravity = {0, -1, 0};
  // The reading is fed while the gyroscope is off. It is kept but hidden: the attitude reads as
  // identity and the rate as zero.
  Input::SetGyro(r);
  Step();
  // Off, the gyroscope reads as a device with the sensor off does.
  EXPECT_FALSE(Input::gyro().enabled);
  EXPECT_EQ(Input::gyro().attitude(), engine::kIdentity);
  EXPECT_EQ(Input::gyro().rotationRate(), engine::Vector3(0.0f));
  // Switching it on shows the stored reading at once, without another SetGyro or Step.
  Input::gyro().enabled = true;
  EXPECT_TRUE(engine::Approximately(Input::gyro().attitude(), engine::Euler(10, 20, 30)));
  EXPECT_EQ(Input::gyro().rotationRate(), engine::Vector3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(Input::gyro().gravity(), engine::Vector3(0, -1, 0));
  engine::ResetWorld();
  // The reset also switches the gyroscope off again and brings back the resting acceleration.
  EXPECT_FALSE(Input::gyro().enabled);
  EXPECT_EQ(Input::acceleration(), engine::Vector3(0, 0, -1));
}
