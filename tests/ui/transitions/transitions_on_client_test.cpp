// The screen transitions in the client's own frame (tests/ui/client_frame.h):
// the captured-screen switch started by a script as the adventure mode
// lists its cameras (the UI camera first, the scene's after), its capture
// read back and compared with the screen it was taken of, shown over the
// whole screen by the cut-screen mesh until the end step (also a switch
// that a script chains from the end of the one before), and saved by a
// probe script as a file (atomically: a full disk leaves the old one); the widget
// stage's masked switch: its capture pixel for pixel the screen it froze, and
// its opening, measured on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "assets/asset_bundle_module.h"
#include "assets/resource_manager.h"
#include "core/game_manager.h"
#include "engine/core/debug.h"
#include "engine/objects/scene.h"
#include "engine/objects/template.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "login/login_manager.h"
#include "support/file_size_limit.h"
#include "support/gpu.h"
#include "support/png_file.h"
#include "ui/client_frame.h"
#include "ui/transitions/ui_mask_screen_switch_update.h"
#include "ui/transitions/ui_switch_screen_update.h"

namespace {

using engine::Color32;
using ui::UI_SwitchScreen_Update;

bool Near(Color32 a, Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The screen's colour at (x, y) when every pixel within `r` of it has it
// (within a step); false at an edge or a gradient.
bool Flat(const engine::PixelSurface& s, int x, int y, int r, Color32& out) {
  if (x - r < 0 || y - r < 0 || x + r >= s.width() || y + r >= s.height()) return false;
  const Color32 c = s.GetPixel(x, y);
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (!Near(s.GetPixel(x + dx, y + dy), c, 1)) return false;
  out = c;
  return true;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TransitionsOnClient : public ui_test::ClientFrame {
 protected:
  // Blocks of colour at the screen's corners and its centre, each anchored
  // where it stands, on top of the UI root's children.
  static void Blocks() {
    const struct {
      engine::Vector2 anchor;
      engine::Color color;
    } blocks[] = {{{0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}}, {{1.0f, 0.0f}, {0.0f, 0.8f, 0.0f, 1.0f}},
                  {{0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}}, {{1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},
                  {{0.5f, 0.5f}, {0.6f, 0.0f, 0.6f, 1.0f}}};
    for (const auto& b : blocks) {
      engine::GameObject* go = UiObject("Block", {0.0f, 0.0f}, {240.0f, 160.0f});
      engine::RectTransform* rt = go->rectTransform();
      rt->SetAnchorMin(b.anchor);
      rt->SetAnchorMax(b.anchor);
      rt->SetPivot(b.anchor);
      rt->SetAnchoredPosition({0.0f, 0.0f});
      go->AddComponent<engine::Image>()->color = b.color;
    }
  }
  // A full-screen image of `c` on top of the UI root's children.
  static engine::Image* Backdrop(engine::Color c) {
    engine::GameObject* go = UiObject("Backdrop", {0.0f, 0.0f}, {0.0f, 0.0f});
    engine::RectTransform* rt = go->rectTransform();
    rt->SetAnchorMin({0.0f, 0.0f});
    rt->SetAnchorMax({1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    auto* image = go->AddComponent<engine::Image>();
    image->color = c;
    return image;
  }
};

// The capture is the screen made small: where the screen is of one colour
// around a point, the capture has that colour at the point's place (the
// view's centre stays the centre, one capture pixel spans height / 320
// screen pixels), over the screen's several colours.
TEST_F(TransitionsOnClient, TheCapturedSwitchsPictureIsTheScreenItCovers) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Run(R"(
    SW = UI_SwitchScreen_Update.Instance
  )"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  // Blocks of colour at the screen's corners and its centre, each anchored
  // where it stands, over whatever the login screen shows.
  Blocks();
  Step(2);
  const engine::PixelSurface& drawn = engine::RenderTargets::Screen();
  engine::PixelSurface screen = drawn;  // the capture below draws again
  ASSERT_TRUE(Run(R"(
    SW:SetSwitchScreenParam(24, 320)
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    if Camera.main then SW:AddCamera(Camera.main) end
    SW:DoCaptureAndPlay(0.5, 0.3, false, nil)
  )"));
  const auto pic = UI_SwitchScreen_Update::CapturePicture();
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->height(), 320);
  const int sw = screen.width(), sh = screen.height();
  const double k = static_cast<double>(sh) / pic->height();
  int compared = 0, wrong = 0;
  std::set<std::tuple<int, int, int>> colours;
  for (int cy = 4; cy < pic->height() - 4; cy += 6)
    for (int cx = 4; cx < pic->width() - 4; cx += 6) {
      const int sx = static_cast<int>(std::floor(sw * 0.5 + (cx + 0.5 - pic->width() * 0.5) * k));
      const int sy = static_cast<int>(std::floor(sh * 0.5 + (cy + 0.5 - pic->height() * 0.5) * k));
      Color32 want;
      if (!Flat(screen, sx, sy, 6, want)) continue;
      ++compared;
      colours.insert({want.r / 16, want.g / 16, want.b / 16});
      const Color32 got = pic->GetPixel(cx, cy);
      if (!Near(got, want, 3) && ++wrong <= 5)
        ADD_FAILURE() << "capture " << cx << "," << cy << " is " << int{got.r} << "," << int{got.g} << ","
                      << int{got.b} << "; the screen at " << sx << "," << sy << " is " << int{want.r} << ","
                      << int{want.g} << "," << int{want.b};
    }
  EXPECT_EQ(wrong, 0) << "of " << compared;
  EXPECT_GT(compared, 500);
  EXPECT_GE(colours.size(), 5u) << "the screen shows too few colours to tell a picture";

  // Saved by a script, the file is the picture pixel for pixel; a save the
  // disk cannot take whole is false, says why and leaves the earlier file
  // as it was, with nothing beside it.
  const std::filesystem::path file = std::filesystem::path(dir.str("saved")) / "capture.png";
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(Run("require('probe_bindings')\nsaved = UI_SwitchScreen_Update.SaveCapture('" + file.string() + "')"));
  EXPECT_TRUE(Global("saved").AsBool());
  const test_support::Png png = test_support::ReadPng(file);
  ASSERT_EQ(png.width, pic->width());
  ASSERT_EQ(png.height, pic->height());
  long differing = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const Color32 want = pic->GetPixel(x, y), got = png.At(x, y);
      differing += got.r != want.r || got.g != want.g || got.b != want.b;
    }
  EXPECT_EQ(differing, 0);
  const std::string before = ReadAll(file);
  {
    engine::LogCapture log;
    const test_support::FileSizeLimit disk(64);
    ASSERT_TRUE(Run("saved = UI_SwitchScreen_Update.SaveCapture('" + file.string() + "')"));
    EXPECT_FALSE(Global("saved").AsBool());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "the capture is not saved"));
  }
  EXPECT_EQ(ReadAll(file), before) << "the earlier file was overwritten by half a picture";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// The whole screen within a step of `want`: the count of pixels that are not,
// with the first few named.
long Off(const engine::PixelSurface& s, Color32 want, const char* when) {
  long off = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const Color32 got = s.GetPixel(x, y);
      if (!Near(got, want, 2) && ++off <= 3)
        ADD_FAILURE() << when << ": the screen at " << x << "," << y << " is " << int{got.r} << "," << int{got.g}
                      << "," << int{got.b} << ", not " << int{want.r} << "," << int{want.g} << "," << int{want.b};
    }
  return off;
}

// The shipped cut-screen covers the screen with the picture it was given:
// a view of one colour captured as the adventure mode lists its cameras,
// then changed to another underneath, still shows the first colour over
// every pixel of the screen, its edges too (the mesh's border lies inside
// the size margin, beyond the screen), through the delay, the animation and
// the hold; after the end step (which hides the black background too) the
// new colour shows.
TEST_F(TransitionsOnClient, TheCutScreenCoversTheWholeScreenWithItsCaptureUntilTheEndStep) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  const engine::Color left(1.0f, 0.0f, 1.0f, 1.0f), entered(0.0f, 0.5f, 0.25f, 1.0f);
  engine::Image* view = Backdrop(left);
  Step(2);
  ASSERT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(left), "the view left"), 0)
      << "something stands over the backdrop";

  ASSERT_TRUE(Run(R"(
    DONE = 0
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    if Camera.main then SW:AddCamera(Camera.main) end
    SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)
  )"));
  view->color = entered;
  // Up from the call: the delay ends at 0.5 s, the clip's 1.2 s and the
  // hold's 0.3 s at 2.0 s.
  for (const int frames : {1, 45, 60}) {
    Step(frames);
    ASSERT_EQ(Number("DONE"), 0);
    EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(left), "covered"), 0)
        << "at frame " << frames;
  }
  ASSERT_TRUE(Frames([this] { return Number("DONE") == 1; }, 30));
  Step(1);
  EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(entered), "uncovered"), 0);
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// The screen changes its shape after the switch's host was made (a window
// resized, a tablet's screen split): the next switch pictures the view as
// the screen now shows it and covers the screen with it in place. Its
// capture kept the shape of the screen the host was made on, and the cut-
// screen the size of the canvas then: the cover showed the view squeezed or
// stretched, its corners drawn away from where they stood, until the end.
TEST_F(TransitionsOnClient, ASwitchAfterTheScreenChangedItsShapeCoversItWithTheViewInPlace) {
  ZQ_REQUIRE_GPU();
  const int w = engine::Screen::width(), h = engine::Screen::height();
  // The screen's own size again however the case ends.
  struct Restore {
    int w, h;
    ~Restore() { engine::Screen::SetResolution(w, h); }
  } restore{w, h};
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  ASSERT_TRUE(Run(R"(
    SW:SetSwitchScreenParam(24, 320)
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    if Camera.main then SW:AddCamera(Camera.main) end
  )"));
  // Blocks of colour at the screen's corners and its centre, each anchored
  // where it stands, over a backdrop of its own colour.
  Backdrop({0.3f, 0.3f, 0.3f, 1.0f});
  Blocks();
  const struct {
    int width, height;
  } sizes[] = {{h * 4 / 3, h}, {h * 2, h}, {w, h}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    engine::Screen::SetResolution(size.width, size.height);
    Step(3);
    const engine::PixelSurface view = engine::RenderTargets::Screen();
    ASSERT_EQ(view.width(), size.width);
    ASSERT_TRUE(Run("DONE = 0 SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)"));
    const auto rt = UI_SwitchScreen_Update::CaptureTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->height(), 320);
    EXPECT_EQ(rt->width(), static_cast<int>(320.0f * static_cast<float>(size.width) / static_cast<float>(size.height)));
    Step(30);
    ASSERT_EQ(Number("DONE"), 0);
    const engine::PixelSurface& covered = engine::RenderTargets::Screen();
    int compared = 0, wrong = 0;
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 12; y < view.height() - 12; y += 16)
      for (int x = 12; x < view.width() - 12; x += 16) {
        Color32 want;
        if (!Flat(view, x, y, 10, want)) continue;
        ++compared;
        colours.insert({want.r / 16, want.g / 16, want.b / 16});
        const Color32 got = covered.GetPixel(x, y);
        if (!Near(got, want, 6) && ++wrong <= 5)
          ADD_FAILURE() << "covered, the screen at " << x << "," << y << " is " << int{got.r} << "," << int{got.g}
                        << "," << int{got.b} << "; the view there was " << int{want.r} << "," << int{want.g} << ","
                        << int{want.b};
      }
    EXPECT_EQ(wrong, 0) << "of " << compared;
    EXPECT_GT(compared, 500);
    EXPECT_GE(colours.size(), 6u) << "the screen shows too few colours to tell a picture";
    ASSERT_TRUE(Frames([this] { return Number("DONE") == 1; }, 200));
    Step(1);
  }
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// A camera that draws into a texture of its own (a model shown in the UI
// through a render-texture camera) listed for the capture: the capture
// pictures it, and after it the camera draws into its own texture again,
// frame after frame. It was left drawing to the screen: the texture it
// fed stood still with its last frame, and the camera painted its view
// over the screen under the UI for the rest of its life.
TEST_F(TransitionsOnClient, ACameraOfATextureOfItsOwnDrawsThereAgainAfterTheCapture) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance RTCAM = RTCameraCtrl.GetRTCamrea(7)"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  engine::Camera* cam = Global("RTCAM").AsObject<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  auto own = std::make_shared<engine::RenderTexture>(64, 64, 24, engine::RenderTextureFormat::ARGB32, "ModelView");
  cam->set_targetTexture(own);
  cam->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  Step(2);
  ASSERT_TRUE(Near(engine::RenderTargets::Of(*own).GetPixel(32, 32), Color32{255, 0, 0, 255}, 2))
      << "the camera does not draw into its texture";
  ASSERT_TRUE(Run(R"(
    DONE = 0
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    SW:AddCamera(RTCAM)
    SW:DoCaptureAndPlay(0.1, 0.1, true, function() DONE = DONE + 1 end)
  )"));
  EXPECT_EQ(cam->targetTexture().get(), own.get());
  ASSERT_TRUE(Frames([this] { return Number("DONE") == 1; }, 200));
  cam->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
  Step(2);
  const Color32 got = engine::RenderTargets::Of(*own).GetPixel(32, 32);
  EXPECT_TRUE(Near(got, Color32{0, 0, 255, 255}, 2))
      << "the texture stands at " << int{got.r} << "," << int{got.g} << "," << int{got.b};
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll() RTCameraCtrl.DeleteRTCameraObj(7)"));
  Step(1);
}

