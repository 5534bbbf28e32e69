// The masked screen switch on the engine's frame loop and its screen pixels:
// the mask hidden for the captured frame and shown again with the capture
// (the captured frame's pixels, read without stalling the frame, whatever
// the frames after it draw), the callback's moment, two switches in one
// frame, two switches' masks each keeping its own capture, the transparent
// picture,
// the material's "_Progress", and the texture as scripts read and write it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "script/lua_bindings.h"
#include "ui/transitions/lua_bindings.h"
#include "ui/transitions/ui_mask_screen_switch_update.h"
#include "support/gpu.h"

namespace {

using ui::UI_MaskScreenSwitch_Update;

class MaskSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(64, 32);
    engine::RenderTargets::ResetForTests();
    engine::GameObject* host = engine::GameObject::Create("MaskSwitch", true);
    engine::GameObject* maskObj = engine::GameObject::Create("Mask", true);
    maskObj->transform()->SetParent(host->transform(), false);
    mask_ = maskObj->AddComponent<engine::Image>();
    material_ = std::make_shared<engine::Material>("UI_MaskScreenSwitch", "UI/MaskScreenSwitch");
    material_->SetFloat("_Progress", 0.25f);
    mask_->set_material(material_);
    sw_ = host->AddComponent<UI_MaskScreenSwitch_Update>();
    sw_->set_imageMask(mask_);
  }
  void TearDown() override { engine::ResetWorld(); }
  void Frame() { engine::Engine::Get().Step(0.016666668f); }
  // Frames until `done` holds (the read-back's pixels come back when the
  // device has finished them); the bound in real time only keeps a broken
  // device from hanging the test. Checks `meanwhile` after each frame before
  // that.
  void FramesUntil(const std::function<bool()>& done, const std::function<void()>& meanwhile = {}) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      Frame();
      if (!done() && meanwhile) meanwhile();
    }
  }

  engine::Image* mask_ = nullptr;
  std::shared_ptr<engine::Material> material_;
  UI_MaskScreenSwitch_Update* sw_ = nullptr;
};

TEST_F(MaskSwitchTest, TheMaskIsHiddenForTheFrameThenShowsItsCaptureAndTheCallbackRuns) {
  ZQ_REQUIRE_GPU();
  // The frame's picture: a camera's clear and one pixel of an overlay canvas.
  auto* cam = engine::GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f};
  engine::GameObject* overlay = engine::GameObject::Create("Overlay", true);
  overlay->AddComponent<engine::Canvas>();
  engine::GameObject* dot = engine::GameObject::Create("Dot", true);
  dot->transform()->SetParent(overlay->transform(), false);
  engine::RectTransform* rt = dot->rectTransform();
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({0.0f, 0.0f});
  rt->SetPivot({0.0f, 0.0f});
  rt->SetAnchoredPosition({5.0f, 3.0f});
  rt->SetSizeDelta({1.0f, 1.0f});
  dot->AddComponent<engine::Image>()->color = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f};
  int calls = 0;
  bool maskActiveAtCall = false;
  sw_->TryPlay([&] {
    ++calls;
    maskActiveAtCall = mask_->gameObject()->activeSelf();
  });
  EXPECT_FALSE(mask_->gameObject()->activeSelf());  // the first step runs inside TryPlay
  EXPECT_EQ(calls, 0);
  Frame();
  // The frames after the captured one draw another picture; the capture is
  // still of the captured frame, and the mask stays hidden until it is in.
  cam->backgroundColor = {90 / 255.0f, 90 / 255.0f, 90 / 255.0f, 1.0f};
  dot->GetComponent<engine::Image>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
  FramesUntil([&] { return calls > 0; }, [&] { EXPECT_FALSE(mask_->gameObject()->activeSelf()); });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(maskActiveAtCall);
  ASSERT_NE(sw_->m_tex, nullptr);
  EXPECT_EQ(sw_->m_tex->width(), 64);
  EXPECT_EQ(sw_->m_tex->height(), 32);
  EXPECT_EQ(sw_->m_tex->format(), engine::TextureFormat::RGB24);
  EXPECT_EQ(sw_->m_tex->GetPixel(5, 3), (engine::Color32{200, 100, 50, 255}));
  EXPECT_EQ(sw_->m_tex->GetPixel(0, 0), (engine::Color32{10, 20, 30, 255}));
  EXPECT_EQ(sw_->m_Material, material_);
  EXPECT_EQ(material_->mainTexture(), sw_->m_tex->name());
  EXPECT_FLOAT_EQ(sw_->Step(), 0.25f);  // the switch leaves "_Progress" alone
  Frame();
  EXPECT_EQ(calls, 1);
}

TEST_F(MaskSwitchTest, TwoSwitchesInOneFrameEachCallBackOnceAndTheLastCaptureStays) {
  int first = 0, second = 0;
  sw_->TryPlay([&] { ++first; });
  sw_->TryPlay([&] { ++second; });
  sw_->TryPlay(nullptr);  // no callback: the capture and the showing still happen
  Frame();
  FramesUntil([&] { return first > 0 && second > 0 && mask_->gameObject()->activeSelf(); });
  Frame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(mask_->gameObject()->activeSelf());
  ASSERT_NE(sw_->m_tex, nullptr);
  EXPECT_EQ(material_->mainTexture(), sw_->m_tex->name());
}

