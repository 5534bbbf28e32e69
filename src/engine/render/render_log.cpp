#include "engine/render/render_log.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/render/shader.h"
#include "engine/render/frame_draw.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace engine {
namespace {

struct Log {
  std::vector<CameraDraw> entries;  // reused; the first `count` are the log
  std::size_t count = 0;
  int frame = 0;
  int framesDrawn = 0;
  bool hooked = false;
  std::vector<LightRecord> lights;  // reused; the first `lightCount` are the frame's
  std::size_t lightCount = 0;
  FogRecord fog;
  std::vector<RendererDraw> renderers;  // reused; the first `rendererCount`
  std::size_t rendererCount = 0;
  // Beside each renderer record, what its names were copied from: the
  // renderer's materials and the names as they stood (see TakeRenderers).
  struct Named {
    std::uint64_t materials = 0, names = 0;
  };
  std::vector<Named> named;
  std::vector<ProjectorRecord> projectors;
  std::size_t projectorCount = 0;
  std::vector<ImmediateDraw> immediate;
  std::size_t immediateCount = 0;
  std::vector<UiDraw> ui;
  std::size_t uiCount = 0;
  std::vector<std::string> spareNames;  // material names records dropped, with their room
};

Log& L() {
  static Log l;
  return l;
}

// The records are kept from frame to frame and filled in the order of the
// frame's objects, so a name lands in a record that held another: a record
// has room for kNameRoom bytes (from its making, for the names of objects
// and cameras; else from the first name that does not fit), and names that
// move between records allocate nothing.
constexpr std::size_t kNameRoom = 64;

void Name(std::string& to, std::string_view name) {
  // A record mostly holds what it held the frame before.
  if (std::string_view(to) == name) return;
  if (name.size() > to.capacity()) to.reserve(std::max(name.size(), kNameRoom));
  to.assign(name);
}

// A record's list of names made `n` long: names it drops wait in the log's
// spares with their room, and names it gains come from there (or are made
// with room for kNameRoom bytes).
void SizeNames(Log& l, std::vector<std::string>& names, std::size_t n) {
  if (names.size() == n) return;
  if (n > names.capacity()) names.reserve(std::max<std::size_t>(n, 4));
  while (names.size() > n) {
    l.spareNames.push_back(std::move(names.back()));
    names.pop_back();
  }
  while (names.size() < n) {
    if (l.spareNames.empty()) {
      names.emplace_back().reserve(kNameRoom);
      continue;
    }
    names.push_back(std::move(l.spareNames.back()));
    l.spareNames.pop_back();
  }
}

void TakeProjectors(Log& l, int now) {
  l.projectorCount = 0;
  for (const Projector* p : Projector::allProjectors()) {
    if (!p->isActiveAndEnabled()) continue;
    if (l.projectorCount == l.projectors.size()) l.projectors.emplace_back();
    ProjectorRecord& r = l.projectors[l.projectorCount++];
    r.frame = now;
    r.projector = Ref<Projector>(const_cast<Projector*>(p));
    Name(r.projectorName, p->gameObject() ? p->gameObject()->name() : std::string_view());
    r.orthographic = p->orthographic;
    r.orthographicSize = p->orthographicSize;
    r.fieldOfView = p->fieldOfView;
    r.aspectRatio = p->aspectRatio;
    r.nearClipPlane = p->nearClipPlane;
    r.farClipPlane = p->farClipPlane;
    r.ignoreLayers = p->ignoreLayers;
    Name(r.materialName, p->material ? std::string_view(p->material->name()) : std::string_view());
    const Transform* t = p->transform();
    r.position = t ? t->position() : Vector3(0.0f);
    r.rotation = t ? t->rotation() : kIdentity;
  }
}

void TakeRenderers(Log& l, const Camera& camera, int drawIndex) {
  for (const Renderer* r : Renderer::all()) {
    const GameObject* go = r->gameObject();
    if (!r->isVisible() || !go) continue;
    const int layer = go->layer();
    if (layer < 0 || layer > 31 || (camera.cullingMask & (1 << layer)) == 0) continue;
    if (l.rendererCount == l.renderers.size()) {
      l.renderers.emplace_back().objectName.reserve(kNameRoom);
      l.named.emplace_back();
    }
    Log::Named& named = l.named[l.rendererCount];
    RendererDraw& d = l.renderers[l.rendererCount++];
    d.draw = drawIndex;
    d.layer = layer;
    // A record that holds the same renderer as the frame before holds its
    // names too, unless something was renamed or the materials changed.
    if (d.renderer.raw() == r && d.renderer.life() == r->lifetime() && named.materials == r->materialsChange() &&
        named.names == detail::nameEpoch)
      continue;
    d.renderer = Ref<Renderer>(const_cast<Renderer*>(r));
    named.materials = r->materialsChange();
    named.names = detail::nameEpoch;
    Name(d.objectName, go->name());
    const auto& ms = r->sharedMaterials();
    SizeNames(l, d.materials, ms.size());
    for (std::size_t i = 0; i < ms.size(); ++i)
      Name(d.materials[i], ms[i] ? std::string_view(ms[i]->name()) : std::string_view());
  }
}

void TakeLights(Log& l, int now);

// A frame's first record starts the log afresh.
void BeginFrameIfNew(Log& l, int now) {
  if (l.frame == now && l.framesDrawn != 0) return;
  l.count = 0;
  l.rendererCount = 0;
  l.immediateCount = 0;
  l.uiCount = 0;
  l.frame = now;
  ++l.framesDrawn;
  TakeLights(l, now);
  TakeProjectors(l, now);
}

void TakeLights(Log& l, int now) {
  l.lightCount = 0;
  for (const Light* light : Light::allLights()) {
    if (!light->isActiveAndEnabled()) continue;
    if (l.lightCount == l.lights.size()) l.lights.emplace_back();
    LightRecord& r = l.lights[l.lightCount++];
    r.frame = now;
    r.light = Ref<Light>(const_cast<Light*>(light));
    Name(r.lightName, light->gameObject() ? light->gameObject()->name() : std::string_view());
    r.type = light->type;
    r.color = light->color;
    r.intensity = light->intensity;
    r.range = light->range;
    r.spotAngle = light->spotAngle;
    r.cullingMask = light->cullingMask;
    r.shadows = light->shadows;
    r.shadowStrength = light->shadowStrength;
    const Transform* t = light->transform();
    r.position = t ? t->position() : Vector3(0.0f);
    r.forward = t ? t->forward() : Vector3(0.0f, 0.0f, 1.0f);
  }
  FogRecord& f = l.fog;
  f.enabled = RenderSettings::fog();
  f.color = RenderSettings::fogColor();
  f.mode = RenderSettings::fogMode();
  f.density = RenderSettings::fogDensity();
  f.startDistance = RenderSettings::fogStartDistance();
  f.endDistance = RenderSettings::fogEndDistance();
  f.ambientLight = RenderSettings::ambientLight();
}

}  // namespace