// The capture's height comes from the scripts (SetSwitchScreenParam, or the
// field itself). One that would make a side longer than the devices render
// into, or one below a pixel, is an error line and a capture of the
// screen's shape within the limit; the transition covers and ends as ever.
TEST_F(TransitionsOnClient, ACaptureHeightOutOfRangeIsAnErrorAndTheCaptureStaysWithinTheLimit) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  const float aspect = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  ASSERT_GT(aspect, 1.0f);  // a landscape screen: the width meets the limit first
  const int limitedHeight = static_cast<int>(4096.0 / static_cast<double>(aspect));
  struct Case {
    const char* set;
    int width, height;
  } cases[] = {
      {"SW:SetSwitchScreenParam(24, 100000)", 4096, limitedHeight},
      {"SW:SetSwitchScreenParam(24, 2000000000)", 4096, limitedHeight},
      {"SW.m_Height = 2147483647", 4096, limitedHeight},
      {"SW:SetSwitchScreenParam(24, 0)", 1, 1},
      {"SW:SetSwitchScreenParam(24, -5)", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string(c.set) + R"(
      DONE = 0
      SW:ClearCamera()
      SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
      SW:DoCaptureAndPlay(0.1, 0.1, true, function() DONE = DONE + 1 end)
    )"));
    const auto rt = UI_SwitchScreen_Update::CaptureTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width(), c.width);
    EXPECT_EQ(rt->height(), c.height);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[SwitchScreen] a capture "));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is out of range (1 to 4096 a side); it is made " +
                                                         std::to_string(c.width) + "x" + std::to_string(c.height)));
    ASSERT_NE(UI_SwitchScreen_Update::CapturePicture(), nullptr);
    ASSERT_TRUE(Frames([this] { return Number("DONE") == 1; }, 200));
  }
  // A height in range is taken as it is, without a word.
  engine::LogCapture log;
  ASSERT_TRUE(Run("SW:SetSwitchScreenParam(24, 320) SW:DoCaptureAndPlay(0.1, 0.1, true, nil)"));
  EXPECT_EQ(UI_SwitchScreen_Update::CaptureTexture()->height(), 320);
  EXPECT_EQ(UI_SwitchScreen_Update::CaptureTexture()->width(), static_cast<int>(320.0f * aspect));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// A script that chains switches starts the next from the end step's
