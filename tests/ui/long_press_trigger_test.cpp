// The long-press trigger on its own: events by press length, repeat timing,
// drag and exit.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/pointer.h"
#include "engine/core/resets.h"
#include "script/long_press_event_trigger.h"

namespace {

// Drives one trigger by hand: the tests call its pointer handlers directly and advance engine time
// in fixed steps. Listeners append a letter per event to log, so one string compare checks both
// which events came and in what order. SetUp builds a fresh world and trigger for each test and
// runs one frame before any press.
class LongPress : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    t = engine::GameObject::Create("Btn")->AddComponent<script::LongPressEventTrigger>();
    t->OnLongPress.AddListener([this] { log += "L"; });
    t->OnPress.AddListener([this] { log += "P"; });
    t->OnUp.AddListener([this] { log += "U"; });
    t->OnDown.AddListener([this] { log += "D"; });
    Step(0.1f, 1);  // Start
  }
  void TearDown() override { engine::ResetWorld(); }
  void Step(float dt, int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  script::LongPressEventTrigger* t = nullptr;
  engine::PointerEventData e;
  std::string log;
};

TEST_F(LongPress, ShortPressLongPressDragAndExit) {
  struct Case {
    const char* what;
    bool repeat;
    int frames;  // of 0.1 s held
    bool drag;
    bool exitFirst;
    const char* expected;
  };
  // Against a delay of 1 s, 3 frames hold for 0.3 s and 25 for 2.5 s, far enough from the limit
  // that rounding in sums of 0.1 cannot matter.
  const Case cases[] = {
      {"short press", false, 3, false, false, "DPU"},
      {"dragged short press", false, 3, true, false, "DU"},
      {"long press fires once", false, 25, false, false, "DLU"},
      {"exit resets without events", false, 25, false, true, "DU"},
      {"repeat never presses", true, 3, false, false, "DU"},
  };
  for (const auto& c : cases) {
    log.clear();
    t->TimeDelay = 1.0f;
    t->IsRepeat = c.repeat;
    t->OnPointerDown(e);
    // The exit comes before any time passes, so the 2.5 s that follow must add no L.
    if (c.exitFirst) t->OnPointerExit(e);
    Step(0.1f, c.frames);
    e.dragging = c.drag;
    t->OnPointerUp(e);
    // The cases share e, so a drag flag left set would carry into the next press.
    e.dragging = false;
    EXPECT_EQ(log, c.expected) << c.what;
    EXPECT_FALSE(t->pressed()) << c.what;
  }
}

TEST_F(LongPress, RepeatFiresEachTimeMoreThanTheIntervalHasPassed) {
  t->TimeDelay = 0.5f;
  t->TimeInterval = 0.25f;
  t->IsRepeat = true;
  t->OnPointerDown(e);
  // Frames of 1/8 s add up exactly. 2 s held: at 0.5 s, then every 0.375 s
  // (0.25 s is not more than the interval): 0.5, 0.875, 1.25, 1.625, 2.0.
  Step(0.125f, 16);
  t->OnPointerUp(e);
  EXPECT_EQ(log, "DLLLLLU");
}

}  // namespace
