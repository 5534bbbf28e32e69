#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"

namespace engine {
namespace {

struct Ids {
  int color = Shader::PropertyToID("_Color");
  int mainTex = Shader::PropertyToID("_MainTex");
  int reflection = Shader::PropertyToID("_ReflectionTex");
  int stencil = Shader::PropertyToID("_Stencil");
  int stencilComp = Shader::PropertyToID("_StencilComp");
  int stencilOp = Shader::PropertyToID("_StencilOp");
};
const Ids& I() {
  static const Ids ids;
  return ids;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

bool Lit(std::string_view shader) {
  return !Contains(shader, "Unlit") && !Contains(shader, "Particles") && !StartsWith(shader, "UI/") &&
         !StartsWith(shader, "Sprites/") && !StartsWith(shader, "Hidden/");
}

int QueueOf(const Material* m) {
  if (!m) return 2000;
  if (m->renderQueue() >= 0) return m->renderQueue();
  const std::string& s = m->shaderName();
  return Contains(s, "Transparent") || Contains(s, "Particles") || StartsWith(s, "UI/") ? 3000 : 2000;
}

// Whether the box (in the object's space) lies wholly outside one plane of
// the clip volume that `m` (culling x model) maps it into.
bool Culled(const Matrix4x4& m, const Vector3& lo, const Vector3& hi) {
  int outside[6] = {};
  for (int i = 0; i < 8; ++i) {
    const Vector3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    const Vector4 c = m * Vector4(p, 1.0f);
    outside[0] += c.x < -c.w;
    outside[1] += c.x > c.w;
    outside[2] += c.y < -c.w;
    outside[3] += c.y > c.w;
    outside[4] += c.z < -c.w;
    outside[5] += c.z > c.w;
  }
  for (int n : outside)
    if (n == 8) return true;
  return false;
}

gpu::Sampling SamplingOf(const std::string& name) {
  if (name.empty()) return {};
  const Texture* t = FindTexture(name);
  gpu::SurfaceRef s = gpu::Queue::SurfaceOf(t);
  if (!s) return {};
  const auto* rt = dynamic_cast<const RenderTexture*>(t);
  return {std::move(s), t->filterMode != FilterMode::Point, rt != nullptr && rt->clampWrap};
}

std::uint8_t Code(const Renderer& r, int id, int fallback) {
  const Material* m = r.sharedMaterial().get();
  if (!m || !m->HasProperty(id)) return static_cast<std::uint8_t>(fallback);
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(r.DrawnFloat(id))), 0, 255));
}

}  // namespace

void SceneRenderer::Record(const Camera& camera, gpu::Command& pass) {
  const Ids& ids = I();
  pass.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  pass.ambient = RenderSettings::ambientLight();
  pass.light = {};
  for (const Light* l : Light::allLights()) {
    if (l->type != LightType::Directional || !l->isActiveAndEnabled() || (l->cullingMask & camera.cullingMask) == 0)
      continue;
    pass.light.on = true;
    pass.light.direction = l->transform()->forward();
    pass.light.color = l->color * l->intensity;
    break;
  }
  const Matrix4x4 culling = camera.cullingMatrix();
  const Vector3 eye = camera.transform()->position();
  static MaterialPropertyBlock block;
  for (const Renderer* r : Renderer::all()) {
    if (!r->isVisible()) continue;
    const GameObject* go = r->gameObject();
    const int layer = go ? go->layer() : -1;
    if (layer < 0 || layer > 31 || (camera.cullingMask & (1 << layer)) == 0) continue;
    if (!dynamic_cast<const MeshRenderer*>(r)) continue;
    const MeshFilter* filter = go->GetComponent<MeshFilter>();
    const std::shared_ptr<Mesh> mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh || mesh->triangles().empty()) continue;
    const Matrix4x4 model = go->transform()->localToWorldMatrix();
    gpu::MeshRef data = gpu::Queue::MeshOf(*mesh);
    if (Culled(culling * model, data->boundsMin, data->boundsMax)) continue;

    const Material* material = r->sharedMaterial().get();
    r->GetPropertyBlock(block);
    gpu::Sampling texture = SamplingOf(r->DrawnTexture(ids.mainTex));
    gpu::Sampling reflection = SamplingOf(r->DrawnTexture(ids.reflection));
    // A surface never samples the picture being drawn: a mirror inside its own
    // reflection (cut away by the reflection's near plane anyway) is left out.
    if ((texture.surface && texture.surface == pass.target) || (reflection.surface && reflection.surface == pass.target))
      continue;
    const int queue = QueueOf(material);
    const bool transparent = queue > 2500;
    gpu::MeshDraw& d = (transparent ? pass.transparent : pass.opaque).emplace_back();
    d.mesh = std::move(data);
    d.model = model;
    const bool hasColor = (material && material->HasProperty(ids.color)) ||
                          block.Has(ids.color, MaterialPropertyBlock::Kind::Vector);
    d.color = hasColor ? Color(r->DrawnVector(ids.color)) : Color(1.0f);
    d.texture = std::move(texture);
    d.reflection = std::move(reflection);
    // A reflecting surface shows its reflection as the reflection was lit.
    d.lit = !d.reflection.surface && Lit(material ? std::string_view(material->shaderName()) : std::string_view("Standard"));
    d.state.depthTest = true;
    d.state.depthWrite = !transparent;
    d.state.blend = transparent;
    d.state.stencilComp = Code(*r, ids.stencilComp, 0);
    d.state.stencilRef = Code(*r, ids.stencil, 0);
    d.state.stencilOp = Code(*r, ids.stencilOp, 0);
    d.distance = glm::length(Vector3(model * Vector4(0.5f * (d.mesh->boundsMin + d.mesh->boundsMax), 1.0f)) - eye);
  }
  // Farthest first; a frame has few of them.
  auto& t = pass.transparent;
  for (std::size_t i = 1; i < t.size(); ++i)
    for (std::size_t j = i; j > 0 && t[j].distance > t[j - 1].distance; --j) std::swap(t[j], t[j - 1]);
}

}  // namespace engine