std::span<const LightRecord> RenderLog::lights() { return {L().lights.data(), L().lightCount}; }
const FogRecord& RenderLog::fog() { return L().fog; }

std::span<const CameraDraw> RenderLog::draws() { return {L().entries.data(), L().count}; }
int RenderLog::frame() { return L().frame; }
int RenderLog::framesDrawn() { return L().framesDrawn; }

void RenderLog::Record(const Camera& camera, bool onDemand) {
  Log& l = L();
  const int now = Time::frameCount();
  BeginFrameIfNew(l, now);
  if (l.count == l.entries.size()) l.entries.emplace_back().cameraName.reserve(kNameRoom);
  CameraDraw& d = l.entries[l.count++];
  d.frame = now;
  d.camera = Ref<Camera>(const_cast<Camera*>(&camera));
  Name(d.cameraName, camera.gameObject() ? camera.gameObject()->name() : std::string_view());
  d.cullingMask = camera.cullingMask;
  d.clearFlags = camera.clearFlags;
  d.depth = camera.depth;
  d.depthTextureMode = camera.depthTextureMode;
  const auto target = camera.targetTexture();
  d.target = target;
  Name(d.targetName, target ? std::string_view(target->name()) : std::string_view());
  d.pixelWidth = camera.pixelWidth();
  d.pixelHeight = camera.pixelHeight();
  d.onDemand = onDemand;
  d.worldToCamera = camera.worldToCameraMatrix();
  d.projection = camera.projectionMatrix();
  d.culling = camera.cullingMatrix();
  d.invertCulling = GL::invertCulling();
  d.lightCount = 0;
  for (std::size_t i = 0; i < l.lightCount; ++i)
    if ((l.lights[i].cullingMask & camera.cullingMask) != 0) ++d.lightCount;
  Name(d.replacementShader, camera.replacementShader());
  Name(d.replacementTag, camera.replacementTag());
  TakeRenderers(l, camera, static_cast<int>(l.count - 1));
}

