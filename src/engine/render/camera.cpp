#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/objects/gameobject.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/render/render_log.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {
// Templates name the built-in types before any code refers to them.
const bool kTypesRegistered = (RegisterUiComponents(), true);
}  // namespace

namespace {

std::vector<Camera*>& Live() {
  static std::vector<Camera*> cams;
  return cams;
}

Ref<Camera>& MainCache() {
  static Ref<Camera> cache;
  return cache;
}

bool IsMainCandidate(const Camera* c) {
  return c && c->isActiveAndEnabled() && c->CompareTag("MainCamera");
}

}  // namespace

void Camera::OnEnable() {
  Live().push_back(this);
  RenderLog::EnsureFrameHook();
}

void Camera::OnDisable() {
  std::erase(Live(), this);
  if (MainCache().raw() == this) MainCache().reset();
}

// The engine's reset deletes objects without OnDisable.
Camera::~Camera() { OnDisable(); }

void Camera::SetReplacementShader(std::string shader, std::string tag) {
  replacement_shader_ = std::move(shader);
  replacement_tag_ = std::move(tag);
}

void Camera::ResetReplacementShader() {
  replacement_shader_.clear();
  replacement_tag_.clear();
}

namespace {
// The enabled image effects on the camera's object; reused, so that a draw
// allocates nothing once warm.
std::vector<ImageEffect*>& EnabledEffects(const Camera& camera) {
  static std::vector<ImageEffect*> effects;
  effects.clear();
  if (GameObject* go = camera.gameObject()) go->GetComponents(effects);
  std::erase_if(effects, [](const ImageEffect* e) { return !e->isActiveAndEnabled(); });
  return effects;
}
}  // namespace

std::shared_ptr<RenderTexture> Camera::ImageEffectSource() {
  if (EnabledEffects(*this).empty()) return nullptr;
  const int w = std::max(pixelWidth(), 1), h = std::max(pixelHeight(), 1);
  for (int i = 0; i < 2; ++i) {
    auto& b = effect_buffers_[i];
    if (!b || b->width() != w || b->height() != h)
      b = std::make_shared<RenderTexture>(w, h, 24, RenderTextureFormat::ARGB32, i == 0 ? "ImageEffect0" : "ImageEffect1");
  }
  return effect_buffers_[0];
}

void Camera::RunImageEffects() {
  std::vector<ImageEffect*>& effects = EnabledEffects(*this);
  if (effects.empty()) return;
  // The opaque stage first, each stage in component order, copied out: an
  // effect may draw with another camera, which walks its own effects
  // through the same list.
  ImageEffect* chain[8];
  std::size_t count = 0;
  for (bool opaque : {true, false})
    for (ImageEffect* e : effects)
      if (e->atOpaqueStage() == opaque && count < 8) chain[count++] = e;
  std::shared_ptr<RenderTexture> src = ImageEffectSource();
  if (!src) return;
  for (std::size_t i = 0; i < count; ++i) {
    const std::shared_ptr<RenderTexture> dst = i + 1 == count ? target_ : effect_buffers_[(i + 1) % 2];
    Ref<ImageEffect> alive(chain[i]);
    if (alive && alive->isActiveAndEnabled()) {
      // The game's code may change graphics, and draw cameras that check them.
      detail::BreakMeshChecks();
      alive->OnRenderImage(src, dst);
      detail::BreakMeshChecks();
    }
    src = dst;
  }
}

namespace {
// A temporary given back and the frame it came back in.
struct Pooled {
  std::shared_ptr<RenderTexture> texture;
  int givenBack = 0;
};
// A texture given back lies in the pool this many frames at most: one
// taken again each frame (or every few) stays, one of a size nobody asks
// for now (the screen's before a resize, a blur at another down-sample)
// goes with its pixels.
constexpr int kFramesUnused = 8;
struct Temporaries {
  std::vector<Pooled> free;  // given back, reused by size, depth and format
  int inUse = 0;
  int made = 0;
};
Temporaries& Temps() {
  static Temporaries t;
  return t;
}
// The pool of temporary render textures.
[[maybe_unused]] const ResetRegistration kTempReset{"engine::RenderTexture::Temporaries", reset_rank::kEngine,
                                                    [] { Temps() = Temporaries{}; }};

// At each frame's end the textures that lay unused too long are dropped.
// A frame count below a texture's (the world was reset) drops it too.
void TrimTemporaries() {
  Temporaries& t = Temps();
  const int now = Time::frameCount();
  t.free.erase(std::remove_if(t.free.begin(), t.free.end(),
                              [now](const Pooled& p) { return now < p.givenBack || now - p.givenBack >= kFramesUnused; }),
               t.free.end());
}
void EnsureTrimHook() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  Engine::Get().AddFrameHook(FramePhase::EndOfFrame, TrimTemporaries);
}
}  // namespace

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
  Temporaries& t = Temps();
  for (std::size_t i = 0; i < t.free.size(); ++i) {
    const auto& rt = t.free[i].texture;
    if (rt->width() == width && rt->height() == height && rt->depth() == depth && rt->format() == format) {
      std::shared_ptr<RenderTexture> out = rt;
      t.free.erase(t.free.begin() + static_cast<std::ptrdiff_t>(i));
      ++t.inUse;
      return out;
    }
  }
  ++t.inUse;
  return std::make_shared<RenderTexture>(width, height, depth, format, "TempBuffer " + std::to_string(++t.made));
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return;
  Temporaries& t = Temps();
  for (const Pooled& p : t.free)
    if (p.texture == texture) return;
  if (t.inUse > 0) --t.inUse;
  EnsureTrimHook();
  t.free.push_back(Pooled{texture, Time::frameCount()});
}