// callback: the next switch covers the screen with its own capture, its
// show camera on, until its own end step. The end step of the first turned
// its show camera off after the callback, so the next switch drew nothing
// and the live view stood uncovered while the script waited for it.
TEST_F(TransitionsOnClient, ASwitchStartedFromTheLastOnesEndCoversTheScreenUntilItsOwnEnd) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  const engine::Color left(1.0f, 0.0f, 1.0f, 1.0f), between(0.0f, 0.5f, 0.25f, 1.0f), entered(1.0f, 0.5f, 0.0f, 1.0f);
  engine::Image* view = Backdrop(left);
  Step(2);
  ASSERT_TRUE(Run(R"(
    DONE = 0
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    if Camera.main then SW:AddCamera(Camera.main) end
    SW:DoCaptureAndPlay(0.5, 0.3, true, function()
      DONE = DONE + 1
      SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)
    end)
  )"));
  view->color = between;
  ASSERT_TRUE(Frames([this] { return Number("DONE") == 1; }, 200));
  // The next switch captured the view between the two; the view changes
  // underneath and stays covered by that capture.
  EXPECT_TRUE(UI_SwitchScreen_Update::ShowCamera() && UI_SwitchScreen_Update::ShowCamera()->enabled())
      << "the next switch's show camera is on";
  view->color = entered;
  for (const int frames : {1, 45, 60}) {
    Step(frames);
    ASSERT_EQ(Number("DONE"), 1);
    EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(between), "covered"), 0)
        << "at frame " << frames << " of the next switch";
  }
  ASSERT_TRUE(Frames([this] { return Number("DONE") == 2; }, 30));
  Step(1);
  EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(entered), "uncovered"), 0);
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// Two switches under way side by side (a script's second DoCaptureAndPlay
// before the first's end): the screen stays covered until the later of the
// two ends, whichever was started first, with the picture the second took;
// each caller is called back at its own end, and after the later one the
// view entered shows.
TEST_F(TransitionsOnClient, TwoSwitchesUnderWayCoverTheScreenUntilTheLaterEnds) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  ASSERT_TRUE(Run(R"(
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    if Camera.main then SW:AddCamera(Camera.main) end
  )"));
  const engine::Color left(1.0f, 0.0f, 1.0f, 1.0f), between(0.0f, 0.5f, 0.25f, 1.0f), entered(1.0f, 0.5f, 0.0f, 1.0f);
  engine::Image* view = Backdrop(left);
  struct Case {
    const char* first;   // delay and hold of the first switch
    const char* second;  // of the second, started half a second later
    const char* ends;    // which ends first
  };
  for (const Case& c : {Case{"0.5, 0.3", "0.5, 0.3", "the first"}, Case{"0.5, 1.3", "0.2, 0.1", "the second"}}) {
    view->color = left;
    Step(2);
    ASSERT_TRUE(Run(std::string("FIRST, SECOND = 0, 0 SW:DoCaptureAndPlay(") + c.first +
                    ", true, function() FIRST = FIRST + 1 end)"));
    view->color = between;
    Step(30);
    ASSERT_TRUE(Run(std::string("SW:DoCaptureAndPlay(") + c.second + ", true, function() SECOND = SECOND + 1 end)"));
    view->color = entered;
    ASSERT_TRUE(Frames([this] { return Number("FIRST") + Number("SECOND") == 1; }, 300)) << c.ends;
    int checked = 0;
    while (Number("FIRST") + Number("SECOND") == 1) {
      Step(1);
      if (Number("FIRST") + Number("SECOND") != 1) break;
      ASSERT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(between), "covered"), 0)
          << "after " << c.ends << " ended, the other under way";
      ASSERT_TRUE(UI_SwitchScreen_Update::ShowCamera()->enabled());
      ++checked;
      Step(9);
    }
    EXPECT_GT(checked, 2) << c.ends;
    ASSERT_TRUE(Frames([this] { return Number("FIRST") + Number("SECOND") == 2; }, 300)) << c.ends;
    EXPECT_EQ(Number("FIRST"), 1);
    EXPECT_EQ(Number("SECOND"), 1);
    Step(1);
    EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(entered), "uncovered"), 0) << c.ends;
    EXPECT_FALSE(UI_SwitchScreen_Update::ShowCamera()->enabled());
    EXPECT_FALSE(UI_SwitchScreen_Update::BlackBG()->activeSelf());
  }
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// A switch started while another still covers the screen pictures the view
// underneath, as the first did: the cover that stands (the black
// background behind the cut-screen, the door) is none of the view. Its
// capture shows all over the screen from the next frame on. A black
// background that a script keeps shown with no switch under way is on the
// screen, and the next switch pictures it with the view.
TEST_F(TransitionsOnClient, ASwitchStartedWhileAnotherCoversTheScreenPicturesTheViewUnderneath) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  const engine::Color left(1.0f, 0.0f, 1.0f, 1.0f), between(0.0f, 0.5f, 0.25f, 1.0f);
  engine::Image* view = Backdrop(left);
  Step(2);
  ASSERT_TRUE(Run(R"(
    DONE = 0
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    if Camera.main then SW:AddCamera(Camera.main) end
    SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)
  )"));
  view->color = between;
  Step(30);
  ASSERT_EQ(Number("DONE"), 0);
  ASSERT_TRUE(Run("SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)"));
  Step(1);
  EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(between), "the next switch's cover"), 0);
  EXPECT_TRUE(UI_SwitchScreen_Update::BlackBG() && UI_SwitchScreen_Update::BlackBG()->activeSelf())
      << "the black background stands behind the cut-screen again";
  EXPECT_TRUE(UI_SwitchScreen_Update::DoorObject() && UI_SwitchScreen_Update::DoorObject()->activeSelf());
  ASSERT_TRUE(Frames([this] { return Number("DONE") == 2; }, 300));
  ASSERT_TRUE(Run("SW:SetBlackBGShow(true)"));
  Step(2);
  Color32 centre, corner;
  {
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    ASSERT_TRUE(Flat(screen, screen.width() / 2, screen.height() / 2, 4, centre));
    ASSERT_TRUE(Flat(screen, 8, 8, 4, corner));
    ASSERT_TRUE(Near(centre, Color32{0, 0, 0, 255}, 2)) << "the black background stands in the middle";
    ASSERT_TRUE(Near(corner, Color32::FromColor(between), 2));
  }
  ASSERT_TRUE(Run("SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)"));
  view->color = left;
  Step(1);
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  Color32 at;
  EXPECT_TRUE(Flat(screen, screen.width() / 2, screen.height() / 2, 4, at) && Near(at, centre, 2))
      << "the black background is in the picture";
  EXPECT_TRUE(Flat(screen, 8, 8, 4, at) && Near(at, corner, 2)) << "the view is in the picture";
  ASSERT_TRUE(Frames([this] { return Number("DONE") == 3; }, 300));
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// A skinned mesh renderer of a template, under the switch's host and seen by
// its show camera: a built-in mesh it names is drawn in its material's
// colour; a mesh name that is nowhere is one warning when the template is
// made and draws nothing, the screen staying as it was.
TEST_F(TransitionsOnClient, ATemplatesSkinnedMeshIsDrawnAndOneOfNoMeshIsAWarningAndNothing) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  Backdrop(engine::Color(0.0f, 0.0f, 1.0f, 1.0f));
  const engine::Color paint(1.0f, 0.5f, 0.0f, 1.0f);
  const struct {
    const char* mesh;
    std::size_t warnings;
    bool drawn;
  } cases[] = {{"Quad", 0, true}, {"Nowhere", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    Step(2);
    const engine::PixelSurface before = engine::RenderTargets::Screen();
    ASSERT_GT(before.width(), 0);
    engine::LogCapture log;
    auto tpl = engine::Template::Parse(std::string(R"({"name": "Patch", "layer": 5, "scale": [200, 200, 1],
      "components": [{"type": "SkinnedMeshRenderer", "mesh": ")") + c.mesh +
                                       R"(", "material": "Patch", "shader": "Unlit/Texture"}]})");
    ASSERT_TRUE(tpl);
    engine::GameObject* patch =
        engine::Object::Instantiate(*tpl, UI_SwitchScreen_Update::CutScreenObject()->transform()->parent());
    patch->GetComponent<engine::SkinnedMeshRenderer>()->material()->SetColor("_Color", paint);
    UI_SwitchScreen_Update::ShowCamera()->SetEnabled(true);
    Step(2);
    const engine::PixelSurface& after = engine::RenderTargets::Screen();
    const int cx = after.width() / 2, cy = after.height() / 2;
    const Color32 want = c.drawn ? Color32::FromColor(paint) : before.GetPixel(cx, cy);
    EXPECT_TRUE(Near(after.GetPixel(cx, cy), want, 2))
        << int{after.GetPixel(cx, cy).r} << "," << int{after.GetPixel(cx, cy).g} << ","
        << int{after.GetPixel(cx, cy).b};
    EXPECT_TRUE(Near(after.GetPixel(2, 2), before.GetPixel(2, 2), 2)) << "drawn beyond its 200 units";
    EXPECT_EQ(log.Count(engine::LogType::Warning), c.warnings);
    EXPECT_EQ(log.Contains(engine::LogType::Warning, "SkinnedMeshRenderer: no mesh \"Nowhere\""), c.warnings == 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    UI_SwitchScreen_Update::ShowCamera()->SetEnabled(false);
    engine::Object::DestroyImmediate(patch);
  }
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// A script's ReleaseUI in the middle of a switch (a level left on an error
// path) drops the switch's pending steps and its cut-screen; what the switch
// showed goes with them: the door is hidden and the show camera off, so the
// view underneath shows again instead of the door over it for the rest of
// the host's life.
TEST_F(TransitionsOnClient, ReleaseUIMidSwitchUncoversTheScreen) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] {
    return UI_SwitchScreen_Update::CutScreenObject() != nullptr && UI_SwitchScreen_Update::DoorObject() != nullptr;
  }));
  const engine::Color view(0.0f, 0.0f, 1.0f, 1.0f), paint(1.0f, 0.5f, 0.0f, 1.0f);
  Backdrop(view);
  // The door made visible: a painted quad that shows while the door does.
  auto tpl = engine::Template::Parse(R"({"name": "DoorPatch", "layer": 5, "scale": [200, 200, 1],
    "components": [{"type": "SkinnedMeshRenderer", "mesh": "Quad", "material": "DoorPatch", "shader": "Unlit/Texture"}]})");
  ASSERT_TRUE(tpl);
  engine::GameObject* patch = engine::Object::Instantiate(*tpl, UI_SwitchScreen_Update::DoorObject()->transform());
  patch->GetComponent<engine::SkinnedMeshRenderer>()->material()->SetColor("_Color", paint);
  Step(2);
  ASSERT_TRUE(Run(R"(
    DONE = 0
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)
  )"));
  Step(10);
  ASSERT_TRUE(UI_SwitchScreen_Update::ShowCamera()->enabled());
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseUI()"));
  for (const int frames : {1, 60, 120}) {
    Step(frames);
    const engine::PixelSurface& s = engine::RenderTargets::Screen();
    const Color32 centre = s.GetPixel(s.width() / 2, s.height() / 2);
    EXPECT_TRUE(Near(centre, Color32::FromColor(view), 2))
        << frames << " frames after the release the centre is " << int{centre.r} << "," << int{centre.g} << ","
        << int{centre.b};
  }
  EXPECT_FALSE(UI_SwitchScreen_Update::ShowCamera()->enabled());
  EXPECT_FALSE(UI_SwitchScreen_Update::DoorObject()->activeSelf());
  EXPECT_EQ(Number("DONE"), 0);  // its pending steps were dropped
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// After a ReleaseUI the host stays, holding its templates, and serves the
// next switch (the next level of the session): that switch covers the
// screen with its capture through its delay, clip and hold, as the first
// switch of a host does, and uncovers it at its end.
TEST_F(TransitionsOnClient, ASwitchAfterReleaseUICoversTheScreenUntilItsEnd) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Run("SW = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() != nullptr; }));
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseUI()"));
  const engine::Color left(1.0f, 0.0f, 1.0f, 1.0f), entered(0.0f, 0.5f, 0.25f, 1.0f);
  engine::Image* view = Backdrop(left);
  Step(2);
  ASSERT_TRUE(Run(R"(
    DONE = 0
    SW = UI_SwitchScreen_Update.Instance
    SW:ClearCamera()
    SW:AddCamera(GameObject.Find("UICamera"):GetComponent("Camera"))
    if Camera.main then SW:AddCamera(Camera.main) end
    SW:DoCaptureAndPlay(0.5, 0.3, true, function() DONE = DONE + 1 end)
  )"));
  view->color = entered;
  for (const int frames : {1, 45, 60}) {
    Step(frames);
    ASSERT_EQ(Number("DONE"), 0);
    EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(left), "covered"), 0) << "at frame " << frames;
  }
  ASSERT_TRUE(Frames([this] { return Number("DONE") == 1; }, 30));
  Step(1);
  EXPECT_EQ(Off(engine::RenderTargets::Screen(), Color32::FromColor(entered), "uncovered"), 0);
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
}

