// The screen's change notification: who hears a new size or a turn, and
// when nobody does; listeners that remove themselves or add others while
// they are called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/resets.h"
#include "engine/core/time.h"

namespace {

using engine::Screen;
using engine::ScreenOrientation;

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    Screen::SetResolution(1920, 1080);
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
  }
  void TearDown() override {
    for (int id : ids_) Screen::RemoveChangeListener(id);
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    engine::ResetWorld();
  }
  int Listen(std::function<void()> fn) {
    const int id = Screen::AddChangeListener(std::move(fn));
    ids_.push_back(id);
    return id;
  }
  std::vector<int> ids_;
};

TEST_F(ScreenTest, ListenersHearEveryChangeOfSizeOrOrientationAndNothingElse) {
  std::vector<std::string> heard;
  Listen([&] {
    heard.push_back(std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) + "/" +
                    std::to_string(static_cast<int>(Screen::orientation())));
  });
  Screen::SetResolution(1920, 1080);  // no change
  Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
  Screen::SetResolution(0, 100);  // refused
  EXPECT_TRUE(heard.empty());
  Screen::SetResolution(1280, 720);
  Screen::SetResolution(720, 1280);
  Screen::SetOrientation(ScreenOrientation::Portrait);
  EXPECT_EQ(heard, (std::vector<std::string>{"1280x720/3", "720x1280/3", "720x1280/1"}));
}

TEST_F(ScreenTest, AListenerMayRemoveItselfOrAddAnotherWhileCalled) {
  int a = 0, b = 0, late = 0;
  int idA = 0;
  idA = Listen([&] {
    ++a;
    Screen::RemoveChangeListener(idA);
    Listen([&] { ++late; });
  });
  Listen([&] { ++b; });
  Screen::SetResolution(800, 600);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(late, 0);  // added during the call: heard from the next change
  Screen::SetResolution(640, 480);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(Screen::AddChangeListener(nullptr), 0);
}

}  // namespace