std::span<const RendererDraw> RenderLog::rendererDraws() { return {L().renderers.data(), L().rendererCount}; }
std::span<const ProjectorRecord> RenderLog::projectors() { return {L().projectors.data(), L().projectorCount}; }
std::span<const ImmediateDraw> RenderLog::immediateDraws() { return {L().immediate.data(), L().immediateCount}; }

ImmediateDraw& RenderLog::AddImmediate() {
  Log& l = L();
  const int now = Time::frameCount();
  BeginFrameIfNew(l, now);
  if (l.immediateCount == l.immediate.size()) l.immediate.emplace_back();
  ImmediateDraw& d = l.immediate[l.immediateCount++];
  d.frame = now;
  return d;
}

std::span<const UiDraw> RenderLog::uiDraws() { return {L().ui.data(), L().uiCount}; }

std::span<UiDraw> RenderLog::AddUiDraws(std::size_t count) {
  Log& l = L();
  const int now = Time::frameCount();
  BeginFrameIfNew(l, now);
  if (l.ui.size() < l.uiCount + count) l.ui.resize(l.uiCount + count);
  const std::span<UiDraw> added(l.ui.data() + l.uiCount, count);
  for (UiDraw& d : added) d.frame = now;
  l.uiCount += count;
  return added;
}

void RenderLog::DropUiDraws(std::size_t count) {
  Log& l = L();
  l.uiCount -= std::min(count, l.uiCount);
}

void RenderLog::EnsureFrameHook() {
  Log& l = L();
  if (!l.hooked) {
    l.hooked = true;
    l.entries.reserve(8);
  }
  FrameDraw::EnsureFrameHook();
}

void RenderLog::Reset() {
  Log& l = L();
  l.count = 0;
  for (CameraDraw& d : l.entries) {
    d.camera.reset();
    d.target.reset();
  }
  l.lightCount = 0;
  for (LightRecord& r : l.lights) r.light.reset();
  l.rendererCount = 0;
  for (RendererDraw& d : l.renderers) d.renderer.reset();
  l.projectorCount = 0;
  for (ProjectorRecord& r : l.projectors) r.projector.reset();
  l.immediateCount = 0;
  for (ImmediateDraw& d : l.immediate) {
    d.material.reset();
    d.target.reset();
  }
  l.uiCount = 0;
  for (UiDraw& d : l.ui) {
    d.canvas.reset();
    d.graphic.reset();
    d.target.reset();
    d.writer = 0;
  }
  l.fog = FogRecord{};
  l.frame = 0;
  l.framesDrawn = 0;
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::RenderLog", reset_rank::kEngine, [] { RenderLog::Reset(); }};
}  // namespace

}  // namespace engine
