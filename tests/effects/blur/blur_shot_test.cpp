// The blurred backdrop on the headless render targets: the shot's size, the
// blur's passes in the render log with their "_DownSampleValue", the pixels
// of a small known image against a Gaussian computed here, the mount under a
// parent (widened past 2:1) and the release of the shot.
#include "effects/blur/blur_shot_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include <cmath>
#include <vector>

#include "effects/blur/rapid_blur.h"
#include "effects/install.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/graphics.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/graphics.h"
#include "support/gpu.h"
#include "support/script_files.h"
#include "ui/root/ui_manager.h"

namespace {

using effects::BlurShotManager;
using engine::Color32;

class BlurShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    effects::InstallEffects();
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(BlurShotTest, ShotSizes) {
  struct Row {
    int w, h, down, wantW, wantH;
  } rows[] = {{1920, 1080, 2, 480, 270}, {1920, 1080, 1, 960, 540}, {2340, 1080, 3, 292, 135}, {1334, 750, 0, 1334, 750},
              // A side the shift leaves at no pixel keeps one, also past the bits of a size.
              {1920, 1080, 11, 1, 1}, {1920, 1080, 40, 1, 1}, {1920, 1080, 1000, 1, 1}, {1920, 1080, -2, 1920, 1080}};
  for (const Row& r : rows) {
    engine::Screen::SetResolution(r.w, r.h);
    BlurShotManager::Lua_Snapshot(r.down, 0.0f, 1);
    ASSERT_TRUE(BlurShotManager::Instance().ShotTexture());
    EXPECT_EQ(BlurShotManager::Instance().ShotTexture()->width(), r.wantW);
    EXPECT_EQ(BlurShotManager::Instance().ShotTexture()->height(), r.wantH);
  }
}

TEST_F(BlurShotTest, PassSequenceAndValues) {
  struct Row {
    BlurShotManager::BlurOptions options;
    std::vector<int> passes;
    std::vector<float> values;
  } rows[] = {
      {{2, 0.0f, 2}, {0, 1, 2, 1, 2, -1}, {0.0f, 0.0f, 0.0f, 1.0f, 1.0f}},
      {{1, 3.0f, 3}, {0, 1, 2, 1, 2, 1, 2, -1}, {1.5f, 1.5f, 1.5f, 2.5f, 2.5f, 3.5f, 3.5f}},
      {{2, 0.0f, 0}, {0, -1}, {0.0f}},
  };
  for (const Row& r : rows) {
    engine::Engine::Get().Step(0.016f);  // a fresh frame: the log starts afresh
    engine::Screen::SetResolution(64, 32);
    BlurShotManager::Instance().Snapshot(r.options);
    std::vector<int> passes;
    std::vector<float> values;
    for (const engine::ImmediateDraw& d : engine::RenderLog::immediateDraws()) {
      if (!d.blit) continue;
      passes.push_back(d.pass);
      if (d.material) values.push_back(d.values->GetFloat(effects::RapidBlur::kDownSampleValue));
    }
    EXPECT_EQ(passes, r.passes);
    ASSERT_EQ(values.size(), r.values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], r.values[i]) << i;
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
  }
}

// A count a script got wrong: 2^31 - 1 passes took the device's memory (two
// full-screen blits each, queued for the frame). At most 64 passes run; a
// down-sample count past an int's bits divides the spread by nothing odd.
TEST_F(BlurShotTest, PassesStopAt64AndAHugeDownSampleIsNoShift) {
  engine::Engine::Get().Step(0.016f);
  engine::Screen::SetResolution(64, 32);
  BlurShotManager::Lua_Snapshot(40, 3.0f, std::numeric_limits<int>::max());
  int blits = 0;
  for (const engine::ImmediateDraw& d : engine::RenderLog::immediateDraws()) blits += d.blit ? 1 : 0;
  EXPECT_EQ(blits, 1 + 2 * 64 + 1);
  EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
  ASSERT_TRUE(BlurShotManager::Instance().ShotTexture());
  EXPECT_EQ(BlurShotManager::Instance().ShotTexture()->width(), 1);
}

// Within one step of 255 in every channel (the device rounds a half either way).
bool Near(Color32 a, Color32 b) {
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 && std::abs(a.a - b.a) <= 1;
}

// Puts a picture into a render texture, a pixel at a time.
void Upload(const std::shared_ptr<engine::RenderTexture>& rt, const std::vector<Color32>& img, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) engine::RenderTargets::Fill(rt, {x, y, x + 1, y + 1}, img[static_cast<std::size_t>(y * w + x)]);
}

