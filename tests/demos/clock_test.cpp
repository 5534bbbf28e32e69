// The game-time label and the time-scale control: the label's text, place,
// size and colour in the GUI pass, two decimals with the locale's decimal
// mark, the label standing still when time does; ChangeTime's scales and
// the limits it holds them to.
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include "demos/clock.h"
#include "demos/world.h"
#include "demos_fixture.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/gui.h"

namespace demos_test {
namespace {

using engine::GameObject;

// Format writes into a string the caller owns, so this wrapper turns it into a return value that
// one EXPECT line can compare.
std::string Text(float seconds) {
  std::string out;
  demos::Clock::Format(seconds, out);
  return out;
}

// Only the decimal mark is overridden. Digit grouping keeps the base facet's default of none, so a
// comma in the text can only be the decimal mark.
struct Comma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

using ClockTest = DemoTest;

TEST_F(ClockTest, TheTimeShowsWithTwoDecimals) {
  struct Row {
    float seconds;
    const char* text;
  };
  const Row rows[] = {{0.0f, "0.00"}, {3.0f, "3.00"}, {75.25f, "75.25"}, {1234.5f, "1234.50"}, {0.126f, "0.13"}};
  for (const Row& r : rows) EXPECT_EQ(Text(r.seconds), r.text) << r.seconds;
  // The locale takes ownership of the facet, so nothing deletes it here. The global locale belongs
  // to the whole process, so the old one is kept and put back below. The check between uses
  // EXPECT, which lets a failure still reach that line.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  EXPECT_EQ(Text(3.0f), "3,00");
  std::locale::global(before);
}

TEST_F(ClockTest, TheGuiPassDrawsOneCyanLabelOfTheGameTime) {
  GameObject::Create("Clock")->AddComponent<demos::Clock>();
  // 30 frames of 1/60 s make the 0.50 expected below.
  Frames(30);
  const auto labels = engine::GUI::labels();
  ASSERT_EQ(labels.size(), 1u);
  const engine::GUILabel& l = labels[0];
  EXPECT_EQ(l.text, Text(engine::Time::time()));
  EXPECT_EQ(l.text, "0.50");
  EXPECT_EQ(l.position.x, 10.0f);
  EXPECT_EQ(l.position.y, 10.0f);
  EXPECT_EQ(l.position.width, 300.0f);
  EXPECT_EQ(l.position.height, 50.0f);
  EXPECT_EQ(l.fontSize, 30);
  EXPECT_EQ(l.textColor, engine::Color(0.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(ClockTest, ChangeTimeSetsTheScaleTheLabelRunsOn) {
  GameObject* go = GameObject::Create("World");
  auto* world = go->AddComponent<demos::World>();
  go->AddComponent<demos::Clock>();
  Frames(60);
  EXPECT_EQ(engine::GUI::labels()[0].text, "1.00");
  world->ChangeTime(0.0f);
  // At scale 0 these 60 frames add nothing. The next 60 at scale 2 add 2.00, giving 3.00, and the
  // last 60 at scale 1 give 4.00.
  Frames(60);
  EXPECT_EQ(engine::GUI::labels()[0].text, "1.00") << "stopped";
  world->ChangeTime(2.0f);
  Frames(60);
  EXPECT_EQ(engine::GUI::labels()[0].text, "3.00") << "two seconds a second";
  world->ChangeTime(1.0f);
  Frames(60);
  EXPECT_EQ(engine::GUI::labels()[0].text, "4.00");
}

TEST_F(ClockTest, ChangeTimeHoldsTheScaleBetweenZeroAndAHundred) {
  struct Row {
    float asked;
    float scale;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Row rows[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {1e9f, 100.0f}, {inf, 100.0f}, {-inf, 0.0f}, {100.0f, 100.0f}};
  auto* world = GameObject::Create("World")->AddComponent<demos::World>();
  for (const Row& r : rows) {
    world->ChangeTime(r.asked);
    EXPECT_EQ(engine::Time::timeScale(), r.scale) << r.asked;
  }
  // A scale of 3 is neither limit nor the normal 1, so a NaN that was clamped or reset the scale
  // would show.
  world->ChangeTime(3.0f);
  world->ChangeTime(nan);
  EXPECT_EQ(engine::Time::timeScale(), 3.0f) << "not a number changes nothing";
}

}  // namespace
}  // namespace demos_test
