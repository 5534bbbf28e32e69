// The return from the background on the booted client, in the town: a trip
// of ten minutes or more sends the player back through the update check,
// whatever notifications the device repeats on the way. The time away runs
// from the pause that began it to the resume that ended it: a resume that
// ends no pause (a second one, or one the platform sends as its own view
// closes) counts no time away, and a second pause does not move the start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/scene.h"
#include "support/booted_client.h"

namespace {

struct Note {
  double after;  // seconds that pass before the notification
  bool pause;    // true: to the background, false: back
};

struct Trip {
  const char* what;
  std::vector<Note> notes;
  const char* lastDelta;  // the time away the last resume logs
  bool backToTheUpdate;
};

void PrintTo(const Trip& t, std::ostream* os) { *os << t.what; }

class BackgroundReturn : public test_support::BootedClient, public ::testing::WithParamInterface<Trip> {};

TEST_P(BackgroundReturn, TheTimeAwayRunsFromThePauseThatBeganItToTheResumeThatEndedIt) {
  ASSERT_TRUE(GoTo("TOWN", "Scenes_Town"));
  const Trip& trip = GetParam();
  // Whole seconds from here on, so that the times away read as written.
  engine::ManualClock clock(std::ceil(engine::Clock::Get().Monotonic()) + 1.0);
  engine::ScopedClock scoped(clock);
  engine::LogCapture log;
  for (const Note& n : trip.notes) {
    clock.Advance(n.after);
    engine::Engine::Get().SendApplicationPause(n.pause);
    Frames([] { return false; }, 2);
  }
  EXPECT_TRUE(log.Contains(std::string("==========> delta ") + trip.lastDelta + ", scene.name Scenes_Town"));
  EXPECT_EQ(log.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"), trip.backToTheUpdate);
  const bool left = Frames([] { return engine::SceneManager::GetActiveScene().name() != "Scenes_Town"; }, 120);
  EXPECT_EQ(left, trip.backToTheUpdate);
}

INSTANTIATE_TEST_SUITE_P(
    Trips, BackgroundReturn,
    ::testing::Values(
        Trip{"a short trip, then a second resume after eleven minutes of play", {{0, true}, {5, false}, {660, false}},
             "0", false},
        Trip{"a resume with no pause before it, after eleven minutes of play", {{660, false}}, "0", false},
        Trip{"a second pause five minutes into a trip of eleven", {{0, true}, {300, true}, {360, false}}, "660", true},
        Trip{"a trip of eleven minutes", {{0, true}, {660, false}}, "660", true},
        Trip{"a trip of five minutes", {{0, true}, {300, false}}, "300", false}));

}  // namespace
