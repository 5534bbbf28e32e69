// The update screen's loading pictures: loaded once from the built-in
// resources when the screen starts, ordered by the number after the first
// "_" of their names, cycled on the real-time clock and by the picture
// button, paused around boxes, and unloaded with the screen. The screen is
// the built-in template, instantiated headless; the pictures are sprite
// descriptors in a data folder of the test's own.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"
#include "launch/ui_res_update_panel.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::UI_ResUpdate_Panel_Update;
namespace fs = std::filesystem;

class UpdateScreenPictures : public LaunchTest {
 protected:
  // A data folder with the screen's template and these pictures.
  void Pictures(const std::vector<std::string>& names) {
    const fs::path data = tmp.path() / "data";
    fs::remove_all(data / "Resources" / "LoadingImg");
    fs::create_directories(data / "Resources" / "UIPrefab");
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / "Resources" / "UIPrefab" / "UI_ResUpdate_Panel.prefab.json",
                  data / "Resources" / "UIPrefab" / "UI_ResUpdate_Panel.prefab.json",
                  fs::copy_options::overwrite_existing);
    for (const std::string& n : names)
      tmp.Write("data/Resources/LoadingImg/" + n + ".sprite.json",
                R"({"texture":")" + n + R"(","rect":[0,0,16,16]})");
    engine::Application::SetDataPath(data.string());
    engine::Resources::ClearCache();
  }
  void Open() {
    UI_ResUpdate_Panel_Update::Register();
    auto tpl = engine::Resources::LoadTemplate(UI_ResUpdate_Panel_Update::kTemplatePath);
    ASSERT_NE(tpl, nullptr);
    engine::GameObject* go = engine::Object::Instantiate(tpl->get());
    ASSERT_NE(go, nullptr);
    screen = go->GetComponent<UI_ResUpdate_Panel_Update>();
    ASSERT_NE(screen, nullptr);
    go->SetActive(true);  // as the panel manager shows a panel
    Frame();  // the screen starts: buttons bound, pictures loaded
  }
  std::string Shown() const {
    auto s = screen->Image_Loading->sprite();
    return s ? s->name() : "<template>";
  }
  std::vector<std::string> Cycle() const {
    std::vector<std::string> out;
    for (int i : screen->LoadingImgOrder()) out.push_back(screen->LoadingSprites()[static_cast<std::size_t>(i)]->name());
    return out;
  }
  void PressPicture() { screen->Button_LoadingImg->Press(); }

  UI_ResUpdate_Panel_Update* screen = nullptr;
};

// Rows of the screen's own examples: the number after the first "_" places
// a picture; 1 opens the cycle, the others follow in loading order (the
// engine loads them in the order of their paths), 0 or below is the first
// picture and never cycles; a name without a number is ignored.
TEST_F(UpdateScreenPictures, TheNumberAfterTheFirstUnderscorePlacesEachPicture) {
  struct Row {
    std::vector<std::string> names;  // in the engine's loading order
    std::vector<std::string> cycle;
    std::string first;               // "" when there is none
  };
  const std::vector<Row> rows = {
      {{"a_2", "b_1", "c_0", "d_3"}, {"b_1", "a_2", "d_3"}, "c_0"},
      {{"a_3", "b_2"}, {"a_3", "b_2"}, ""},
      {{"a_1", "b_x1", "c", "d_-2", "e_5x"}, {"a_1"}, "d_-2"},
      {{"7"}, {"7"}, ""},
      {{}, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.names));
    Fresh();
    Pictures(row.names);
    Open();
    if (HasFatalFailure()) return;
    EXPECT_EQ(screen->LoadingSprites().size(), row.names.size());
    EXPECT_EQ(Cycle(), row.cycle);
    if (row.first.empty()) {
      EXPECT_EQ(screen->FirstLoadingImgIndex(), -1);
    } else {
      ASSERT_GE(screen->FirstLoadingImgIndex(), 0);
      EXPECT_EQ(screen->LoadingSprites()[static_cast<std::size_t>(screen->FirstLoadingImgIndex())]->name(), row.first);
    }
    // The node of the pictures stays hidden; the template's picture shows
    // until a picture is cycled in.
    EXPECT_FALSE(screen->Node_LoadingImg->activeSelf());
    EXPECT_EQ(Shown(), "<template>");
  }
}

