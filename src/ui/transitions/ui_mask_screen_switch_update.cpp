#include "ui/transitions/ui_mask_screen_switch_update.h"

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphics.h"

namespace ui {

namespace {
constexpr const char* kCaptureName = "UI_MaskScreenSwitch_Capture";
constexpr const char* kClearName = "UI_MaskScreenSwitch_Clear";
constexpr const char* kDefaultUiMaterial = "Default UI Material";
}  // namespace

engine::Image* UI_MaskScreenSwitch_Update::imageMask() const { return m_ImageMask.get(this); }

void UI_MaskScreenSwitch_Update::Awake() { EnsureMaterial(); }

void UI_MaskScreenSwitch_Update::EnsureMaterial() {
  if (!materialPath.empty() && !m_Material) {
    m_Material = engine::Resources::Load<engine::Material>(materialPath);
    if (!m_Material) engine::Debug::LogWarning(name() + ": no mask material \"" + materialPath + "\"");
  }
  // The routine takes the image's material; a material of the image's own
  // keeps the captures off the UI's shared default material, through which
  // every image without a sprite draws. Without a mask material the image
  // gets a copy of the default one.
  engine::Image* mask = imageMask();
  if (!mask || mask->material()->name() != kDefaultUiMaterial) return;
  mask->set_material(m_Material ? m_Material : engine::Material::Instance(*mask->material()));
}

void UI_MaskScreenSwitch_Update::TryPlay(Callback callback) { StartRoutine(SwitchRoutine(std::move(callback))); }

engine::Routine UI_MaskScreenSwitch_Update::SwitchRoutine(Callback callback) {
  // The frame being made renders without the mask, so the capture never
  // holds the mask itself. A mask on this object or above it is hidden by
  // its image alone: hiding its object would hide this switch too and stop
  // it, the mask never shown again and the caller never called back.
  const engine::Ref<engine::Image> shown(imageMask());
  const bool byImage = shown && transform()->IsChildOf(shown->transform());
  if (shown) {
    if (byImage)
      shown->SetEnabled(false);
    else
      shown->gameObject()->SetActive(false);
  }
  co_await engine::EndOfFrame{};
  engine::Image* mask = imageMask();
  if (mask) {
    EnsureMaterial();
    m_Material = mask->material();
    m_tex = CaptureScreen();
    if (m_Material) m_Material->set_mainTexture(m_tex->name());
    if (byImage && mask == shown.get())
      mask->SetEnabled(true);
    else
      mask->gameObject()->SetActive(true);
  } else {
    engine::Debug::LogWarning(name() + ": UI_MaskScreenSwitch_Update has no m_ImageMask; nothing is captured");
  }
  if (callback) callback();
}

std::shared_ptr<engine::Texture2D> UI_MaskScreenSwitch_Update::CaptureScreen() const {
  // The screen's, whatever render texture a script left active.
  const std::shared_ptr<engine::RenderTexture> active = engine::RenderTargets::active();
  engine::RenderTargets::SetActive(nullptr);
  // The frame's pixels are copied on the device after its drawing; the
  // texture holds none in memory unless something reads them.
  // A name of its own: materials name their main texture, and the newest
  // texture of a name is the one drawn, so a capture that shared its name
  // with another switch's would show on that switch's mask as well.
  static std::uint64_t captures = 0;
  auto tex = engine::Texture2D::FromTarget(engine::Screen::width(), engine::Screen::height(),
                                           engine::TextureFormat::RGB24,
                                           std::string(kCaptureName) + "#" + std::to_string(++captures));
  engine::RenderTargets::SetActive(active);
  tex->Apply();
  // Only drawn while the switch plays: once read back, its pixels go again at the next draw.
  tex->KeepPixelsOnDevice();
  return tex;
}

void UI_MaskScreenSwitch_Update::MakeTextureTransparent() {
  auto tex = std::make_shared<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA32, true, kClearName);
  tex->SetPixel(0, 0, engine::Color32{0, 0, 0, 0});
  tex->Apply();
  m_tex = tex;
  if (m_Material) m_Material->set_mainTexture(m_tex->name());
  SetStep(0.0f);
}

float UI_MaskScreenSwitch_Update::Step() const { return m_Material ? m_Material->GetFloat(kProgress) : 0.0f; }

void UI_MaskScreenSwitch_Update::SetStep(float value) {
  if (!m_Material) {
    engine::Debug::LogWarning(name() + ": UI_MaskScreenSwitch_Update has no m_Material; Step is not set");
    return;
  }
  m_Material->SetFloat(kProgress, value);
}

}  // namespace ui
