#include "effects/blur/blur_shot_manager.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "assets/file_util.h"
#include "assets/resource_manager.h"
#include "effects/blur/rapid_blur.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/graphics.h"
#include "engine/render/texture2d.h"
#include "engine/ui/graphics.h"
#include "ui/root/ui_manager.h"

namespace effects {

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"effects::BlurShotManager", engine::reset_rank::kWorld,
                                                        [] { BlurShotManager::ResetForTests(); }};
}  // namespace

BlurShotManager& BlurShotManager::Instance() {
  static BlurShotManager instance;
  return instance;
}

void BlurShotManager::Snapshot(const BlurOptions& options) {
  Options = options;
  CaptureShot();
  ApplyBlur();
}

void BlurShotManager::Lua_Snapshot(int downSampleNum, float spread, int iterations) {
  BlurShotManager& m = Instance();
  m.Options.DownSampleNum = downSampleNum;
  m.Options.BlurSpreadSize = spread;
  m.Options.BlurIterations = iterations;
  m.CaptureShot();
  m.ApplyBlur();
}

void BlurShotManager::CaptureShot() {
  // A side that the shift would leave at no pixel keeps one. The shift
  // stops at 31: a shift past an int's bits is no number at all.
  const int shift = std::clamp(Options.DownSampleNum, 0, 31);
  const int w = std::max(1, engine::Screen::width() >> shift), h = std::max(1, engine::Screen::height() >> shift);
  DropShotTexture();
  shotTexture_ = std::make_shared<engine::RenderTexture>(w, h, 16, engine::RenderTextureFormat::ARGB32, "BlurShot");
  shotTexture_->filterMode = engine::FilterMode::Bilinear;
  shotTexture_->useMipMap = false;
  // Stretched over the screen, its edge texels are filtered with their
  // neighbours: repeated, the bottom rows would bleed into the top ones.
  shotTexture_->clampWrap = true;
  shotTexture_->Create();
  engine::RenderTargets::SetActive(shotTexture_);
  // Without a main camera (a screen of UI alone, as the login's) the UI is
  // the whole picture.
  engine::Camera* main = engine::Camera::main();
  auto renderInto = [this](engine::Camera* cam) {
    if (!cam) return;
    const std::shared_ptr<engine::RenderTexture> before = cam->targetTexture();
    cam->set_targetTexture(shotTexture_);
    cam->Render();
    cam->set_targetTexture(before);
  };
  renderInto(main);
  if (ui::UIManager* root = ui::UIManager::GetInst(); root && root->UICamera() != main) renderInto(root->UICamera());
  engine::RenderTargets::SetActive(nullptr);
}

void BlurShotManager::ApplyBlur() {
  if (!shotTexture_) return;
  engine::Material* mat = GetBlurMaterial();
  if (!mat) return;
  // 1 / 2^n without a shift (a count past an int's bits is no shift).
  const float k = std::ldexp(1.0f, -std::clamp(Options.DownSampleNum, 0, 126));
  mat->SetFloat(RapidBlur::kDownSampleValue, k * Options.BlurSpreadSize);
  const int w = shotTexture_->width(), h = shotTexture_->height();
  const auto format = shotTexture_->format();
  std::shared_ptr<engine::RenderTexture> a = engine::RenderTexture::GetTemporary(w, h, 0, format);
  a->filterMode = engine::FilterMode::Bilinear;
  engine::Graphics::Blit(shotTexture_, a, *mat, 0);
  // Each pass is two full-screen blits queued for the frame: a count a
  // script got wrong (2^31 - 1) took the device's whole memory. Real blurs
  // take a few passes.
  constexpr int kMostIterations = 64;
  const int passes = std::clamp(Options.BlurIterations, 0, kMostIterations);
  for (int i = 0; i < passes; ++i) {
    mat->SetFloat(RapidBlur::kDownSampleValue, static_cast<float>(i) + k * Options.BlurSpreadSize);
    std::shared_ptr<engine::RenderTexture> b = engine::RenderTexture::GetTemporary(w, h, 0, format);
    engine::Graphics::Blit(a, b, *mat, 1);
    engine::RenderTexture::ReleaseTemporary(a);
    a = engine::RenderTexture::GetTemporary(w, h, 0, format);
    engine::Graphics::Blit(b, a, *mat, 2);
    engine::RenderTexture::ReleaseTemporary(b);
  }
  shotTexture_->DiscardContents();
  engine::Graphics::Blit(a, shotTexture_);
  engine::RenderTexture::ReleaseTemporary(a);
}

std::string BlurShotManager::GetBlurShader() {
  if (blurShader_.empty() && engine::Graphics::HasShader(BlurShaderName)) blurShader_ = BlurShaderName;
  return blurShader_;
}

engine::Material* BlurShotManager::GetBlurMaterial() {
  if (blurMaterial_) return blurMaterial_.get();
  const std::string shader = GetBlurShader();
  if (shader.empty()) return nullptr;
  blurMaterial_ = std::make_shared<engine::Material>("RapidBlurMaterial", shader);
  return blurMaterial_.get();
}