// Two switches on the screen, each freezing its own picture: the later
// capture does not take the place of the earlier one on the earlier
// switch's mask. Each mask covers half of an overlay canvas; the left one
// freezes a red screen, then the screen turns green and the right one
// freezes it (the left mask's red with green beside it).
TEST_F(MaskSwitchTest, EachSwitchsMaskKeepsItsOwnCaptureWhenAnotherCaptures) {
  ZQ_REQUIRE_GPU();
  auto* cam = engine::GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  engine::GameObject* overlay = engine::GameObject::Create("Overlay", true);
  overlay->AddComponent<engine::Canvas>();
  auto half = [&](const char* name, float from) {
    engine::GameObject* host = engine::GameObject::Create(name, true);
    host->transform()->SetParent(overlay->transform(), false);
    engine::RectTransform* hrt = host->rectTransform();
    hrt->SetAnchorMin({from, 0.0f});
    hrt->SetAnchorMax({from + 0.5f, 1.0f});
    hrt->SetSizeDelta({0.0f, 0.0f});
    engine::GameObject* maskObj = engine::GameObject::Create(std::string(name) + "_Mask", true);
    maskObj->transform()->SetParent(host->transform(), false);
    engine::RectTransform* mrt = maskObj->rectTransform();
    mrt->SetAnchorMin({0.0f, 0.0f});
    mrt->SetAnchorMax({1.0f, 1.0f});
    mrt->SetSizeDelta({0.0f, 0.0f});
    auto* image = maskObj->AddComponent<engine::Image>();
    image->set_material(std::make_shared<engine::Material>(std::string(name) + "_Material", "UI/MaskScreenSwitch"));
    image->gameObject()->SetActive(false);
    auto* sw = host->AddComponent<UI_MaskScreenSwitch_Update>();
    sw->set_imageMask(image);
    return sw;
  };
  UI_MaskScreenSwitch_Update* left = half("Left", 0.0f);
  UI_MaskScreenSwitch_Update* right = half("Right", 0.5f);
  int calls = 0;
  left->TryPlay([&] { ++calls; });
  FramesUntil([&] { return calls == 1; });
  ASSERT_EQ(calls, 1);
  cam->backgroundColor = {0.0f, 1.0f, 0.0f, 1.0f};
  right->TryPlay([&] { ++calls; });
  FramesUntil([&] { return calls == 2; });
  ASSERT_EQ(calls, 2);
  Frame();
  Frame();
  const engine::Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  // The left mask shows its red screen all over, the right one the red and green halves.
  for (int x : {2, 12, 20, 29}) EXPECT_EQ(screen.GetPixel(x, 16), red) << x;
  EXPECT_EQ(screen.GetPixel(36, 16), red);
  EXPECT_EQ(screen.GetPixel(60, 16), green);
}

TEST_F(MaskSwitchTest, ADestroyedSwitchNeitherCapturesNorCallsBack) {
  int calls = 0;
  sw_->TryPlay([&] { ++calls; });
  engine::Object::DestroyImmediate(sw_);
  Frame();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(mask_->gameObject()->activeSelf());
}

TEST_F(MaskSwitchTest, TheTransparentPictureAndStep) {
  sw_->m_Material = material_;
  sw_->SetStep(0.5f);
  EXPECT_FLOAT_EQ(sw_->Step(), 0.5f);
  material_->SetFloat("_Progress", 0.75f);  // another writer of the same material
  EXPECT_FLOAT_EQ(sw_->Step(), 0.75f);
  sw_->MakeTextureTransparent();
  ASSERT_NE(sw_->m_tex, nullptr);
  EXPECT_EQ(sw_->m_tex->width(), 1);
  EXPECT_EQ(sw_->m_tex->height(), 1);
  EXPECT_EQ(sw_->m_tex->GetPixel(0, 0), (engine::Color32{0, 0, 0, 0}));
  EXPECT_EQ(material_->mainTexture(), sw_->m_tex->name());
  EXPECT_FLOAT_EQ(sw_->Step(), 0.0f);
}

TEST_F(MaskSwitchTest, WithoutAMaskTheCallbackStillRuns) {
  sw_->set_imageMask(nullptr);
  int calls = 0;
  sw_->TryPlay([&] { ++calls; });
  Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sw_->m_tex, nullptr);
}

// Scripts read the switch's texture and give it one of their own; the
// texture a script gave stays with the switch after the script let go of it.
TEST_F(MaskSwitchTest, ScriptsReadAndWriteTheTexture) {
  lua::State lua;
  script::BindScriptBridge(lua);
  lua.BindClass<engine::Texture2D>("Texture2D")
      .Base<engine::Object>()
      .Property("width", [](engine::Texture2D& t) { return t.width(); });
  ui::BindTransitions(lua);
  lua.SetGlobal("sw", sw_);
  const auto run = [&](const std::string& code) { ASSERT_TRUE(lua.DoString(code)) << code; };
  run("w = sw.m_tex");
  EXPECT_FALSE(lua.GetGlobal("w").AsBool()) << "no texture yet";
  sw_->MakeTextureTransparent();
  run("w = sw.m_tex.width");
  EXPECT_EQ(lua.GetGlobal("w").AsNumber(), 1.0);
  lua.SetGlobal("tex", lua::Owned<engine::Texture2D>{new engine::Texture2D(4, 2, engine::TextureFormat::RGBA32, false, "Mine")});
  run("sw.m_tex = tex; tex = nil; collectgarbage(); collectgarbage()");
  ASSERT_NE(sw_->m_tex, nullptr);
  EXPECT_EQ(sw_->m_tex->name(), "Mine");
  EXPECT_EQ(sw_->m_tex->width(), 4);
  // Read back and given again, it is the same texture.
  run("local t = sw.m_tex; sw.m_tex = t; w = sw.m_tex.width");
  EXPECT_EQ(lua.GetGlobal("w").AsNumber(), 4.0);
  EXPECT_EQ(sw_->m_tex->name(), "Mine");
  run("sw.m_tex = nil");
  EXPECT_EQ(sw_->m_tex, nullptr);
  lua.Close();
}

}  // namespace
