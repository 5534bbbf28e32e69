// A sprite-swap button's looks in the client's own frame
// (tests/ui/client_frame.h): a button under the real UI root whose sprites a
// script loads from the shipped bundles through the UI helper library (its
// own through SetImageSprite, its state sprites through
// SetButtonSpriteState), driven by injected mouse and touch input, the
// interactable flag and a canvas group above it, and read back from the
// screen. Each read-back is matched against the pictures' files decoded
// here (the shipped atlases, cut by the sprites' rects): the screen must
// show the state's sprite, and the image keep its own sprite all along.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "support/gpu.h"
#include "support/png_file.h"
#include "ui/client_frame.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// One shipped sprite: its atlas file and its rect in it (x, y from the bottom, w, h).
struct Look {
  const char* name;
  const char* atlas;
  int x, y, w, h;
};
// The picture table rows the script loads: Icon 1 and 2, UIOther 2021, Head 1.
constexpr Look kOwn{"Icon_Coin", "ui_icon/ui_icon_atlas.png", 0, 0, 64, 64};
constexpr Look kHighlighted{"ServerState_New", "ui_login/ui_login_atlas.png", 0, 0, 40, 40};
constexpr Look kPressed{"Icon_Gem", "ui_icon/ui_icon_atlas.png", 64, 0, 64, 64};
constexpr Look kDisabled{"Head_Hero", "ui_head/ui_head_atlas.png", 0, 0, 128, 128};
constexpr Look kLooks[] = {kOwn, kHighlighted, kPressed, kDisabled};

class ButtonLooksOnClient : public ui_test::ClientFrame {
 protected:
  void SetUp() override {
    ZQ_REQUIRE_GPU();
    ClientFrame::SetUp();
    if (HasFatalFailure()) return;
    // A group around the button, as a panel's root carries one.
    const auto tpl = engine::Template::Parse(R"({"name": "Probe_Panel", "rect": true, "sizeDelta": [400, 400],
      "components": [{"type": "CanvasGroup"}],
      "children": [{"name": "Probe_SwapButton", "rect": true, "sizeDelta": [160, 160],
                    "components": [{"type": "Image"},
                                   {"type": "Button", "transition": 2, "targetGraphic": ""}]}]})");
    ASSERT_TRUE(tpl.has_value());
    panel = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    panel->SetName("Probe_Panel");
    panel->SetLayer(ui::UIManager::kUILayer);
    go = panel->transform()->Find("Probe_SwapButton")->gameObject();
    go->SetLayer(ui::UIManager::kUILayer);
    image = go->GetComponent<engine::Image>();
    button = go->GetComponent<engine::Button>();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(button, nullptr);
    Lua()->SetGlobal("btn", go);
    Lua()->SetGlobal("img", image);
    for (const Look& l : kLooks) pictures.push_back(test_support::ReadPngRgba(test_support::kShippedData + "/bundles/" + l.atlas));
    for (const test_support::PngRgba& p : pictures) ASSERT_GT(p.width, 0) << "a shipped atlas did not decode";
  }

  // The script's sprites: its own, then those of the states it names (0
  // highlighted, 1 pressed, 2 disabled); true once all have loaded.
  bool LoadSprites(const std::string& states) {
    if (!Run("UITools.SetImageSprite(img, 1, 1)")) return false;
    if (states.find('0') != std::string::npos && !Run("UITools.SetButtonSpriteState(btn, 3, 2021, 0)")) return false;
    if (states.find('1') != std::string::npos && !Run("UITools.SetButtonSpriteState(btn, 1, 2, 1)")) return false;
    if (states.find('2') != std::string::npos && !Run("UITools.SetButtonSpriteState(btn, 0, 1, 2)")) return false;
    return Frames([&] {
      const auto st = button->spriteState();
      return image->sprite() && (states.find('0') == std::string::npos || st.highlightedSprite) &&
             (states.find('1') == std::string::npos || st.pressedSprite) &&
             (states.find('2') == std::string::npos || st.disabledSprite);
    });
  }

  // The share of sample points of the button's drawn rect whose screen pixel
  // is the look's texel there (within a step of filtering).
  double Matching(const Look& look, const test_support::PngRgba& pic) const {
    const engine::UiDraw* drawn = nullptr;
    for (const engine::UiDraw& d : engine::RenderLog::uiDraws())
      if (d.objectName == "Probe_SwapButton") drawn = &d;
    if (!drawn) return -1.0;
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    int opaque = 0, same = 0;
    constexpr int kSteps = 20;
    for (int j = 2; j < kSteps - 2; ++j)
      for (int i = 2; i < kSteps - 2; ++i) {
        const double u = (i + 0.5) / kSteps, v = (j + 0.5) / kSteps;
        const engine::Color32 t = pic.At(look.x + static_cast<int>(u * look.w), look.y + static_cast<int>(v * look.h));
        if (t.a != 255) continue;
        ++opaque;
        const engine::Color32 c = screen.GetPixel(static_cast<int>(drawn->rect.x + u * drawn->rect.width),
                                                  static_cast<int>(drawn->rect.y + v * drawn->rect.height));
        if (std::abs(c.r - t.r) <= 24 && std::abs(c.g - t.g) <= 24 && std::abs(c.b - t.b) <= 24) ++same;
      }
    return opaque ? static_cast<double>(same) / opaque : -1.0;
  }

  // The look the screen shows: the one most samples match (a small picture
  // scaled up differs from its texels along its sharp edges), and no other.
  std::string Shown() const {
    std::string shown, seen;
    for (std::size_t k = 0; k < std::size(kLooks); ++k) {
      const double m = Matching(kLooks[k], pictures[k]);
      seen += std::string(" ") + kLooks[k].name + "=" + std::to_string(m);
      if (m >= 0.75) shown += shown.empty() ? kLooks[k].name : std::string("+") + kLooks[k].name;
    }
    return shown.empty() ? "none of the looks:" + seen : shown;
  }
  std::string OwnSprite() const { return image->sprite() ? image->sprite()->name() : std::string(); }

  GameObject* panel = nullptr;
  GameObject* go = nullptr;
  engine::Image* image = nullptr;
  engine::Button* button = nullptr;
  std::vector<test_support::PngRgba> pictures;
};

