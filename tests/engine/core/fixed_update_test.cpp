// The fixed steps of the frame loop: how many a frame runs, what a
// behaviour's FixedUpdate sees, and where they stand among the frame's calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"

namespace {

using engine::Engine;
using engine::GameObject;
using engine::Time;

struct Stepper : engine::Behaviour {
  std::vector<std::string>* log = nullptr;
  int steps = 0;
  std::vector<float> deltas;
  void Start() override { log->push_back("Start"); }
  void FixedUpdate() override {
    ++steps;
    deltas.push_back(Time::deltaTime());
    log->push_back("Fixed");
  }
  void Update() override { log->push_back("Update"); }
};

class FixedUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  std::vector<std::string> log;
  Stepper* Make() {
    auto* s = GameObject::Create("S")->AddComponent<Stepper>();
    s->log = &log;
    return s;
  }
};

TEST_F(FixedUpdateTest, EachStepTheScaledTimeReachesRunsOnceAfterStart) {
  Stepper* s = Make();
  Engine::Get().Step(0.05f);  // two steps are due, but the behaviour starts in this frame
  EXPECT_EQ(log, (std::vector<std::string>{"Start", "Update"}));
  log.clear();
  Engine::Get().Step(0.05f);  // 0.1 s: steps 3, 4 and 5
  EXPECT_EQ(log, (std::vector<std::string>{"Fixed", "Fixed", "Fixed", "Update"}));
  for (float d : s->deltas) EXPECT_FLOAT_EQ(d, 0.02f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f) << "outside a step, the frame's time";
  // Frames of 1/60 s over a second: 50 steps.
  const int before = s->steps;
  for (int i = 0; i < 60; ++i) Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(s->steps - before, 50);
}

TEST_F(FixedUpdateTest, APausedClockRunsNoStepsAndALongFrameRunsAThirdOfASecond) {
  Stepper* s = Make();
  Engine::Get().Step(0.0f);
  Time::SetTimeScale(0.0f);
  Engine::Get().Step(1.0f);
  EXPECT_EQ(s->steps, 0);
  Time::SetTimeScale(2.0f);
  Engine::Get().Step(0.0125f);  // 0.025 s of scaled time
  EXPECT_EQ(s->steps, 1);
  Time::SetTimeScale(1.0f);
  Engine::Get().Step(10.0f);
  EXPECT_EQ(s->steps, 1 + 17) << "ceil((1/3) / 0.02) steps at most";
  EXPECT_NEAR(Time::fixedTimeAsDouble(), 10.02, 1e-9) << "the clock still lands on the step reached";
}

}  // namespace