// The binomial (Gaussian) blur of one axis, clamped at the edges, in doubles.
std::vector<Color32> Gaussian(const std::vector<Color32>& img, int w, int h, bool vertical, int step) {
  const double taps[7] = {1, 6, 15, 20, 15, 6, 1};
  std::vector<Color32> out(img.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double c[4] = {0, 0, 0, 0};
      for (int k = -3; k <= 3; ++k) {
        const int sx = vertical ? x : std::clamp(x + k * step, 0, w - 1);
        const int sy = vertical ? std::clamp(y + k * step, 0, h - 1) : y;
        const Color32 p = img[static_cast<std::size_t>(sy * w + sx)];
        const double t = taps[k + 3] / 64.0;
        c[0] += t * p.r;
        c[1] += t * p.g;
        c[2] += t * p.b;
        c[3] += t * p.a;
      }
      auto q = [](double v) { return static_cast<std::uint8_t>(std::floor(v + 0.5)); };
      out[static_cast<std::size_t>(y * w + x)] = {q(c[0]), q(c[1]), q(c[2]), q(c[3])};
    }
  return out;
}

TEST_F(BlurShotTest, BlurredPixelsMatchAGaussian) {
  ZQ_REQUIRE_GPU();
  const int w = 9, h = 7;
  std::vector<Color32> img(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img[static_cast<std::size_t>(y * w + x)] = {static_cast<std::uint8_t>((x * 37 + y * 11) % 256),
                                                  static_cast<std::uint8_t>(x == 4 && y == 3 ? 255 : 0),
                                                  static_cast<std::uint8_t>(y * 40), 255};
  auto src = std::make_shared<engine::RenderTexture>(w, h, 0);
  auto mid = std::make_shared<engine::RenderTexture>(w, h, 0);
  auto dst = std::make_shared<engine::RenderTexture>(w, h, 0);
  Upload(src, img, w, h);
  for (float value : {0.0f, 1.0f}) {
    engine::Material mat("blur", effects::RapidBlur::kShaderName);
    mat.SetFloat(effects::RapidBlur::kDownSampleValue, value);
    engine::Graphics::Blit(src, mid, mat, 1);
    engine::Graphics::Blit(mid, dst, mat, 2);
    const int step = 1 + static_cast<int>(value);
    const std::vector<Color32> want = Gaussian(Gaussian(img, w, h, true, step), w, h, false, step);
    const engine::PixelSurface& d = engine::RenderTargets::Of(*dst);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_TRUE(Near(d.GetPixel(x, y), want[static_cast<std::size_t>(y * w + x)])) << x << "," << y;
  }
  // Pass 0 with a spread of 1: the mean of the four diagonal neighbours.
  engine::Material mat("blur", effects::RapidBlur::kShaderName);
  mat.SetFloat(effects::RapidBlur::kDownSampleValue, 1.0f);
  engine::Graphics::Blit(src, dst, mat, 0);
  auto at = [&](int x, int y) { return img[static_cast<std::size_t>(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))]; };
  const Color32 a = at(3, 2), b = at(5, 2), c = at(3, 4), e = at(5, 4);
  EXPECT_NEAR(engine::RenderTargets::Of(*dst).GetPixel(4, 3).r, std::floor((a.r + b.r + c.r + e.r) / 4.0 + 0.5), 1.0);
}