// Every state's sprite on screen as input, the interactable flag and the
// group above it change the state, and back to the image's own.
TEST_F(ButtonLooksOnClient, EachStateShowsItsSpriteAndTheImageKeepsItsOwn) {
  ASSERT_TRUE(LoadSprites("012"));
  Step(2);
  const Vector2 at = ScreenOf(go);
  const Vector2 away = ScreenOf(go, Vector2(300.0f, 0.0f));
  engine::CanvasGroup* group = panel->GetComponent<engine::CanvasGroup>();
  struct Case {
    const char* what;
    std::function<void()> act;
    const Look& shown;
  };
  const Case cases[] = {
      {"untouched", [] {}, kOwn},
      {"the mouse over it", [&] { engine::Input::InjectPointerMove(-1, at); }, kHighlighted},
      {"the mouse gone", [&] { engine::Input::InjectPointerMove(-1, away); }, kOwn},
      {"a finger down on it", [&] { engine::Input::InjectTouch(0, engine::TouchPhase::Began, at); }, kPressed},
      {"held", [] {}, kPressed},
      {"dragged off, still held", [&] { engine::Input::InjectTouch(0, engine::TouchPhase::Moved, away); }, kPressed},
      {"lifted off it", [&] { engine::Input::InjectTouch(0, engine::TouchPhase::Ended, away); }, kOwn},
      {"a finger down again", [&] { engine::Input::InjectTouch(0, engine::TouchPhase::Began, at); }, kPressed},
      {"lifted on it", [&] { engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at); }, kOwn},
      {"not interactable", [&] { button->set_interactable(false); }, kDisabled},
      {"pressed while not interactable", [&] { engine::Input::InjectTouch(0, engine::TouchPhase::Began, at); },
       kDisabled},
      {"lifted, interactable again",
       [&] {
         engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
         Step();
         button->set_interactable(true);
       },
       kOwn},
      {"its group not interactable", [&] { group->interactable = false; }, kDisabled},
      {"its group interactable again", [&] { group->interactable = true; }, kOwn},
      {"disabled while held",
       [&] {
         engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
         Step();
         button->SetEnabled(false);
       },
       kOwn},
      {"enabled again, lifted",
       [&] {
         button->SetEnabled(true);
         engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
       },
       kOwn},
      {"made not interactable while disabled, then enabled",
       [&] {
         button->SetEnabled(false);
         button->set_interactable(false);
         Step();
         button->SetEnabled(true);
       },
       kDisabled},
      {"interactable again", [&] { button->set_interactable(true); }, kOwn},
  };
  for (const Case& c : cases) {
    c.act();
    Step(2);
    EXPECT_EQ(Shown(), c.shown.name) << c.what;
    EXPECT_EQ(OwnSprite(), kOwn.name) << c.what << ": the image's own sprite was overwritten";
  }
}

// A state without a sprite of its own shows the image's own; a sprite
// loaded while its state is on shows at once; and a frame in which nothing
// changed rebuilds nothing of the button.
TEST_F(ButtonLooksOnClient, AStateWithoutASpriteShowsTheOwnAndAnUnchangedButtonIsLeftAlone) {
  ASSERT_TRUE(LoadSprites("2"));
  int rebuilt = 0;
  image->RegisterDirtyCallback(engine::Graphic::Dirty::Vertices, [&rebuilt] { ++rebuilt; });
  Step(2);
  const Vector2 at = ScreenOf(go);
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
  Step(2);
  EXPECT_EQ(Shown(), kOwn.name) << "pressed without a pressed sprite";
  EXPECT_EQ(rebuilt, 0);
  ASSERT_TRUE(Run("UITools.SetButtonSpriteState(btn, 1, 2, 1)"));
  ASSERT_TRUE(Frames([&] { return button->spriteState().pressedSprite != nullptr; }));
  Step(2);
  EXPECT_EQ(Shown(), kPressed.name) << "the pressed sprite loaded while held";
  rebuilt = 0;
  Step(5);  // held, nothing changes
  EXPECT_EQ(rebuilt, 0);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
  Step(2);
  EXPECT_EQ(Shown(), kOwn.name);
  EXPECT_EQ(rebuilt, 1);
}

}  // namespace
