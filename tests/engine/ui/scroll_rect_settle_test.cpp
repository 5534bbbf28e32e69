// A scroll view comes to rest after every release, whatever its movement
// type and whether its content is shorter or longer than the view: it
// lands on its bound (elastic and clamped views) or where its glide ends
// (unrestricted), and from then on it moves no more, so that whoever
// watches the content for its rest (the recycling lists) hears one rest per
// release. Each row is played on an overlay canvas and on a camera canvas
// placed as the client's UI canvas stands: far from the world's origin at a
// hundredth of a unit per pixel, where a round trip through world space
// loses a few thousandths of a canvas unit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using Movement = engine::ScrollRect::MovementType;

constexpr float kAnywhere = std::numeric_limits<float>::quiet_NaN();

class ScrollRectSettle : public ::testing::Test {
 protected:
  void TearDown() override { engine::ResetWorld(); }

  // A 1920 x 1080 screen with one canvas: an overlay, or a camera canvas in
  // front of an orthographic camera at (960, 540) whose view is 10.8 units
  // high (one canvas unit a hundredth of a world unit).
  void MakeCanvas(bool farCamera) {
    engine::ResetWorld();
    engine::Screen::SetResolution(1920, 1080);
    GameObject* canvasObject = GameObject::Create("Canvas", true);
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    if (farCamera) {
      GameObject* camObject = GameObject::Create("UICamera", true);
      camObject->transform()->SetPosition({960.0f, 540.0f, -10.0f});
      auto* cam = camObject->AddComponent<engine::Camera>();
      cam->orthographic = true;
      cam->orthographicSize = 5.3973f;
      canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
      canvas->planeDistance = 10.0f;
      canvas->set_worldCamera(cam);
    }
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    // A 400 x 300 view at the screen's centre, its content at its top-left corner.
    GameObject* view = GameObject::Create("View", true);
    view->transform()->SetParent(canvasObject->transform(), false);
    view->rectTransform()->SetSizeDelta({400.0f, 300.0f});
    view->AddComponent<engine::Image>();
    scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    GameObject* viewport = GameObject::Create("Viewport", true);
    viewport->transform()->SetParent(view->transform(), false);
    engine::RectTransform* vrt = viewport->rectTransform();
    vrt->SetAnchorMin({0.0f, 0.0f});
    vrt->SetAnchorMax({1.0f, 1.0f});
    vrt->SetSizeDelta({0.0f, 0.0f});
    GameObject* contentObject = GameObject::Create("Content", true);
    contentObject->transform()->SetParent(viewport->transform(), false);
    content = contentObject->rectTransform();
    content->SetAnchorMin({0.0f, 1.0f});
    content->SetAnchorMax({0.0f, 1.0f});
    content->SetPivot({0.0f, 1.0f});
    scroll->set_viewport(vrt);
    scroll->set_content(content);
  }
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }

  engine::ScrollRect* scroll = nullptr;
  engine::RectTransform* content = nullptr;
};

TEST_F(ScrollRectSettle, EveryMovementTypeRestsOncePerReleaseWithShortAndLongContent) {
  struct Row {
    const char* what;
    Movement type;
    float height;  // the content's; the view is 300 high
    float startY;  // the content's anchored y before the drag
    float drag;    // screen pixels, up (positive) or down, over six frames
    float restY;   // the content's anchored y at rest (kAnywhere: where its glide ends)
  } rows[] = {
      {"elastic, short, pushed up", Movement::Elastic, 100.0f, 0.0f, 120.0f, 0.0f},
      {"elastic, short, pulled down", Movement::Elastic, 100.0f, 0.0f, -120.0f, 0.0f},
      {"elastic, long, pulled past its top", Movement::Elastic, 1200.0f, 0.0f, -120.0f, 0.0f},
      {"elastic, long, flung past its end", Movement::Elastic, 1200.0f, 0.0f, 1200.0f, 900.0f},
      {"elastic, long, scrolled inside", Movement::Elastic, 1200.0f, 0.0f, 150.0f, kAnywhere},
      {"clamped, short, pushed up", Movement::Clamped, 100.0f, 0.0f, 120.0f, 0.0f},
      {"clamped, long, pulled past its top", Movement::Clamped, 1200.0f, 60.0f, -120.0f, 0.0f},
      {"clamped, long, flung past its end", Movement::Clamped, 1200.0f, 0.0f, 1200.0f, 900.0f},
      {"clamped, long, scrolled inside", Movement::Clamped, 1200.0f, 0.0f, 150.0f, kAnywhere},
      {"unrestricted, short, pushed up", Movement::Unrestricted, 100.0f, 0.0f, 120.0f, kAnywhere},
      {"unrestricted, long, pulled down", Movement::Unrestricted, 1200.0f, 0.0f, -120.0f, kAnywhere},
  };
  for (const bool farCamera : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (farCamera ? ", on the far camera canvas" : ", on an overlay"));
      MakeCanvas(farCamera);
      scroll->movementType = r.type;
      content->SetSizeDelta({400.0f, r.height});
      content->SetAnchoredPosition({0.0f, r.startY});
      int changes = 0;
      scroll->onValueChanged.AddListener([&](Vector2) { ++changes; });
      Step();
      const Vector2 from(960.0f, 540.0f);
      engine::Input::InjectPointerDown(0, from);
      Step();
      for (int i = 1; i <= 6; ++i) {
        engine::Input::InjectPointerMove(0, from + Vector2(0.0f, r.drag * static_cast<float>(i) / 6.0f));
        Step();
      }
      // A clamped view whose content fits stays put under the finger.
      const bool fixed = r.type == Movement::Clamped && r.height <= 300.0f;
      EXPECT_EQ(changes > 0, !fixed) << "the drag moves the content";
      engine::Input::InjectPointerUp(0, from + Vector2(0.0f, r.drag));
      // The first frame in which the content does not move is its rest.
      int frames = 0;
      float y = content->anchoredPosition().y;
      for (; frames < 240; ++frames) {
        Step();
        const float now = content->anchoredPosition().y;
        if (now == y) break;
        y = now;
      }
      if (frames == 240) {
        ADD_FAILURE() << "still moving 240 frames after the release, at " << y;
        continue;
      }
      if (!std::isnan(r.restY)) {
        EXPECT_NEAR(y, r.restY, 1e-3f) << "at rest on its bound";
      }
      if (r.type != Movement::Unrestricted) {
        EXPECT_GE(y, -1e-3f);
        EXPECT_LE(y, std::max(r.height - 300.0f, 0.0f) + 1e-3f);
      }
      EXPECT_EQ(scroll->velocity(), Vector2(0.0f));
      // One rest: nothing moves it again.
      changes = 0;
      for (int i = 0; i < 120; ++i) Step();
      EXPECT_EQ(content->anchoredPosition().y, y) << "moved again after its rest";
      EXPECT_EQ(changes, 0);
    }
  }
}

}  // namespace