// A return to the launcher while the captured switch's templates still
// load (the adventure mode asked for its switch in the frame the player left
// the game) gives their loads up with the switch: the next session's switch
// loads its templates from their bundles again, and its release gives them
// back as it finds them.
TEST_F(TransitionsOnClient, AReturnToTheLauncherWhileTheSwitchsTemplatesLoadLeavesThemToTheNextSession) {
  auto* bundles = assets::AssetBundleModule::GetInst();
  auto held = [](const char* name) {
    auto* m = assets::AssetBundleModule::GetInst();
    auto it = m->loadedBundles().find(name);
    return it != m->loadedBundles().end() && !it->second->dependenciesBy().empty();
  };
  ASSERT_FALSE(held("door_201"));
  ASSERT_TRUE(Run("sw = UI_SwitchScreen_Update.Instance"));
  engine::Engine::Get().Step(1.0f / 60);
  ASSERT_TRUE(bundles->IsLoadingAB());
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
  ASSERT_TRUE(Frames([] {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login";
  }, 1200));
  engine::LogCapture log;
  ASSERT_TRUE(Run("sw = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() && UI_SwitchScreen_Update::DoorObject(); }));
  EXPECT_TRUE(held("door_201"));
  EXPECT_TRUE(held("cut_screen"));
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
  EXPECT_FALSE(held("door_201"));
  EXPECT_FALSE(held("cut_screen"));
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "[ReleaseResource]"));
}