TEST_F(BlurShotTest, MountFitAndRemove) {
  auto& m = BlurShotManager::Instance();
  engine::GameObject* parent = engine::GameObject::Create("Node", true);
  engine::GameObject* other = engine::GameObject::Create("Other", true);
  other->transform()->SetParent(parent->transform(), false);
  m.Mount(parent, 0.0f);  // before any shot: nothing
  EXPECT_EQ(parent->transform()->childCount(), 1);
  engine::Screen::SetResolution(2400, 1080);
  m.Snapshot();
  m.Mount(parent, 3.0f);
  ASSERT_TRUE(m.MountedShot());
  engine::GameObject* copy = m.MountedShot();
  EXPECT_EQ(copy->name(), "UI_BlurBackgroundShot(Clone)");
  EXPECT_EQ(parent->transform()->GetChild(0), copy->transform());
  EXPECT_FLOAT_EQ(copy->transform()->localPosition().z, 3.0f);
  EXPECT_NEAR(copy->rectTransform()->offsetMin().x, -83.333f, 0.01f);
  EXPECT_NEAR(copy->rectTransform()->offsetMax().x, 83.333f, 0.01f);
  EXPECT_EQ(copy->GetComponent<engine::RawImage>()->texture, m.ShotTexture());
  m.Mount(parent, 0.0f);  // a second mount on the same parent: nothing
  EXPECT_EQ(parent->transform()->childCount(), 2);
  // A later shot lets go of the earlier texture: the copy that shows it
  // keeps it, and it goes with the copy.
  std::weak_ptr<engine::RenderTexture> first = m.ShotTexture();
  m.Snapshot();
  EXPECT_NE(first.lock(), m.ShotTexture());
  EXPECT_EQ(copy->GetComponent<engine::RawImage>()->texture, first.lock());
  engine::Ref<engine::GameObject> mounted(copy);
  m.Remove(true);
  EXPECT_FALSE(m.ShotTexture());
  EXPECT_FALSE(m.MountedShot());
  engine::Engine::Get().Step(0.016f);
  EXPECT_FALSE(mounted);
  EXPECT_TRUE(first.expired());
  // One that nothing shows is released with the next shot.
  m.Snapshot();
  std::weak_ptr<engine::RenderTexture> unshown = m.ShotTexture();
  m.Snapshot();
  EXPECT_TRUE(unshown.expired());
  // 2:1 exactly is not widened.
  engine::Screen::SetResolution(2160, 1080);
  m.Snapshot();
  m.Mount(other, 0.0f);
  ASSERT_TRUE(m.MountedShot());
  EXPECT_FLOAT_EQ(m.MountedShot()->rectTransform()->offsetMin().x, 0.0f);
}

// A child of the GUI root that fills the screen on the UI layer, as a
// panel's root does.
engine::GameObject* FullScreenPanel(const char* name) {
  engine::GameObject* go = engine::GameObject::Create(name, true);
  go->SetLayer(ui::UIManager::kUILayer);
  go->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
  engine::RectTransform* rt = go->rectTransform();
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({1.0f, 1.0f});
  rt->SetSizeDelta({0.0f, 0.0f});
  return go;
}

// The screen's pixel at its centre, as last drawn.
engine::Color32 CentrePixel() {
  return engine::RenderTargets::Screen().GetPixel(engine::Screen::width() / 2, engine::Screen::height() / 2);
}

}  // namespace

