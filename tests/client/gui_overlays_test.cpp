// The immediate-mode GUI over the booted client's screen: the debug log's
// overlay (the scene kind "DebugLog") shows its green text in its rectangle
// while logging and its switch are on, and the dialogue preview's "Next"
// button stands where its GUI pass puts it, in the skin's grey with its
// label on it. Pixels read back from the screen after the client's frames.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/template.h"
#include "engine/render/gui.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"
#include "support/preview_client.h"
#include "util/debug_log.h"
#include "util/debug_log_view.h"

namespace {

using engine::Color32;

// The screen pixel under GUI pixel (x, y) (from the top, y down).
Color32 AtGui(const engine::PixelSurface& s, int x, int y) { return s.GetPixel(x, engine::Screen::height() - 1 - y); }

class GuiOverlays : public test_support::PreviewClient {};

TEST_F(GuiOverlays, TheDebugLogsOverlayShowsItsGreenTextOverTheScreen) {
  ZQ_REQUIRE_GPU();
  auto tpl = engine::Template::Parse(
      R"({"name": "Log", "components": [{"type": "DebugLog", "isShowMessageOnScreen": true}]})");
  ASSERT_TRUE(tpl);
  engine::Object::Instantiate(*tpl);
  util::DebugLog::SetEnableState(true, false);
  util::DebugLog::Log("WWWWWWWW MMMMMMMM");
  auto greenText = [] {
    // Pixels of the label's first lines that are nearly pure green: the
    // login screen behind shows none of them.
    const engine::PixelSurface& s = engine::RenderTargets::Screen();
    int n = 0;
    for (int y = 30; y < 90; ++y)
      for (int x = 0; x < 400; ++x) {
        const Color32 c = AtGui(s, x, y);
        n += c.g > 200 && c.r < 40 && c.b < 40;
      }
    return n;
  };
  auto outside = [] {
    // None left of the rectangle's top: the label draws below y 30.
    const engine::PixelSurface& s = engine::RenderTargets::Screen();
    int n = 0;
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 400; ++x) {
        const Color32 c = AtGui(s, x, y);
        n += c.g > 200 && c.r < 40 && c.b < 40;
      }
    return n;
  };
  Frames([] { return false; }, 2);
  ASSERT_GT(engine::RenderTargets::Screen().width(), 0) << engine::RenderTargets::failure();
  ASSERT_EQ(engine::GUI::labels().size(), 1u);
  EXPECT_GT(greenText(), 40);
  EXPECT_EQ(outside(), 0);
  // Logging off: the overlay draws nothing.
  util::DebugLog::SetEnableState(false, false);
  Frames([] { return false; }, 2);
  EXPECT_EQ(greenText(), 0);
}

TEST_F(GuiOverlays, TheDialoguePreviewsNextButtonIsSeenWhereItsPassPutsIt) {
  ZQ_REQUIRE_GPU();
  DoString(test_support::ScriptRecorder("GL_DialogueCtrl", {"CustomPlayStage"}));
  LoadScene("Scenes_DialogueTest");
  Frames([] { return false; }, 2);
  const engine::GUIButton* next = nullptr;
  for (const engine::GUIButton& b : engine::GUI::buttons())
    if (b.text == "Next") next = &b;
  ASSERT_NE(next, nullptr);
  const engine::Rect r = next->position;
  const engine::PixelSurface& s = engine::RenderTargets::Screen();
  ASSERT_GT(s.width(), 0) << engine::RenderTargets::failure();
  const Color32 fill = Color32::FromColor(engine::GUISkin::kButtonFill);
  const Color32 border = Color32::FromColor(engine::GUISkin::kButtonBorder);
  auto same = [](Color32 a, Color32 b) { return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2; };
  const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
  const int x1 = x0 + static_cast<int>(r.width), y1 = y0 + static_cast<int>(r.height);
  // Its fill near the corners, its border along its edges.
  for (int dx : {3, static_cast<int>(r.width) - 4})
    for (int dy : {3, static_cast<int>(r.height) - 4})
      EXPECT_TRUE(same(AtGui(s, x0 + dx, y0 + dy), fill)) << dx << "," << dy;
  EXPECT_TRUE(same(AtGui(s, x0, y0 + 20), border));
  EXPECT_TRUE(same(AtGui(s, x1 - 1, y0 + 20), border));
  EXPECT_TRUE(same(AtGui(s, x0 + 20, y0), border));
  EXPECT_TRUE(same(AtGui(s, x0 + 20, y1 - 1), border));
  // The label's ink, light on the grey, about the middle.
  int ink = 0;
  for (int y = y0 + 1; y < y1 - 1; ++y)
    for (int x = x0 + 1; x < x1 - 1; ++x) {
      const Color32 c = AtGui(s, x, y);
      if (c.r > 170) {
        ++ink;
        EXPECT_NEAR(x, (x0 + x1) / 2, 30);
        EXPECT_NEAR(y, (y0 + y1) / 2, 12);
      }
    }
  EXPECT_GT(ink, 20);
}

}  // namespace