// A script that names other templates while the switch holds its own (a
// level with a door of its own) changes the next load only: the release
// gives back the templates it holds, by the names they were loaded under,
// and the next host loads the templates named by then.
TEST_F(TransitionsOnClient, TemplatesRenamedWhileHeldAreGivenBackByTheNamesTheyWereLoadedUnder) {
  auto held = [](const char* name) {
    auto* m = assets::AssetBundleModule::GetInst();
    auto it = m->loadedBundles().find(name);
    return it != m->loadedBundles().end() && !it->second->dependenciesBy().empty();
  };
  ASSERT_TRUE(Run("sw = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() && UI_SwitchScreen_Update::DoorObject(); }));
  ASSERT_TRUE(held("door_201"));
  ASSERT_TRUE(held("cut_screen"));
  engine::LogCapture log;
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.SetPrefabName('Cut_Screen_202', 'Door_202')"));
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
  EXPECT_FALSE(held("door_201"));
  EXPECT_FALSE(held("cut_screen"));
  for (const char* name : {"Cut_Screen", "Door_201"})
    EXPECT_EQ(assets::ResourceManager::PreloadDict().count(name), 0u) << name << " is still held";
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "[ReleaseResource]"));
  // The next host asks for the names set by then.
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.SetPrefabName('Cut_Screen', 'Door_201')"));
  ASSERT_TRUE(Run("sw = UI_SwitchScreen_Update.Instance"));
  ASSERT_TRUE(Frames([] { return UI_SwitchScreen_Update::CutScreenObject() && UI_SwitchScreen_Update::DoorObject(); }));
  EXPECT_TRUE(held("cut_screen"));
  ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
  EXPECT_FALSE(held("cut_screen"));
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "[ReleaseResource]"));
}

