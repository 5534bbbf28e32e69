// A root canvas's render mode as a template gives it, in the client's own
// frame (tests/ui/client_frame.h): a layer laid over the running client's
// UI root, with a cover that takes taps, is drawn where it takes them. A
// mode that names none of the three (a typo, a damaged bundle) is refused
// with a warning naming the field and the number, and the canvas keeps the
// mode it had: such a layer is neither drawn nor taken for the layer over
// the others, which the player would see as a screen that never came.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/render/render_log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "ui/client_frame.h"

namespace {

using engine::GameObject;
using engine::RenderMode;

class CanvasModesOnClient : public ui_test::ClientFrame {
 protected:
  // Whether the latest frame drew a graphic of the named object.
  static bool Drawn(const std::string& name) {
    for (const engine::UiDraw& d : engine::RenderLog::uiDraws())
      if (d.objectName == name) return true;
    return false;
  }
};

TEST_F(CanvasModesOnClient, ARootCanvasTakesOnlyTheModesItHasAndIsDrawnWhereItTakesTaps) {
  // A button of the client's own UI, under the layer.
  GameObject* under = UiObject("Probe_Under", {0.0f, 0.0f}, {200.0f, 200.0f});
  under->AddComponent<engine::Image>();
  int underClicks = 0;
  under->AddComponent<engine::Button>()->onClick.AddListener([&underClicks] { ++underClicks; });
  Step(2);
  const engine::Vector2 at = ScreenOf(under);

  struct Row {
    const char* value;
    bool taken;
  };
  for (const Row& row : {Row{"3", false}, Row{"-1", false}, Row{"99", false}, Row{"0", true}}) {
    SCOPED_TRACE(std::string("renderMode ") + row.value);
    engine::LogCapture log;
    const auto tpl = engine::Template::Parse(std::string(R"({"name": "Probe_Layer", "rect": true, "layer": 5,
        "components": [{"type": "Canvas", "renderMode": )") + row.value + R"(, "sortingOrder": 500},
                       {"type": "GraphicRaycaster"}],
        "children": [{"name": "Probe_Cover", "rect": true, "layer": 5, "anchorMin": [0, 0], "anchorMax": [1, 1],
                      "sizeDelta": [0, 0], "components": [{"type": "Image"}, {"type": "Button"}]}]})",
                                             "probe layer");
    ASSERT_TRUE(tpl.has_value());
    GameObject* layer = engine::Object::Instantiate(*tpl);
    ASSERT_NE(layer, nullptr);
    auto* canvas = layer->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode, RenderMode::ScreenSpaceOverlay) << static_cast<int>(canvas->renderMode);
    const bool warned =
        log.Contains(engine::LogType::Warning, std::string("\"renderMode\" names no render mode: ") + row.value);
    EXPECT_EQ(warned, !row.taken);

    GameObject* cover = GameObject::Find("Probe_Cover");
    ASSERT_NE(cover, nullptr);
    int coverClicks = 0;
    cover->GetComponent<engine::Button>()->onClick.AddListener([&coverClicks] { ++coverClicks; });
    Step(2);
    underClicks = 0;
    Tap(at);
    // The layer over the screen takes the tap, and the player sees it there.
    EXPECT_EQ(coverClicks, 1);
    EXPECT_EQ(underClicks, 0);
    EXPECT_TRUE(Drawn("Probe_Cover")) << "the layer that takes the taps is drawn";

    engine::Object::Destroy(layer);
    Step(2);
  }
  // With the layer gone the client's button takes the tap again.
  underClicks = 0;
  Tap(at);
  EXPECT_EQ(underClicks, 1);
}

}  // namespace
