/*
 * Renders a list of cameras into one off-screen texture, copies an area out of it and hangs the
 * copy as a sprite under a watch camera. The module's start supplies the cameras; CreateSprite
 * then relies on the scale that SetWatchCamera stored and on CaptureScreenshot for the picture.
 * The cameras are held as weak references, so each use checks that they still exist.
 */
#include "ui/transitions/screen_switch_base.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/resources/asset.h"
#include "ui/tween/ui_root_access.h"

namespace ui {

namespace {
constexpr const char* kCaptureName = "ScreenSwitch_Capture";
}

ScreenSwitchBase::ScreenSwitchBase() : m_ScreenWidth(engine::Screen::width()) {}

// Refreshes the width alone: m_fSpriteScale keeps its old value until SetWatchCamera runs again,
// so call this first.
void ScreenSwitchBase::Setup() { m_ScreenWidth = engine::Screen::width(); }

void ScreenSwitchBase::AddCamera(engine::Camera* cam) {
  // A listed camera that was destroyed is not this one, even when this one
  // stands at its address (engine objects' memory is reused).
  for (const auto& c : m_CamToRenderList)
    if (c.raw() == cam && c) return;
  m_CamToRenderList.emplace_back(cam);
}

// The scale comes from the view's width one unit beyond the near plane: 19.2 world units across a
// 1920 pixel screen give 19.2 / 1920 * 100 * 100 = 100. A null camera clears the reference but
// leaves the last scale.
void ScreenSwitchBase::SetWatchCamera(engine::Camera* cam) {
  m_WatchCamera = engine::Ref<engine::Camera>(cam);
  if (!cam) return;
  const engine::Vector3 right = cam->ViewportToWorldPoint({1.0f, 0.0f, cam->nearClipPlane + 1.0f});
  const engine::Vector3 left = cam->ViewportToWorldPoint({0.0f, 0.0f, cam->nearClipPlane + 1.0f});
  m_fSpriteScale = (right.x - left.x) / static_cast<float>(m_ScreenWidth) * 100.0f * 100.0f;
}

std::shared_ptr<engine::Texture2D> ScreenSwitchBase::CaptureScreenshot(const engine::Rect& area, std::int32_t width,
                                                                       std::int32_t height) {
  if (width <= 0 || height <= 0) {
    engine::Debug::LogError("ScreenSwitchBase.CaptureScreenshot: size " + std::to_string(width) + "x" +
                            std::to_string(height) + " refused");
    return nullptr;
  }
  auto rt = std::make_shared<engine::RenderTexture>(width, height, 0, engine::RenderTextureFormat::Default,
                                                    kCaptureName);
  auto tex = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false, kCaptureName);
  // A camera destroyed since it was listed is skipped; every camera that
  // drew is pointed back at the screen below, so none keeps the texture.
  for (const auto& c : m_CamToRenderList) {
    engine::Camera* cam = c.get();
    if (!cam) continue;
    cam->set_targetTexture(rt);
    cam->Render();
  }
  // ReadPixels copies from the active target, so the texture must be active before the read and
  // stay so until it is done.
  engine::RenderTargets::SetActive(rt);
  tex->ReadPixels(area, 0, 0);
  tex->Apply();
  for (const auto& c : m_CamToRenderList)
    if (engine::Camera* cam = c.get()) cam->set_targetTexture(nullptr);
  // Deactivated before its release, so that the active target is never a released texture.
  engine::RenderTargets::SetActive(nullptr);
  engine::RenderTargets::Release(*rt);
  return tex;
}

void ScreenSwitchBase::CreateSprite(const engine::Rect& area, std::int32_t width, std::int32_t height) {
  engine::Camera* watch = m_WatchCamera.get();
  if (!watch) {
    engine::Debug::LogError("ScreenSwitchBase.CreateSprite: no watch camera");
    return;
  }
  std::shared_ptr<engine::Texture2D> texture = CaptureScreenshot(area, width, height);
  if (!texture) return;
  engine::GameObject* go = engine::GameObject::Create("Sprite_");
  // Parented first, because the position and scale set next are relative to the watch camera.
  go->transform()->SetParent(watch->transform(), true);
  go->transform()->SetLocalPosition({0.0f, 0.0f, 100.0f});
  go->transform()->SetLocalScale({m_fSpriteScale, m_fSpriteScale, 1.0f});
  go->SetLayer(engine::LayerMask::NameToLayer("UI"));
  auto* sr = go->AddComponent<engine::SpriteRenderer>();
  sr->sortingOrder = 100;
  auto sprite = std::make_shared<engine::Sprite>("Sprite_");
  sprite->texture = texture->name();
  sprite->textureAsset = texture;
  // The area was already cut out by the capture, so the sprite takes the whole texture from its
  // corner.
  sprite->rect = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  sprite->pivot = {0.5f, 0.5f};
  // A capture 200 pixels wide is 2 units wide before m_fSpriteScale applies.
  sprite->pixelsPerUnit = 100.0f;
  sr->sprite = sprite;
  m_SpriteList.emplace_back(sr);
}

ScreenSwitchModule::ScreenSwitchModule() : m_ScreenSwitchBase(std::make_unique<ScreenSwitchBase>()) {}

// Without a UI camera the main camera is not listed either. If both are the same camera, AddCamera
// keeps one entry.
void ScreenSwitchModule::Start() {
  if (!m_ScreenSwitchBase) return;
  if (!UiRootAccess::Camera()) return;
  m_ScreenSwitchBase->SetWatchCamera(UiRootAccess::Camera());
  m_ScreenSwitchBase->AddCamera(UiRootAccess::Camera());
  // A scene without a main camera lists none (a capture would skip it).
  if (engine::Camera* main = engine::Camera::main()) m_ScreenSwitchBase->AddCamera(main);
}

}  // namespace ui