// A door a script names that brings no template (no bundle has it, or its
// bundle has no such asset) is a warning, and its load's hold goes back at
// once: nothing is left held for it however many hosts ask for it, and the
// switches play, and end, without a door.
TEST_F(TransitionsOnClient, ADoorThatBringsNoTemplateIsAWarningAndHoldsNothing) {
  auto held = [](const char* bundle) {
    auto* m = assets::AssetBundleModule::GetInst();
    auto it = m->loadedBundles().find(bundle);
    return it != m->loadedBundles().end() && !it->second->dependenciesBy().empty();
  };
  const struct {
    const char* name;
    const char* bundle;
  } cases[] = {{"Door_999", "door_999"}, {"UI_Icon", "ui_icon"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool heldBefore = held(c.bundle);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string("UI_SwitchScreen_Update.SetPrefabName('Cut_Screen', '") + c.name + "')"));
    for (int host = 0; host < 2; ++host) {
      ASSERT_TRUE(Run("sw = UI_SwitchScreen_Update.Instance"));
      ASSERT_TRUE(Frames([] {
        return UI_SwitchScreen_Update::CutScreenObject() != nullptr && assets::ResourceManager::PendingCallbacks() == 0;
      }));
      EXPECT_EQ(UI_SwitchScreen_Update::DoorObject(), nullptr);
      EXPECT_EQ(assets::ResourceManager::PreloadDict().count(c.name), 0u) << "host " << host;
      ASSERT_TRUE(Run("DONE = 0; sw:DoCaptureAndPlay(0, 0, true, function() DONE = DONE + 1 end)"));
      ASSERT_TRUE(Frames([this] { return Number("DONE") == 1; }, 200));
      ASSERT_TRUE(Run("UI_SwitchScreen_Update.ReleaseAll()"));
    }
    ASSERT_TRUE(Run("UI_SwitchScreen_Update.SetPrefabName('Cut_Screen', 'Door_201')"));
    EXPECT_EQ(held(c.bundle), heldBefore);
    EXPECT_EQ(assets::ResourceManager::PreloadDict().count(c.name), 0u);
    const std::string warning = std::string("[SwitchScreen] the door template ") + c.name + " brought no object template";
    EXPECT_EQ(log.CountIf([&warning](const engine::LogCapture::Line& l) {
                return l.type == engine::LogType::Warning && l.text.find(warning) != std::string::npos;
              }),
              2u);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "[ReleaseResource]"));
  }
}

// A panel a script asks for after the return to the launcher has cleared
// the panels (a timer or a reply of the old session, in the frames before
// its script state closes; its template still at hand) is not opened for
// nobody: the next session opens that panel as it opens any other.
TEST_F(TransitionsOnClient, APanelAskedForAfterTheReturnToTheLauncherClearedThePanelsIsLeftToTheNextSession) {
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }));
  login::LoginManager::Instance()->JumpToCheckUpdate();
  // The reset clears the panels once no bundle loads: the demo panel goes with them.
  ASSERT_TRUE(Frames([] { return engine::GameObject::Find("UI_Demo_Panel") == nullptr; }));
  ASSERT_FALSE(assets::AssetBundleModule::GetInst()->IsLoadingAB());
  engine::LogCapture log;
  ASSERT_TRUE(Run("ClientFramework.PanelManager.CreatePanel('UI_Demo_Panel', function() LATE = true end, {})"));
  ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
  ASSERT_TRUE(Frames([] {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login";
  }, 1200));
  // The next session's own demo panel opens.
  EXPECT_TRUE(Frames([&] { return log.Contains("[Game] panel UI_Demo_Panel is open"); }));
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "has existed"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "UI_Demo_Panel was asked for by a script session that has ended"));
  ASSERT_TRUE(Run("SHOWN = Game.demoPanel ~= nil and Game.demoPanel.activeInHierarchy"));
  EXPECT_TRUE(Global("SHOWN").AsBool());
  int panels = 0;
  const engine::Transform* root = ui::UIManager::GUIRoot()->transform();
  for (int i = 0; i < root->childCount(); ++i) panels += root->GetChild(i)->gameObject()->name() == "UI_Demo_Panel";
  EXPECT_EQ(panels, 1) << "a demo panel of the last session stands beside the new one";
}