int RenderTexture::temporariesInUse() { return Temps().inUse; }
int RenderTexture::temporariesPooled() { return static_cast<int>(Temps().free.size()); }

Camera* Camera::main() {
  auto& cache = MainCache();
  if (Camera* c = cache.get(); IsMainCandidate(c)) return c;
  cache.reset();
  Camera* best = nullptr;
  for (Camera* c : Live()) {
    if (IsMainCandidate(c) && (!best || c->depth < best->depth)) best = c;
  }
  if (best) cache = Ref<Camera>(best);
  return best;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  GetAllCameras(out);
  return out;
}

int Camera::GetAllCameras(std::vector<Camera*>& out) {
  out.clear();
  for (Camera* c : Live())
    if (c->isActiveAndEnabled()) out.push_back(c);
  // A stable insertion sort: a frame has few cameras, and std::stable_sort
  // would take a temporary buffer from the heap on every frame.
  for (std::size_t i = 1; i < out.size(); ++i) {
    Camera* c = out[i];
    std::size_t j = i;
    for (; j > 0 && c->depth < out[j - 1]->depth; --j) out[j] = out[j - 1];
    out[j] = c;
  }
  return static_cast<int>(out.size());
}

int Camera::allCamerasCount() {
  int n = 0;
  for (Camera* c : Live()) n += c->isActiveAndEnabled() ? 1 : 0;
  return n;
}

Vector4 Camera::pixelRect() const {
  const float w = target_ ? static_cast<float>(target_->width()) : static_cast<float>(Screen::width());
  const float h = target_ ? static_cast<float>(target_->height()) : static_cast<float>(Screen::height());
  // The viewport rect is clipped to 0..1 as the engine does. An edge of no
  // number (an endless corner and an endless size the other way, as a
  // template's 1e300 and -1e300 read) counts as 0, and no edge lies before
  // the one it starts from: such a camera has no width, as one of width 0.
  auto unit = [](float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; };
  const float x0 = unit(rect.x), y0 = unit(rect.y);
  const float x1 = std::max(unit(rect.x + rect.z), x0), y1 = std::max(unit(rect.y + rect.w), y0);
  return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().z)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().w)); }

float Camera::aspect() const {
  if (aspect_ > 0.0f) return aspect_;
  const Vector4 r = pixelRect();
  return r.w > 0.0f && r.z > 0.0f ? r.z / r.w : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (hasWorldToCamera_) return worldToCamera_;
  const Transform* t = transform();
  Matrix4x4 world = glm::translate(Matrix4x4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
  // Camera space looks down -z; the camera itself looks along +z.
  return glm::scale(Matrix4x4(1.0f), Vector3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

void Camera::set_worldToCameraMatrix(const Matrix4x4& m) {
  worldToCamera_ = m;
  hasWorldToCamera_ = true;
}
void Camera::ResetWorldToCameraMatrix() { hasWorldToCamera_ = false; }
void Camera::set_projectionMatrix(const Matrix4x4& m) {
  projection_ = m;
  hasProjection_ = true;
}
void Camera::ResetProjectionMatrix() { hasProjection_ = false; }
Matrix4x4 Camera::cullingMatrix() const {
  return hasCulling_ ? culling_ : projectionMatrix() * worldToCameraMatrix();
}
void Camera::set_cullingMatrix(const Matrix4x4& m) {
  culling_ = m;
  hasCulling_ = true;
}
void Camera::ResetCullingMatrix() { hasCulling_ = false; }

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
  return ObliqueProjection(projectionMatrix(), clipPlane);
}

Matrix4x4 ObliqueProjection(const Matrix4x4& projection, const Vector4& clipPlane) {
  auto sign = [](float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); };
  const Vector4 q = glm::inverse(projection) * Vector4(sign(clipPlane.x), sign(clipPlane.y), 1.0f, 1.0f);
  const Vector4 c = clipPlane * (2.0f / glm::dot(clipPlane, q));
  Matrix4x4 m = projection;
  // glm stores columns: element (row, col) is m[col][row].
  for (int col = 0; col < 4; ++col) m[col][2] = c[col] - m[col][3];
  return m;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (hasProjection_) return projection_;
  const float a = aspect();
  if (orthographic) {
    return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                      nearClipPlane, farClipPlane);
  }
  return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
  const Vector4 clip = projectionMatrix() * view;
  const float w = clip.w != 0.0f ? clip.w : 1e-20f;
  const Vector3 ndc = Vector3(clip) / w;
  return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  const Vector4 r = pixelRect();
  return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  const Vector4 r = pixelRect();
  return {r.z > 0.0f ? (s.x - r.x) / r.z : 0.0f, r.w > 0.0f ? (s.y - r.y) / r.w : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  const float d = v.z;
  Vector3 view;
  if (orthographic) {
    view = {nx * orthographicSize * aspect(), ny * orthographicSize, -d};
  } else {
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    view = {nx * d * t * aspect(), ny * d * t, -d};
  }
  return Vector3(glm::inverse(worldToCameraMatrix()) * Vector4(view, 1.0f));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
  Ray r;
  r.origin = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  if (orthographic) {
    r.direction = transform()->forward();
  } else {
    // Measured in doubles: the square of a float direction's length
    // overflows past about 1.8e19, which a point far off the screen reaches,
    // and the direction would come out as 0. One of no length is 0.
    const glm::dvec3 d(ViewportToWorldPoint({v.x, v.y, farClipPlane}) - r.origin);
    const double len = glm::length(d);
    r.direction = len > 0.0 && std::isfinite(len) ? Vector3(d / len) : Vector3(0.0f);
  }
  return r;
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace engine