TEST_F(UpdateScreenPictures, ThePicturesCycleOnTheRealTimeClockAndWrap) {
  Pictures({"a_2", "b_1", "c_0", "d_3"});
  Open();
  if (HasFatalFailure()) return;
  // Not playing: neither the clock nor a click changes the picture.
  clock.Advance(10.0);
  Frame();
  PressPicture();
  EXPECT_EQ(Shown(), "<template>");

  screen->SetLoadingImageState(0, "", "", 2);
  screen->StartPlayLoadingImage(false);
  // The interval runs from the start: two seconds are not yet past it.
  clock.Advance(2.0);
  Frame();
  EXPECT_EQ(Shown(), "<template>");
  clock.Advance(0.5);
  Frame();
  EXPECT_EQ(Shown(), "b_1");
  EXPECT_EQ(screen->Image_Loading->color, engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  // The cycle: 1, 2, 3, then 1 again; the first picture is never part of it.
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    clock.Advance(2.5);
    Frame();
    seen.push_back(Shown());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a_2", "d_3", "b_1"}));
  // A click shows the next picture and restarts the interval.
  PressPicture();
  EXPECT_EQ(Shown(), "a_2");
  clock.Advance(1.5);
  Frame();
  EXPECT_EQ(Shown(), "a_2");

  // Paused (as around a message box): neither the clock nor a click moves it.
  screen->PausePlayLoadingImage();
  clock.Advance(10.0);
  Frame();
  PressPicture();
  EXPECT_EQ(Shown(), "a_2");
  // Resumed with the interval kept: the overdue picture comes at once.
  screen->StartPlayLoadingImage(true);
  Frame();
  EXPECT_EQ(Shown(), "d_3");
  // Resumed afresh: the next one a full interval later.
  screen->PausePlayLoadingImage();
  clock.Advance(10.0);
  screen->StartPlayLoadingImage(false);
  Frame();
  EXPECT_EQ(Shown(), "d_3");
  clock.Advance(2.5);
  Frame();
  EXPECT_EQ(Shown(), "b_1");

  // An interval of 0 stops the automatic change; a click still moves it.
  screen->SetLoadingImageState(0, "", "", 0);
  clock.Advance(30.0);
  Frame();
  EXPECT_EQ(Shown(), "b_1");
  PressPicture();
  EXPECT_EQ(Shown(), "a_2");
  // The first picture on request.
  screen->ShowFirstLoadingImage();
  EXPECT_EQ(Shown(), "c_0");
}

TEST_F(UpdateScreenPictures, WithoutPicturesNothingChangesTheTemplatesPicture) {
  Pictures({});
  Open();
  if (HasFatalFailure()) return;
  screen->SetLoadingImageState(0, "", "", 1);
  screen->StartPlayLoadingImage(false);
  clock.Advance(5.0);
  Frame();
  PressPicture();
  screen->ShowFirstLoadingImage();
  EXPECT_EQ(Shown(), "<template>");
}

TEST_F(UpdateScreenPictures, TheScreenUnloadsItsPicturesWhenItIsDestroyed) {
  Pictures({"a_1", "b_2"});
  Open();
  if (HasFatalFailure()) return;
  std::weak_ptr<engine::Sprite> held = screen->LoadingSprites().front();
  const auto* before = engine::Resources::Load<engine::Sprite>("LoadingImg/a_1").get();
  EXPECT_EQ(before, held.lock().get());
  engine::Object::Destroy(screen->gameObject());
  Frame();
  // Nobody holds the pictures any more: a new load reads the file again.
  EXPECT_TRUE(held.expired());
  auto again = engine::Resources::Load<engine::Sprite>("LoadingImg/a_1");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name(), "a_1");
}

}  // namespace
}  // namespace launch_test