// The widget stage's masked switch: the frozen screen gives way to an
// opening at its centre, round on the screen: its radius measured along
// the screen's rows and along its columns (where the pixels cross halfway
// from the frozen picture's colour to the colour shown under it) is the
// same within a pixel, for a 16:9 screen.
TEST_F(TransitionsOnClient, TheMaskedSwitchOpensARoundHole) {
  ZQ_REQUIRE_GPU();
  engine::GameObject* panel = OpenPanel("UI_Widgets_Panel");
  ASSERT_NE(panel, nullptr);
  for (const char* group : {"Group_RichText", "Group_Labels", "Group_Mirror"})
    panel->transform()->Find(group)->gameObject()->SetActive(false);
  Step(2);
  ASSERT_TRUE(Run(R"(
    local panel = GameObject.Find("UI_Widgets_Panel")
    MASK = panel.transform:Find("MaskSwitch").gameObject:GetComponent("UI_MaskScreenSwitch_Update")
    FROZEN = false
    MASK.Step = 0
    MASK:TryPlay(function() FROZEN = true end)
  )"));
  ASSERT_TRUE(FramesWhileTheDeviceDraws([this] { return Global("FROZEN").AsBool(); }));
  // Under the frozen picture the screen turns white.
  engine::GameObject* under = UiObject("Under", {0.0f, 0.0f}, {0.0f, 0.0f}, panel);
  under->rectTransform()->SetAnchorMin({0.0f, 0.0f});
  under->rectTransform()->SetAnchorMax({1.0f, 1.0f});
  under->transform()->SetAsFirstSibling();
  under->AddComponent<engine::Image>()->color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_TRUE(Run("MASK.Step = 0.2"));
  Step(2);
  const engine::UiDraw* mask = nullptr;
  for (const engine::UiDraw& d : engine::RenderLog::uiDraws())
    if (d.objectName == "Image_Mask") mask = &d;
  ASSERT_NE(mask, nullptr);
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  const int cx = static_cast<int>(std::floor(mask->rect.x + mask->rect.width * 0.5));
  const int cy = static_cast<int>(std::floor(mask->rect.y + mask->rect.height * 0.5));
  const Color32 open = screen.GetPixel(cx, cy);
  ASSERT_TRUE(Near(open, Color32{255, 255, 255, 255}, 2)) << "the opening shows no colour from under it";
  // Walks from the centre until the pixels' brightness crosses halfway to
  // the frozen picture's; the distance of the crossing, to a fraction of a
  // pixel.
  auto bright = [](Color32 c) { return static_cast<double>(c.r) + c.g + c.b; };
  auto radius = [&](int dx, int dy) {
    const double frozen = bright(screen.GetPixel(cx + dx * 330, cy + dy * 330));  // past the edge, short of the title
    const double half = (bright(open) + frozen) * 0.5;
    double before = bright(open);
    for (int i = 1; i < 1000; ++i) {
      const double now = bright(screen.GetPixel(cx + dx * i, cy + dy * i));
      if ((now - half) * (before - half) <= 0.0 && now != before) return i - 1 + (before - half) / (before - now);
      before = now;
    }
    ADD_FAILURE() << "no edge along " << dx << "," << dy;
    return 0.0;
  };
  const double across = (radius(1, 0) + radius(-1, 0)) * 0.5, up = (radius(0, 1) + radius(0, -1)) * 0.5;
  EXPECT_GT(up, 50.0);
  EXPECT_NEAR(across, up, 1.0) << "the opening is " << across << " px across and " << up << " px up and down";
  ASSERT_TRUE(Run("MASK:MakeTextureTransparent()"));
}

// A masked switch whose template names no material, its mask image on the
// UI's default material: the capture and the transparent picture go on the
// mask alone. Every other image without a sprite draws through that shared
// material: a plain backdrop keeps its own colour, not the frozen screen,
// and does not vanish when the switch makes its picture transparent.
TEST_F(TransitionsOnClient, AMaskWithoutAMaterialOfItsOwnKeepsItsPictureOffTheOtherImages) {
  ZQ_REQUIRE_GPU();
  const engine::Color plain(0.0f, 0.75f, 0.25f, 1.0f);
  engine::Image* backdrop = Backdrop(plain);
  auto tpl = engine::Template::Parse(R"({"name": "PatchMaskSwitch", "layer": 5, "anchorMin": [0, 0],
    "anchorMax": [0, 0], "anchoredPosition": [60, 60], "sizeDelta": [100, 100],
    "components": [{"type": "UI_MaskScreenSwitch_Update", "m_ImageMask": "Image_Mask"}],
    "children": [{"name": "Image_Mask", "layer": 5, "active": false, "anchorMin": [0, 0], "anchorMax": [1, 1],
      "sizeDelta": [0, 0], "components": [{"type": "Image", "raycastTarget": false}]}]})");
  ASSERT_TRUE(tpl);
  engine::GameObject* host = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  ASSERT_NE(host, nullptr);
  host->SetName("PatchMaskSwitch");
  Step(2);
  ASSERT_TRUE(Run(R"(
    MASK = GameObject.Find("PatchMaskSwitch"):GetComponent("UI_MaskScreenSwitch_Update")
    FROZEN = false
    MASK:TryPlay(function() FROZEN = true end)
  )"));
  ASSERT_TRUE(FramesWhileTheDeviceDraws([this] { return Global("FROZEN").AsBool(); }));
  const auto* sw = host->GetComponent<ui::UI_MaskScreenSwitch_Update>();
  ASSERT_NE(sw, nullptr);
  ASSERT_NE(sw->m_tex, nullptr);
  ASSERT_NE(sw->m_Material, nullptr);
  EXPECT_EQ(sw->imageMask()->material(), sw->m_Material) << "the mask shows the material the switch works on";
  EXPECT_EQ(sw->m_Material->GetTexture("_MainTex"), sw->m_tex->name());
  EXPECT_TRUE(backdrop->materialInUse()->GetTexture("_MainTex").empty())
      << "the backdrop draws the frozen screen " << backdrop->materialInUse()->GetTexture("_MainTex");
  ASSERT_TRUE(Run("MASK:MakeTextureTransparent()"));
  Step(2);
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  ASSERT_GT(screen.width(), 0);
  const Color32 want = Color32::FromColor(plain);
  for (const auto& at : {std::pair{screen.width() / 2, screen.height() / 2}, std::pair{screen.width() - 5, screen.height() - 5}}) {
    const Color32 got = screen.GetPixel(at.first, at.second);
    EXPECT_TRUE(Near(got, want, 2)) << "the backdrop at " << at.first << "," << at.second << " is " << int{got.r} << ","
                                    << int{got.g} << "," << int{got.b};
  }
  engine::Object::DestroyImmediate(host);
}

// A masked switch whose mask image lies on the switch's own object, or on
// the panel above it: hiding the mask's object for the captured frame would
// hide the switch too and stop it, leaving the panel hidden and the script
// waiting for a callback that never comes. The mask is left out of the
// captured frame by its image alone; the capture comes, the panel and the
// mask show again and the script is called back once.
TEST_F(TransitionsOnClient, AMaskOnTheSwitchsOwnObjectOrAboveItStillCapturesAndCallsBack) {
  ZQ_REQUIRE_GPU();
  Backdrop(engine::Color(0.0f, 0.0f, 1.0f, 1.0f));
  for (const bool onAncestor : {false, true}) {
    SCOPED_TRACE(onAncestor ? "the mask on the panel above" : "the mask on the switch's own object");
    auto tpl = engine::Template::Parse(R"({"name": "PatchPanel", "layer": 5, "anchorMin": [0, 0],
      "anchorMax": [0, 0], "anchoredPosition": [60, 60], "sizeDelta": [100, 100],
      "components": [{"type": "Image", "raycastTarget": false}],
      "children": [{"name": "Switch", "layer": 5, "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
        "components": [{"type": "Image", "raycastTarget": false},
                       {"type": "UI_MaskScreenSwitch_Update", "m_ImageMask": ""}]}]})");
    ASSERT_TRUE(tpl);
    engine::GameObject* panel = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    ASSERT_NE(panel, nullptr);
    panel->SetName("PatchPanel");
    engine::GameObject* own = panel->transform()->Find("Switch")->gameObject();
    auto* sw = own->GetComponent<ui::UI_MaskScreenSwitch_Update>();
    ASSERT_NE(sw, nullptr);
    if (onAncestor) sw->set_imageMask(panel->GetComponent<engine::Image>());
    engine::Image* mask = sw->imageMask();
    ASSERT_NE(mask, nullptr);
    Step(2);
    ASSERT_TRUE(Run(R"(
      MASK = GameObject.Find("PatchPanel").transform:Find("Switch").gameObject:GetComponent("UI_MaskScreenSwitch_Update")
      CALLS = 0
      MASK:TryPlay(function() CALLS = CALLS + 1 end)
    )"));
    EXPECT_TRUE(own->activeInHierarchy()) << "the switch was hidden with its mask";
    EXPECT_FALSE(mask->isActiveAndEnabled()) << "the mask is in the frame to be captured";
    FramesWhileTheDeviceDraws([this] { return Number("CALLS") >= 1; });
    Step(2);
    EXPECT_EQ(Number("CALLS"), 1);
    EXPECT_TRUE(panel->activeSelf() && own->activeInHierarchy());
    EXPECT_TRUE(mask->isActiveAndEnabled());
    ASSERT_NE(sw->m_tex, nullptr);
    EXPECT_EQ(mask->materialInUse()->GetTexture("_MainTex"), sw->m_tex->name());
    engine::Object::DestroyImmediate(panel);
  }
}

// The widget stage's masked switch started by a script: the texture it
// freezes is the screen of the frame drawn without the mask, every pixel as
// the screen's own read gives it (RGB, alpha 255), though the frames after
// it draw something else, and the switch reads nothing back for it; its
// pixels then change as a texture's do.
TEST_F(TransitionsOnClient, TheMaskedSwitchCapturesTheScreenItFroze) {
  ZQ_REQUIRE_GPU();
  engine::GameObject* panel = OpenPanel("UI_Widgets_Panel");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Run(R"(
    local panel = GameObject.Find("UI_Widgets_Panel")
    MASK = panel.transform:Find("MaskSwitch").gameObject:GetComponent("UI_MaskScreenSwitch_Update")
    FROZEN = false
    MASK:TryPlay(function() FROZEN = true end)
  )"));
  // The frame drawn without the mask: the switch reads it at its end.
  Step();
  const engine::PixelSurface shown = engine::RenderTargets::Screen();
  ASSERT_GT(shown.width(), 0);
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < shown.height(); y += 7)
    for (int x = 0; x < shown.width(); x += 7) {
      const Color32 c = shown.GetPixel(x, y);
      colours.insert({c.r, c.g, c.b});
    }
  ASSERT_GT(colours.size(), 20u) << "the panel's screen is a picture, not a flat colour";
  const int readBacks = engine::RenderTargets::readBacks();
  // Drawn over until the capture is in.
  engine::GameObject* cover = UiObject("Cover", {0.0f, 0.0f}, {0.0f, 0.0f}, panel);
  cover->rectTransform()->SetAnchorMin({0.0f, 0.0f});
  cover->rectTransform()->SetAnchorMax({1.0f, 1.0f});
  cover->AddComponent<engine::Image>()->color = engine::Color(0.0f, 1.0f, 0.0f, 1.0f);
  ASSERT_TRUE(FramesWhileTheDeviceDraws([this] { return Global("FROZEN").AsBool(); }));
  const auto* sw = panel->transform()->Find("MaskSwitch")->gameObject()->GetComponent<ui::UI_MaskScreenSwitch_Update>();
  ASSERT_NE(sw, nullptr);
  ASSERT_NE(sw->m_tex, nullptr);
  // The frame is copied on the device: the screen is not read back for it.
  EXPECT_EQ(engine::RenderTargets::readBacks(), readBacks);
  const engine::Texture2D& tex = *sw->m_tex;
  EXPECT_EQ(tex.format(), engine::TextureFormat::RGB24);
  EXPECT_FALSE(tex.mipChain());
  ASSERT_EQ(tex.width(), shown.width());
  ASSERT_EQ(tex.height(), shown.height());
  std::vector<Color32> got;
  tex.GetPixels32(got);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const Color32 s = shown.GetPixel(x, y), c = got[static_cast<std::size_t>(y) * shown.width() + x];
      if (c == Color32{s.r, s.g, s.b, 255}) continue;
      if (wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(c.r) + " " + std::to_string(c.g) +
                " " + std::to_string(c.b) + " " + std::to_string(c.a) + " for " + std::to_string(s.r) + " " +
                std::to_string(s.g) + " " + std::to_string(s.b);
    }
  EXPECT_EQ(wrong, 0) << "first at " << first;
  // Its pixels change as a texture's do, after the device has them too.
  auto held = [&](int x, int y) {
    const Color32 c = shown.GetPixel(x, y);
    return Color32{c.r, c.g, c.b, 255};
  };
  sw->m_tex->SetPixel(1, 2, Color32{255, 0, 0, 255});
  sw->m_tex->Apply();
  Step();
  EXPECT_EQ(sw->m_tex->GetPixel(1, 2), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(sw->m_tex->GetPixel(2, 2), held(2, 2));
  EXPECT_EQ(sw->m_tex->GetPixel(300, 200), held(300, 200));
  ASSERT_TRUE(Run("MASK:MakeTextureTransparent()"));
}

}  // namespace
