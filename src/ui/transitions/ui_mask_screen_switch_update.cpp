#include "ui/transitions/ui_mask_screen_switch_update.h"

#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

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
  // keeps the captures off the UI's shared default material.
  engine::Image* mask = imageMask();
  if (mask && m_Material && mask->material()->name() == kDefaultUiMaterial) mask->set_material(m_Material);
}

void UI_MaskScreenSwitch_Update::TryPlay(Callback callback) { StartRoutine(SwitchRoutine(std::move(callback))); }

engine::Routine UI_MaskScreenSwitch_Update::SwitchRoutine(Callback callback) {
  // The frame being made renders without the mask, so the capture never
  // holds the mask itself.
  if (engine::Image* mask = imageMask()) mask->gameObject()->SetActive(false);
  co_await engine::EndOfFrame{};
  // The frame just drawn is read without stalling on the device: its pixels
  // come back at the end of this frame or of a later one, and the capture,
  // the mask and the callback wait for them (the mask stays hidden, so the
  // screen shows what the capture will). Their alpha is then dropped on a
  // worker, in the read's own memory, while the frames go on.
  int width = 0, height = 0;
  std::future<std::vector<std::uint8_t>> packing;
  if (imageMask()) {
    std::unique_ptr<engine::ScreenRead> read = engine::RenderTargets::ReadScreenLater();
    while (!read->Poll()) co_await engine::EndOfFrame{};
    if (read->failure().empty()) {
      width = read->pixels().width();
      height = read->pixels().height();
      packing = PackOffFrame(read->TakePixels());
      while (packing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await engine::EndOfFrame{};
    }
  }
  engine::Image* mask = imageMask();
  if (mask) {
    EnsureMaterial();
    m_Material = mask->material();
    // The screen's size when the frame was read; a read that failed leaves a
    // black picture of the screen's size.
    m_tex = packing.valid() ? CaptureScreen(width, height, packing.get())
                            : CaptureScreen(engine::Screen::width(), engine::Screen::height(), {});
    if (m_Material) m_Material->set_mainTexture(m_tex->name());
    mask->gameObject()->SetActive(true);
  } else {
    engine::Debug::LogWarning(name() + ": UI_MaskScreenSwitch_Update has no m_ImageMask; nothing is captured");
  }
  if (callback) callback();
}

std::future<std::vector<std::uint8_t>> UI_MaskScreenSwitch_Update::PackOffFrame(engine::PixelSurface&& pixels) {
  // Held apart, so that the pixels are still here when no thread starts.
  auto held = std::make_shared<engine::PixelSurface>(std::move(pixels));
  try {
    return std::async(std::launch::async, [held] { return engine::Texture2D::PackRGB(std::move(*held)); });
  } catch (const std::system_error&) {
    // No thread to be had: packed here, as ready as a worker's.
    std::promise<std::vector<std::uint8_t>> now;
    now.set_value(engine::Texture2D::PackRGB(std::move(*held)));
    return now.get_future();
  }
}

std::shared_ptr<engine::Texture2D> UI_MaskScreenSwitch_Update::CaptureScreen(int width, int height,
                                                                              std::vector<std::uint8_t>&& rgb) const {
  // Pixels of another count (none: a read that failed) leave a black picture.
  auto tex = engine::Texture2D::FromRGB(width, height, std::move(rgb), kCaptureName);
  tex->Apply();
  // Only drawn while the switch plays: the screen's worth of pixels need not stay in memory too.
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