// Two panels stacked, each with its backdrop, as scripts show them: the
// first panel's still (the screen's blue ground) stays on it when the
// second panel takes its own shot over it and goes again.
TEST_F(BlurShotTest, AStackedPanelsShotLeavesTheBackdropBelowItsPicture) {
  ZQ_REQUIRE_GPU();
  engine::Screen::SetResolution(ui::UIManager::ManualWidth, ui::UIManager::ManualHeight);
  ASSERT_TRUE(ui::UIManager::GetInst());
  ASSERT_TRUE(ui::UIManager::GUIRoot());
  engine::Image* ground = FullScreenPanel("Ground")->AddComponent<engine::Image>();
  ground->color = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
  engine::GameObject* first = FullScreenPanel("FirstPanel");
  engine::GameObject* second = FullScreenPanel("SecondPanel");
  second->SetActive(false);
  engine::Engine::Get().Step(1.0f / 60.0f);
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  lua->SetGlobal("First", first);
  lua->SetGlobal("Second", second);
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Snapshot() BlurShotManager.Lua_Mount(First, 0)", "first"));
  engine::Engine::Get().Step(1.0f / 60.0f);
  second->SetActive(true);
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Snapshot() BlurShotManager.Lua_Mount(Second, 0)", "second"));
  engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Remove()", "second goes"));
  second->SetActive(false);
  // The ground turns green: what the first panel shows now is its still.
  ground->color = engine::Color(0.0f, 1.0f, 0.0f, 1.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  const engine::Color32 c = CentrePixel();
  EXPECT_LE(c.r, 2);
  EXPECT_LE(c.g, 2);
  EXPECT_GE(c.b, 253);
}

// One still mounted behind two panels (a popup over a panel shows the
// same backdrop): when the popup goes with its Remove, the panel below keeps
// showing the still, and its pixels go once no copy shows them.
TEST_F(BlurShotTest, ARemoveLeavesTheStillOnAPanelThatStillShowsIt) {
  ZQ_REQUIRE_GPU();
  engine::Screen::SetResolution(ui::UIManager::ManualWidth, ui::UIManager::ManualHeight);
  ASSERT_TRUE(ui::UIManager::GetInst());
  ASSERT_TRUE(ui::UIManager::GUIRoot());
  engine::Image* ground = FullScreenPanel("Ground")->AddComponent<engine::Image>();
  ground->color = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
  engine::GameObject* panel = FullScreenPanel("Panel");
  engine::GameObject* popup = FullScreenPanel("Popup");
  engine::Engine::Get().Step(1.0f / 60.0f);
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  lua->SetGlobal("Panel", panel);
  lua->SetGlobal("Popup", popup);
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Snapshot() BlurShotManager.Lua_Mount(Panel, 0)", "panel"));
  engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Mount(Popup, 0)", "popup"));
  engine::Engine::Get().Step(1.0f / 60.0f);
  std::weak_ptr<engine::RenderTexture> still = BlurShotManager::Instance().ShotTexture();
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Remove()", "popup goes"));
  popup->SetActive(false);
  EXPECT_FALSE(BlurShotManager::Instance().ShotTexture());
  ground->color = engine::Color(0.0f, 1.0f, 0.0f, 1.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_FALSE(still.expired());
  EXPECT_TRUE(still.lock()->IsCreated());
  const engine::Color32 c = CentrePixel();
  EXPECT_LE(c.r, 2);
  EXPECT_LE(c.g, 2);
  EXPECT_GE(c.b, 253);
  // The panel goes: the still goes with its last copy.
  engine::Object::Destroy(panel);
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_TRUE(still.expired());
}

// A backdrop taken at each render size a player picks (the resolution scale
// of the settings screen): the blur's temporaries of a size no longer drawn
// from go once they have lain unused a few frames, the latest size's with
// them; one taken again the next frame is the same size's, reused.
TEST_F(BlurShotTest, TemporariesOfSizesNoLongerUsedAreFreed) {
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  auto shot = [&](int w, int h) {
    engine::Screen::SetResolution(w, h);
    ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Snapshot(1, 1, 2)", "shot"));
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
  };
  auto frames = [](int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  };
  frames(1);
  shot(320, 180);
  frames(1);
  shot(320, 180);
  EXPECT_EQ(engine::RenderTexture::temporariesPooled(), 2);  // the first shot's pair, taken again
  for (int i = 1; i <= 12; ++i) {
    frames(30);
    shot(320 + 16 * i, 180 + 8 * i);
    EXPECT_EQ(engine::RenderTexture::temporariesPooled(), 2) << "size " << i;
  }
  frames(30);
  EXPECT_EQ(engine::RenderTexture::temporariesPooled(), 0);
  EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
}

// A panel that takes its backdrop again (its script removes the old one,
// shoots and mounts anew in one go, as on a refresh): it shows the new still
// from then on, not the screen through where its backdrop was.
TEST_F(BlurShotTest, APanelThatRemountsItsBackdropInOneFrameShowsIt) {
  ZQ_REQUIRE_GPU();
  engine::Screen::SetResolution(ui::UIManager::ManualWidth, ui::UIManager::ManualHeight);
  ASSERT_TRUE(ui::UIManager::GetInst());
  ASSERT_TRUE(ui::UIManager::GUIRoot());
  engine::Image* ground = FullScreenPanel("Ground")->AddComponent<engine::Image>();
  ground->color = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
  engine::GameObject* panel = FullScreenPanel("Panel");
  engine::Engine::Get().Step(1.0f / 60.0f);
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  lua->SetGlobal("Panel", panel);
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Snapshot() BlurShotManager.Lua_Mount(Panel, 0)", "open"));
  engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_TRUE(lua->DoString("BlurShotManager.Lua_Remove() BlurShotManager.Lua_Snapshot() "
                            "BlurShotManager.Lua_Mount(Panel, 0)",
                            "refresh"));
  engine::Ref<engine::GameObject> mounted(BlurShotManager::Instance().MountedShot());
  ASSERT_TRUE(mounted);
  engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_TRUE(mounted);
  EXPECT_EQ(panel->transform()->childCount(), 1);
  EXPECT_EQ(mounted->GetComponent<engine::RawImage>()->texture, BlurShotManager::Instance().ShotTexture());
  // The ground turns red: the panel shows its still, not the ground.
  ground->color = engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  const engine::Color32 c = CentrePixel();
  EXPECT_LE(c.r, 2);
  EXPECT_GE(c.b, 253);
}