std::shared_ptr<engine::TemplateAsset> BlurShotManager::GetShotTemplate() {
  if (!ShotTemplate) ShotTemplate = assets::ResourceManager::LoadFromLocalRes<engine::TemplateAsset>(kShotTemplatePath);
  return ShotTemplate;
}

void BlurShotManager::Mount(engine::GameObject* parent, float depth) {
  engine::Ref<engine::GameObject> alive(parent);
  if (!alive || !parent->transform() || !shotTexture_) return;
  engine::Transform* pt = parent->transform();
  // A copy that Remove has let go stays its parent's child until the frame
  // ends: a panel that takes its backdrop again in the same frame gets a new one.
  auto removed = [this](const engine::GameObject* go) {
    return std::any_of(removedShots_.begin(), removedShots_.end(),
                       [go](const engine::Ref<engine::GameObject>& r) { return r.get() == go; });
  };
  for (int i = 0; i < pt->childCount(); ++i)
    if (engine::Transform* c = pt->GetChild(i); c && c->gameObject()->name() == kMountedName && !removed(c->gameObject()))
      return;
  const std::shared_ptr<engine::TemplateAsset> tpl = GetShotTemplate();
  if (!tpl) return;
  engine::GameObject* copy = engine::Object::Instantiate(tpl->get(), nullptr);
  if (!copy) return;
  copy->SetName(kMountedName);
  mountedShot_ = engine::Ref<engine::GameObject>(copy);
  copy->transform()->SetParent(pt, false);
  copy->transform()->SetAsFirstSibling();
  copy->transform()->SetLocalPosition(engine::Vector3(0.0f, 0.0f, depth));
  FitShotToScreen(copy);
  if (auto* image = copy->GetComponent<engine::RawImage>()) image->texture = shotTexture_;
}

void BlurShotManager::FitShotToScreen(engine::GameObject* copy) {
  engine::RectTransform* rt = copy ? copy->rectTransform() : nullptr;
  if (!rt) return;
  rt->SetSizeDelta(engine::Vector2(0.0f));
  const float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
  if (sw / sh > 2.0f) {
    const float d = (sw - 2.0f * sh) * 0.5f * static_cast<float>(ui::UIManager::ManualHeight) / sh;
    rt->SetOffsetMin(rt->offsetMin() - engine::Vector2(d, 0.0f));
    rt->SetOffsetMax(rt->offsetMax() + engine::Vector2(d, 0.0f));
  }
}

// The shot goes with the copy it was last mounted in; a copy mounted earlier
// under another panel that still shows it keeps its picture, whose memory
// then goes with that copy.
void BlurShotManager::Remove(bool /*flag*/) {
  engine::GameObject* copy = mountedShot_.get();
  auto* image = copy ? copy->GetComponent<engine::RawImage>() : nullptr;
  const long shownByCopy = image && shotTexture_ && image->texture == shotTexture_ ? 1 : 0;
  if (shotTexture_.use_count() <= 1 + shownByCopy) ReleaseShotTexture();
  else shotTexture_.reset();
  DestroyMountedShot();
}

void BlurShotManager::ReleaseShotTexture() {
  if (!shotTexture_) return;
  engine::RenderTargets::SetActive(nullptr);
  shotTexture_->Release();
  shotTexture_.reset();
}

// A shot that a mounted copy still shows (a panel under the one taking the
// new shot) stays that copy's picture, its memory going with the copy; one
// nothing else shows goes at once.
void BlurShotManager::DropShotTexture() {
  if (shotTexture_.use_count() == 1) {
    ReleaseShotTexture();
    return;
  }
  shotTexture_.reset();
}

void BlurShotManager::DestroyMountedShot() {
  std::erase_if(removedShots_, [](const engine::Ref<engine::GameObject>& r) { return !r; });
  if (engine::GameObject* go = mountedShot_.get()) {
    engine::Object::Destroy(go);
    removedShots_.push_back(mountedShot_);
  }
  mountedShot_.reset();
}

bool BlurShotManager::WritePng(const std::string& path) const {
  if (!shotTexture_) return false;
  const engine::PixelSurface& s = engine::RenderTargets::Of(*shotTexture_);
  std::string why;
  if (assets::TryWritePngAtomic(
          path, [&](const engine::PngSink& sink) { return engine::Texture2D::WriteSurfaceToPNG(s, true, sink); }, why,
          /*makeFolders=*/false))
    return true;
  engine::Debug::LogError("[BlurShot] the shot is not written: " + why);
  return false;
}

void BlurShotManager::ResetForTests() {
  BlurShotManager& m = Instance();
  m.ReleaseShotTexture();
  m.mountedShot_.reset();
  m.removedShots_.clear();
  m.Options = Default;
  m.blurMaterial_.reset();
  m.blurShader_.clear();
  ShotTemplate.reset();
}

}  // namespace effects
