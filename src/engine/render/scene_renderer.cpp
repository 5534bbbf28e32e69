#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/fetch_lines.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/projector.h"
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
  int tintColor = Shader::PropertyToID("_TintColor");
  int shadowTex = Shader::PropertyToID("_ShadowTex");
  int shadowFactor = Shader::PropertyToID("_shadowfactor");
  int blurWidth = Shader::PropertyToID("_bulerWidth");
  int cull = Shader::PropertyToID("_Cull");
};
const Ids& I() {
  static const Ids ids;
  return ids;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// Screen-space shaders take no fog.
bool Fogged(std::string_view shader) { return !StartsWith(shader, "UI/") && !StartsWith(shader, "Hidden/"); }

bool Lit(std::string_view shader) {
  return !Contains(shader, "Unlit") && !Contains(shader, "Particles") && !StartsWith(shader, "UI/") &&
         !StartsWith(shader, "Sprites/") && !StartsWith(shader, "Hidden/");
}

// Shaders that draw both faces of a triangle.
bool TwoSided(std::string_view shader) {
  return Contains(shader, "Particles") || StartsWith(shader, "UI/") || StartsWith(shader, "Sprites/");
}

int QueueOf(const Material* m) {
  if (!m) return 2000;
  if (m->renderQueue() >= 0) return m->renderQueue();
  const std::string& s = m->shaderName();
  return Contains(s, "Transparent") || Contains(s, "Particles") || StartsWith(s, "UI/") ? 3000 : 2000;
}

// Whether the box (in the object's space) lies wholly outside one plane of
// the clip volume that `m` (culling x model) maps it into: a plane's
// function (x + w, w - x, ...) is linear, so over the box it peaks at the
// centre's value plus the sizes of the half-axes' values.
bool OutsideClip(const Vector4& c, const Vector4& ax, const Vector4& ay, const Vector4& az) {
  auto outside = [&](auto f) { return f(c) + std::abs(f(ax)) + std::abs(f(ay)) + std::abs(f(az)) < 0.0f; };
  return outside([](const Vector4& v) { return v.w + v.x; }) || outside([](const Vector4& v) { return v.w - v.x; }) ||
         outside([](const Vector4& v) { return v.w + v.y; }) || outside([](const Vector4& v) { return v.w - v.y; }) ||
         outside([](const Vector4& v) { return v.w + v.z; }) || outside([](const Vector4& v) { return v.w - v.z; });
}
bool Culled(const Matrix4x4& m, const Vector3& lo, const Vector3& hi) {
  const Vector3 half = 0.5f * (hi - lo);
  return OutsideClip(m * Vector4(0.5f * (lo + hi), 1.0f), m[0] * half.x, m[1] * half.y, m[2] * half.z);
}

gpu::Sampling SamplingOf(const Texture* t) {
  gpu::SurfaceRef s = gpu::Queue::SurfaceOf(t);
  if (!s) return {};
  const auto* rt = dynamic_cast<const RenderTexture*>(t);
  return {std::move(s), t->filterMode != FilterMode::Point, rt != nullptr && rt->clampWrap};
}

// The engine's built-in particle picture "Default-Particle", which materials
// name as they would a texture: a white spot whose alpha falls from its
// centre to its rim. It lives as long as the process (never destroyed, so
// that the end of the process does not find the textures' registry gone).
const Texture2D& DefaultParticle() {
  static const Texture2D* spot = [] {
    constexpr int kSide = 32;
    auto* t = new Texture2D(kSide, kSide, TextureFormat::RGBA32, false, "Default-Particle");
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) / kSide * 2.0f - 1.0f;
        const float dy = (static_cast<float>(y) + 0.5f) / kSide * 2.0f - 1.0f;
        const float fall = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        t->SetPixel(x, y, Color32{255, 255, 255, static_cast<std::uint8_t>(std::lround(255.0f * fall * fall))});
      }
    return t;
  }();
  return *spot;
}

gpu::Sampling SamplingOf(const std::string& name) {
  if (name.empty()) return {};
  const Texture* t = FindTexture(name);
  if (!t && name == "Default-Particle") t = &DefaultParticle();
  return SamplingOf(t);
}

// The code a material of the renderer's list (its first, unless `slot` says) gives for `id`.
std::uint8_t Code(const Renderer& r, int id, int fallback, std::size_t slot = 0) {
  const auto& list = r.sharedMaterials();
  const Material* m = slot < list.size() ? list[slot].get() : nullptr;
  if (!m || !m->HasProperty(id)) return static_cast<std::uint8_t>(fallback);
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(r.DrawnFloat(id, slot))), 0, 255));
}

// What an effect (particles, trails, lines, sprites) draws with: its
// material's tint ("_TintColor", else "_Color") and texture, its queue's
// place (a transparent one blends, by adding for "Additive" shaders, and
// writes no depth).
struct Look {
  Color tint{1.0f};
  gpu::Sampling texture;
  int queue = 3000;
  bool transparent = true;
  bool additive = false;
  bool fog = true;
};

Look LookOf(const Renderer& r) {
  const Ids& ids = I();
  Look look;
  const Material* m = r.sharedMaterial().get();
  if (!m) return look;
  if (m->HasProperty(ids.tintColor))
    look.tint = Color(r.DrawnVector(ids.tintColor));
  else if (m->HasProperty(ids.color))
    look.tint = Color(r.DrawnVector(ids.color));
  look.texture = SamplingOf(r.DrawnTexture(ids.mainTex));
  look.queue = QueueOf(m);
  look.transparent = look.queue > 2500;
  look.additive = Contains(m->shaderName(), "Additive");
  look.fog = Fogged(m->shaderName());
  return look;
}

Color32 Bytes(const Color& c) { return Color32::FromColor(c); }

void Put(std::vector<gpu::EffectVertex>& out, const Vector3& p, Color32 c, float u, float v) {
  out.push_back({p.x, p.y, p.z, c.r, c.g, c.b, c.a, u, v});
}

// The corners of a quad (lower left, lower right, upper right, upper left) as two triangles.
void PutQuad(std::vector<gpu::EffectVertex>& out, const Vector3 (&p)[4], Color32 c, const Vector2 (&uv)[4]) {
  for (int k : {0, 1, 2, 2, 3, 0}) Put(out, p[k], c, uv[k].x, uv[k].y);
}

// What a mesh renderer's material (and property block) make of its draw.
struct MeshLook {
  Color color{1.0f};                        // "_Color", else "_TintColor", else white
  const std::string* texture = nullptr;     // "_MainTex"'s name
  const std::string* reflection = nullptr;  // "_ReflectionTex"'s
  int queue = 2000;
  std::uint8_t stencilComp = 0, stencilRef = 0, stencilOp = 0;
  // Which faces stay undrawn: "_Cull" (0 none, 1 front, 2 back) where the
  // material has one, else the back faces, or none for the shaders that
  // draw both.
  int cull = 2;
  bool lit = true, fog = true;
};

// The look of the draw with `m`, the material in the renderer's list at `slot`.
MeshLook Describe(const Renderer& r, const Material* m, std::size_t slot) {
  const Ids& ids = I();
  static MaterialPropertyBlock block;
  r.GetPropertyBlock(block);
  MeshLook look;
  const auto has = [&](int id) { return (m && m->HasProperty(id)) || block.Has(id, MaterialPropertyBlock::Kind::Vector); };
  if (has(ids.color))
    look.color = Color(r.DrawnVector(ids.color, slot));
  else if (has(ids.tintColor))
    look.color = Color(r.DrawnVector(ids.tintColor, slot));
  look.texture = &r.DrawnTexture(ids.mainTex, slot);
  look.reflection = &r.DrawnTexture(ids.reflection, slot);
  look.queue = QueueOf(m);
  const std::string_view shader = m ? std::string_view(m->shaderName()) : std::string_view("Standard");
  look.lit = Lit(shader);
  look.fog = Fogged(shader);
  look.stencilComp = Code(r, ids.stencilComp, 0, slot);
  look.stencilRef = Code(r, ids.stencil, 0, slot);
  look.stencilOp = Code(r, ids.stencilOp, 0, slot);
  look.cull = TwoSided(shader) ? 0 : 2;
  if ((m && m->HasProperty(ids.cull)) || block.Has(ids.cull, MaterialPropertyBlock::Kind::Float))
    look.cull = std::clamp(static_cast<int>(std::lround(r.DrawnFloat(ids.cull, slot))), 0, 2);
  return look;
}

// The look of a renderer's draw. A material's is worked out once and kept
// until the material changes (its values, shader or queue); a renderer
// with a property block has its own worked out at each draw.
const MeshLook& MeshLookOf(const Renderer& r, const Material* m, std::size_t slot) {
  struct Kept {
    std::shared_ptr<Lifetime> life;  // the material's, while it is kept
    std::uint64_t writes = 0;
    int queue = 0;
    std::string shader;
    MeshLook look;
  };
  static MeshLook own;
  static std::unordered_map<const Material*, Kept> kept;
  static std::size_t sweepAt = 64;
  if (!m || r.HasPropertyBlock()) {
    own = Describe(r, m, slot);
    return own;
  }
  if (kept.size() >= sweepAt) {
    // Materials that are gone make room (another may come at their address).
    std::erase_if(kept, [](const auto& entry) { return !entry.second.life->alive; });
    sweepAt = std::max<std::size_t>(64, 2 * kept.size());
  }
  Kept& k = kept[m];
  if (k.life != m->lifetime() || k.writes != m->writeCount() || k.queue != m->renderQueue() ||
      k.shader != m->shaderName()) {
    k.life = m->lifetime();
    k.writes = m->writeCount();
    k.queue = m->renderQueue();
    k.shader = m->shaderName();
    k.look = Describe(r, m, slot);
  }
  return k.look;
}

// The faces a mesh leaves out, as the device takes them (1 back, 2 front):
// what a mirror draws (the inverted culling) and a mesh its model mirrors
// (a negative scale) wind the other way round, so where one of the two (not
// both) holds, the faces `swap`.
std::uint8_t CullOf(int mode, bool swap) {
  if (mode == 0) return 0;
  return ((mode == 2) != swap) ? 1 : 2;
}

// The hash `h` with the bits of `v` mixed in, every bit of both reaching
// every bit of the result (the sort keys below keep a few of them).
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}
std::uint64_t Bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The place of an opaque draw in the order that changes the least from
// one draw to the next: by queue, then by the place of its material in its
// renderer's list (a mesh's further materials draw it again over what its
// first drew; past the sixteenth they keep no order among themselves), then
// program (meshes before effects),
// then look (its fixed-function state, colour, lighting, fog, reflection),
// then texture, nearest first within (the depth test then spares the
// fragments behind). Looks and textures are told apart by a few bits of a
// hash: two that share them may come interleaved, which costs state changes
// and nothing else.
std::uint64_t LookKey(const gpu::MeshDraw& d, std::size_t slot = 0) {
  const gpu::DrawState& s = d.state;
  std::uint64_t look = Mix(0, (std::uint64_t{s.stencilComp} << 8) | s.stencilOp);
  look = Mix(look, (std::uint64_t{s.stencilRef} << 16) | (std::uint64_t{s.stencilReadMask} << 8) | s.stencilWriteMask);
  look = Mix(look, (std::uint64_t{s.colorMask} << 8) | (std::uint64_t{s.cull} << 4) |
                       (std::uint64_t{s.depthTest} << 3) | (std::uint64_t{s.depthWrite} << 2) |
                       (std::uint64_t{s.blend} << 1) | std::uint64_t{d.additive});
  look = Mix(look, s.scissor ? (std::uint64_t(s.scissorBox.x0) << 32) ^ std::uint64_t(s.scissorBox.y1) : 0);
  look = Mix(look, (Bits(d.color.r) << 32) | Bits(d.color.g));
  look = Mix(look, (Bits(d.color.b) << 32) | Bits(d.color.a));
  look = Mix(look, (std::uint64_t{d.lit} << 1) | std::uint64_t{d.fog});
  look = Mix(look, reinterpret_cast<std::uintptr_t>(d.reflection.surface.get()));
  std::uint64_t texture = Mix(0, reinterpret_cast<std::uintptr_t>(d.texture.surface.get()));
  texture = Mix(texture, (std::uint64_t{d.texture.linear} << 1) | std::uint64_t{d.texture.clamp});
  const auto queue = static_cast<std::uint64_t>(std::clamp(d.queue, 0, 4095));
  const auto place = static_cast<std::uint64_t>(std::min<std::size_t>(slot, 15));
  return (queue << 52) | (place << 48) | (std::uint64_t{!d.mesh} << 47) | ((look & 0xFFF) << 35) |
         ((texture & 0x7FF) << 24);
}
// The key's low bits: the draw's distance, a share of the far plane's.
std::uint64_t DepthKey(float distance, float far) {
  const double near = std::clamp(static_cast<double>(distance) / far, 0.0, 1.0);
  return static_cast<std::uint64_t>(near * double((1u << 24) - 1));
}

// The pass's opaque draws as they are made, one entry a draw, sorted before
// any draw is written: a mesh renderer's draw is written from what its
// renderer keeps only once its place is known, an effect's is made in the
// pass and moved into its place (a frame has few of them).
struct OpaqueEntry {
  std::uint64_t look = 0;                     // the look key, DepthKey's bits clear
  const Renderer::DrawKept* kept = nullptr;   // a mesh renderer's, else null
  std::uint32_t slot = 0;                     // the place of its material in the renderer's list
  bool receiver = false;                      // projectors throw onto it
  std::uint32_t effect = 0;                   // else the effect's draw's place in the pass's opaque list
  float distance = 0.0f;
  int layer = 0, sortingOrder = 0;
  std::uint8_t cull = 0;
};
std::vector<OpaqueEntry>& OpaqueEntries() {
  static std::vector<OpaqueEntry> entries;
  return entries;
}

// The draw of an effect whose vertices the caller appends to the pass from `first` on.
// The most effect vertices and blended draws a pass has held. A recorded
// pass comes back from the queue to the camera that made it, but a camera
// may have several in turn: a pass that draws effects is given twice the
// room the largest needed (and room for some 340 particles at least), so
// that a frame that draws what an earlier one drew allocates nothing.
struct Peaks {
  std::size_t effects = 0, transparent = 0;
};
Peaks& PeakOf() {
  static Peaks p;
  return p;
}
void MakeEffectRoom(gpu::Command& pass) {
  const Peaks& peak = PeakOf();
  if (pass.effects.capacity() < peak.effects || pass.effects.capacity() < 2048)
    pass.effects.reserve(std::max<std::size_t>(2 * peak.effects, 2048));
  if (pass.transparent.capacity() < peak.transparent || pass.transparent.capacity() < 32)
    pass.transparent.reserve(std::max<std::size_t>(2 * peak.transparent, 32));
}

void AddEffect(gpu::Command& pass, const Renderer& r, const Look& look, std::size_t first, const Vector3& at,
               const Vector3& eye) {
  const std::size_t count = pass.effects.size() - first;
  if (count == 0) return;
  gpu::MeshDraw& d = (look.transparent ? pass.transparent : pass.opaque).emplace_back();
  d.first = static_cast<int>(first);
  d.count = static_cast<int>(count);
  d.color = look.tint;
  d.texture = look.texture;
  d.lit = false;
  d.fog = look.fog;
  d.additive = look.additive;
  d.state.depthTest = true;
  d.state.depthWrite = !look.transparent;
  d.state.blend = look.transparent;
  d.state.stencilComp = Code(r, I().stencilComp, 0);
  d.state.stencilRef = Code(r, I().stencil, 0);
  d.state.stencilOp = Code(r, I().stencilOp, 0);
  d.distance = glm::length(at - eye);
  d.sortingLayer = r.sortingLayerID();
  d.sortingOrder = r.sortingOrder;
  d.queue = look.queue;
  if (look.transparent) return;
  OpaqueEntry& e = OpaqueEntries().emplace_back();
  e.look = LookKey(d);
  e.effect = static_cast<std::uint32_t>(pass.opaque.size() - 1);
  e.distance = d.distance;
}

// Which way a camera-facing strip or quad turns at `p`: towards the eye, or
// against the view of an orthographic camera.
Vector3 ToEye(const Camera& camera, const Vector3& eye, const Vector3& p) {
  if (camera.orthographic) return -camera.transform()->forward();
  const Vector3 d = eye - p;
  return glm::length(d) > 1e-6f ? d / glm::length(d) : -camera.transform()->forward();
}

// A strip through the points, facing the camera: each point `width` across,
// in its colour, its u along the strip.
struct StripPoint {
  Vector3 p;
  float width;
  Color color;
  float u;
};
void PutStrip(std::vector<gpu::EffectVertex>& out, const std::vector<StripPoint>& pts, const Camera& camera,
              const Vector3& eye) {
  if (pts.size() < 2) return;
  const Vector3 fallback = camera.transform()->right();
  auto sideAt = [&](std::size_t i) {
    const Vector3 a = pts[i == 0 ? 0 : i - 1].p, b = pts[i + 1 < pts.size() ? i + 1 : i].p;
    Vector3 side = glm::cross(b - a, ToEye(camera, eye, pts[i].p));
    const float n = glm::length(side);
    side = n > 1e-6f ? side / n : fallback;
    return side * (0.5f * pts[i].width);
  };
  Vector3 side0 = sideAt(0);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vector3 side1 = sideAt(i + 1);
    const StripPoint &a = pts[i], &b = pts[i + 1];
    const Color32 ca = Bytes(a.color), cb = Bytes(b.color);
    Put(out, a.p - side0, ca, a.u, 0.0f);
    Put(out, a.p + side0, ca, a.u, 1.0f);
    Put(out, b.p + side1, cb, b.u, 1.0f);
    Put(out, b.p + side1, cb, b.u, 1.0f);
    Put(out, b.p - side1, cb, b.u, 0.0f);
    Put(out, a.p - side0, ca, a.u, 0.0f);
    side0 = side1;
  }
}

// Each point's share of the way along the strip, 0 at the first, 1 at the last.
void AlongLength(std::vector<StripPoint>& pts) {
  float total = 0.0f;
  for (std::size_t i = 1; i < pts.size(); ++i) total += glm::distance(pts[i - 1].p, pts[i].p);
  float run = 0.0f;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) run += glm::distance(pts[i - 1].p, pts[i].p);
    pts[i].u = total > 0.0f ? run / total : (pts.size() > 1 ? static_cast<float>(i) / (pts.size() - 1) : 0.0f);
  }
}

std::vector<StripPoint>& StripScratch() {
  static std::vector<StripPoint> pts;
  pts.clear();
  return pts;
}

void RecordParticles(const Camera& camera, gpu::Command& pass, const Renderer& r, const ParticleSystem* ps,
                     const Vector3& eye) {
  // A particle renderer draws with its material; without one there is nothing to draw with.
  if (!ps || !r.sharedMaterial() || ps->particleCount() == 0) return;
  const Look look = LookOf(r);
  const Transform* t = ps->transform();
  const bool local = ps->simulationSpace == ParticleSystemSimulationSpace::Local;
  const Matrix4x4 model = local ? t->localToWorldMatrix() : Matrix4x4(1.0f);
  const float scale = local ? std::abs(t->lossyScale().x) : 1.0f;
  const Vector3 right = camera.transform()->right(), up = camera.transform()->up();
  // Farthest first within the system, so that blended particles cover the ones behind.
  static std::vector<std::pair<float, int>> order;
  order.clear();
  const int n = ps->particleCount();
  for (int i = 0; i < n; ++i) {
    const Vector3 at = Vector3(model * Vector4(ps->GetParticle(i).position, 1.0f));
    order.emplace_back(glm::dot(at - eye, at - eye), i);
  }
  if (look.transparent && !look.additive)
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  static const Vector2 kUv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  const std::size_t first = pass.effects.size();
  for (const auto& [unused, i] : order) {
    const ParticleSystem::Particle p = ps->GetParticle(i);
    const Vector3 at = Vector3(model * Vector4(p.position, 1.0f));
    const float half = 0.5f * ps->SizeAt(p.age) * scale;
    if (half <= 0.0f) continue;
    const float turn = glm::radians(ps->RotationAt(p.age));
    const float c = std::cos(turn), s = std::sin(turn);
    // Turned clockwise on the screen by its rotation, as the engine turns particles.
    const Vector3 x = (right * c - up * s) * half, y = (right * s + up * c) * half;
    const Vector3 corners[4] = {at - x - y, at + x - y, at + x + y, at - x + y};
    PutQuad(pass.effects, corners, Bytes(ps->ColorAt(p.age)), kUv);
  }
  AddEffect(pass, r, look, first, t->position(), eye);
}

void RecordTrail(const Camera& camera, gpu::Command& pass, const TrailRenderer& trail, const Vector3& eye) {
  if (!trail.sharedMaterial()) return;
  std::vector<StripPoint>& pts = StripScratch();
  // From the object (the trail's start) back to the oldest point.
  const Vector3 head = trail.transform()->position();
  const int n = trail.positionCount();
  if (n == 0) return;
  if (glm::distance(trail.GetPosition(n - 1), head) > 1e-5f) pts.push_back({head, 0.0f, Color(0.0f), 0.0f});
  for (int i = n - 1; i >= 0; --i) pts.push_back({trail.GetPosition(i), 0.0f, Color(0.0f), 0.0f});
  AlongLength(pts);
  for (StripPoint& p : pts) {
    p.width = trail.startWidth + (trail.endWidth - trail.startWidth) * p.u;
    p.color = glm::mix(trail.startColor, trail.endColor, p.u);
  }
  const Look look = LookOf(trail);
  const std::size_t first = pass.effects.size();
  PutStrip(pass.effects, pts, camera, eye);
  AddEffect(pass, trail, look, first, head, eye);
}

void RecordLine(const Camera& camera, gpu::Command& pass, const LineRenderer& line, const Vector3& eye) {
  if (!line.sharedMaterial() || line.positions.size() < 2) return;
  std::vector<StripPoint>& pts = StripScratch();
  const Matrix4x4 model = line.useWorldSpace ? Matrix4x4(1.0f) : line.transform()->localToWorldMatrix();
  for (const Vector3& p : line.positions) pts.push_back({Vector3(model * Vector4(p, 1.0f)), 0.0f, Color(0.0f), 0.0f});
  if (line.loop) pts.push_back(pts.front());
  AlongLength(pts);
  Vector3 centre(0.0f);
  for (StripPoint& p : pts) {
    p.width = line.startWidth + (line.endWidth - line.startWidth) * p.u;
    p.color = glm::mix(line.startColor, line.endColor, p.u);
    centre += p.p / static_cast<float>(pts.size());
  }
  const Look look = LookOf(line);
  const std::size_t first = pass.effects.size();
  PutStrip(pass.effects, pts, camera, eye);
  AddEffect(pass, line, look, first, centre, eye);
}

// A sprite with no material of its own draws as the engine's default
// sprites do: blended, untinted.
void RecordSprite(gpu::Command& pass, const SpriteRenderer& sr, const Vector3& eye) {
  const Sprite* sprite = sr.sprite.get();
  if (!sprite) return;
  const Vector4& area = sprite->rect;
  const Vector2& pivot = sprite->pivot;
  if (area.z <= 0.0f || area.w <= 0.0f) return;
  const Texture* texture = sprite->textureAsset ? sprite->textureAsset->get() : FindTexture(sprite->texture);
  Look look = LookOf(sr);
  if (!sr.sharedMaterial()) look.transparent = true;
  look.texture = SamplingOf(texture);
  const float tw = texture && texture->width() > 0 ? static_cast<float>(texture->width()) : area.z;
  const float th = texture && texture->height() > 0 ? static_cast<float>(texture->height()) : area.w;
  const float ppu = sprite->pixelsPerUnit > 0.0f ? sprite->pixelsPerUnit.value() : 100.0f;
  // Around the pivot in the object's plane; a flip mirrors it through the pivot.
  const float x0 = -pivot.x * area.z / ppu, x1 = (1.0f - pivot.x) * area.z / ppu;
  const float y0 = -pivot.y * area.w / ppu, y1 = (1.0f - pivot.y) * area.w / ppu;
  const float sx = sr.flipX ? -1.0f : 1.0f, sy = sr.flipY ? -1.0f : 1.0f;
  const float u0 = area.x / tw, u1 = (area.x + area.z) / tw;
  const float v0 = area.y / th, v1 = (area.y + area.w) / th;
  const Matrix4x4 model = sr.transform()->localToWorldMatrix();
  auto world = [&](float x, float y) { return Vector3(model * Vector4(sx * x, sy * y, 0.0f, 1.0f)); };
  const Vector3 corners[4] = {world(x0, y0), world(x1, y0), world(x1, y1), world(x0, y1)};
  const Vector2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  const std::size_t first = pass.effects.size();
  PutQuad(pass.effects, corners, Bytes(sr.color), uv);
  AddEffect(pass, sr, look, first, sr.transform()->position(), eye);
}

// The projector's matrix: its object's place and turn, as a camera's view,
// then its frustum.
Matrix4x4 ProjectorMatrix(const Projector& p) {
  const Transform* t = p.transform();
  const Matrix4x4 world = glm::translate(Matrix4x4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
  const Matrix4x4 view = glm::scale(Matrix4x4(1.0f), Vector3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
  const float a = p.aspectRatio > 0.0f ? p.aspectRatio : 1.0f;
  const Matrix4x4 projection =
      p.orthographic ? glm::ortho(-p.orthographicSize * a, p.orthographicSize * a, -p.orthographicSize,
                                  p.orthographicSize, p.nearClipPlane, p.farClipPlane)
                     : glm::perspective(glm::radians(p.fieldOfView), a, p.nearClipPlane, p.farClipPlane);
  return projection * view;
}

// Each projector's picture over the opaque mesh renderers the camera draws
// that lie inside its frustum and off its ignored layers: a shadow
// projector's ("Shadow/" shaders, or a material with "_ShadowTex") darkens
// by its picture's alpha times "_shadowfactor", blurred over "_bulerWidth"
// texels; another lays its "_MainTex" tinted by "_Color" over them.
void RecordProjectors(gpu::Command& pass) {
  const Ids& ids = I();
  for (const Projector* pr : Projector::allProjectors()) {
    if (!pr->isActiveAndEnabled() || !pr->material) continue;
    const Material& m = *pr->material;
    const bool shadow = StartsWith(m.shaderName(), "Shadow/") || !m.GetTexture(ids.shadowTex).empty();
    gpu::Sampling texture = SamplingOf(m.GetTexture(shadow && !m.GetTexture(ids.shadowTex).empty() ? ids.shadowTex : ids.mainTex));
    if (!texture.surface || texture.surface == pass.target) continue;
    const Matrix4x4 projector = ProjectorMatrix(*pr);
    for (const gpu::MeshDraw& receiver : pass.opaque) {
      if (!receiver.mesh || !receiver.receiver) continue;
      if ((pr->ignoreLayers & (1 << receiver.layer)) != 0) continue;
      if (Culled(projector * receiver.model, receiver.mesh->boundsMin, receiver.mesh->boundsMax)) continue;
      gpu::ProjectedDraw& d = pass.projected.emplace_back();
      d.mesh = receiver.mesh;
      d.model = receiver.model;
      d.projector = projector;
      d.forward = pr->transform()->forward();
      d.shadow = shadow;
      d.fog = receiver.fog;
      d.texture = texture;
      d.color = m.HasProperty(ids.color) ? Color(m.GetVector(ids.color)) : Color(1.0f);
      d.params = Vector4(m.HasProperty(ids.shadowFactor) ? m.GetFloat(ids.shadowFactor) : 1.0f,
                         m.HasProperty(ids.blurWidth) ? m.GetFloat(ids.blurWidth) : 0.0f, 0.0f, 0.0f);
      d.state.depthTest = true;
      d.state.blend = true;
      d.state.stencilComp = receiver.state.stencilComp;
      d.state.stencilRef = receiver.state.stencilRef;
      d.state.cull = receiver.state.cull;
    }
  }
}

}  // namespace

// What a renderer's draw found, kept from one frame to the next and found
// again only when what it came from changes: its kind (its class), the
// object's mesh filter or particle system (the object's components), the
// mesh's snapshot (the mesh its holder gives, the filter or the skinned mesh
// renderer itself, and the mesh's version), the model matrix
// (the transform's placement), the look (the renderer's materials and
// block, the material's values) and the textures it samples (the textures'
// names, their pixels). Everything goes when the draw queue is reset.
struct Renderer::DrawKept {
  enum class Kind : std::uint8_t { Mesh, Skinned, Particles, Trail, Line, Sprite, None };
  Kind kind = Kind::None;
  std::uint64_t generation = 0;

  std::uint64_t components = 0;
  const Component* partner = nullptr;  // the mesh filter, the particle system

  const Component* holder = nullptr;  // what gives the mesh: the filter, the skinned renderer
  std::uint64_t holderChange = 0;
  const Mesh* mesh = nullptr;
  std::uint64_t meshVersion = 0;
  gpu::MeshRef snapshot;

  const Transform* placedBy = nullptr;
  std::uint64_t placement = 0;
  Matrix4x4 model{1.0f};
  glm::mat3 normal{1.0f};
  bool mirrored = false;
  // The snapshot's box in the world: its centre and half-axes.
  Vector4 centre{0.0f}, axes[3];
  bool placed = false;

  // A texture by name ("_MainTex", "_ReflectionTex"), as the names stood.
  struct Sampled {
    std::string name;
    bool found = false;
    std::uint64_t names = 0;
    const Texture* texture = nullptr;
    const Texture2D* pixels = nullptr;  // a texture of pixels, whose surface is kept
    std::uint64_t version = 0;
    gpu::Sampling sampling;
  };
  // What one material of the renderer's list makes of its draw of the mesh.
  struct Slot {
    // The look, and the materials and block it came from.
    bool looked = false;
    std::uint64_t materials = 0;
    const Material* material = nullptr;
    std::uint64_t materialChange = 0;
    MeshLook look;
    std::uint64_t lookChange = 0;  // goes up with each new look
    Sampled texture, reflection;

    // The draw's look key, and what it was worked out from.
    std::uint64_t keyLook = ~std::uint64_t{0};
    const gpu::Surface* keyTexture = nullptr;
    const gpu::Surface* keyReflection = nullptr;
    bool keyLinear = false, keyClamp = false;
    std::uint8_t keyCull = 0;
    std::uint64_t key = 0;
  };
  // The first material's (the renderer's one, most often), then those past
  // it: room for as many as the list has held, so that a list that shrinks
  // and grows again takes none anew.
  Slot first;
  std::vector<Slot> more;
  // How many of them the list has, and the list's change that was counted at.
  std::size_t slots = 1;
  std::uint64_t slotsCounted = ~std::uint64_t{0};

  Slot& SlotAt(std::size_t i) { return i == 0 ? first : more[i - 1]; }
  const Slot& SlotAt(std::size_t i) const { return i == 0 ? first : more[i - 1]; }
};

void Renderer::DrawKeptDeleter::operator()(DrawKept* k) const { delete k; }

namespace {

using Kept = Renderer::DrawKept;

Kept& KeptOf(const Renderer& r, std::uint64_t generation) {
  auto& k = r.drawKept();
  if (!k) {
    k.reset(new Kept);
    // A renderer's class never changes: its kind is found once.
    if (dynamic_cast<const MeshRenderer*>(&r))
      k->kind = Kept::Kind::Mesh;
    else if (dynamic_cast<const SkinnedMeshRenderer*>(&r))
      k->kind = Kept::Kind::Skinned;
    else if (dynamic_cast<const ParticleSystemRenderer*>(&r))
      k->kind = Kept::Kind::Particles;
    else if (dynamic_cast<const TrailRenderer*>(&r))
      k->kind = Kept::Kind::Trail;
    else if (dynamic_cast<const LineRenderer*>(&r))
      k->kind = Kept::Kind::Line;
    else if (dynamic_cast<const SpriteRenderer*>(&r))
      k->kind = Kept::Kind::Sprite;
    k->generation = generation;
  }
  if (k->generation != generation) {
    // Snapshots and surfaces of a queue that was reset are no longer drawn.
    const Kept::Kind kind = k->kind;
    *k = Kept{};
    k->kind = kind;
    k->generation = generation;
  }
  return *k;
}

// The object's component of that class, found again only when its components changed.
template <class T>
const T* PartnerOf(Kept& k, const GameObject& go) {
  if (k.components != go.componentSerial()) {
    k.components = go.componentSerial();
    k.partner = go.GetComponent<T>();
  }
  return static_cast<const T*>(k.partner);
}

// The texture a name gives now, as SamplingOf(name) finds it; its surface
// taken again only when its pixels or the names changed. Render textures'
// surfaces are asked for at each draw (the queue makes theirs anew as they
// are released and resized).
const gpu::Sampling& SampledOf(Kept::Sampled& s, std::uint64_t names) {
  if (!s.found || s.names != names) {
    s.found = true;
    s.names = names;
    s.texture = s.name.empty() ? nullptr : FindTexture(s.name);
    if (!s.texture && s.name == "Default-Particle") s.texture = &DefaultParticle();
    s.pixels = dynamic_cast<const Texture2D*>(s.texture);
    s.version = ~std::uint64_t{0};
    s.sampling = {};
  }
  if (!s.texture) return s.sampling;
  if (!s.pixels) {
    s.sampling = SamplingOf(s.texture);
    return s.sampling;
  }
  if (s.version != s.pixels->version()) {
    s.version = s.pixels->version();
    s.sampling = SamplingOf(s.texture);
  }
  s.sampling.linear = s.pixels->filterMode != FilterMode::Point;
  return s.sampling;
}

// The look of a mesh renderer's draw with the material at `slot` of its
// list, worked out again only when its materials, its block or that
// material's values changed.
void LookAgain(Kept::Slot& s, const Renderer& r, std::size_t slot) {
  // While the renderer's materials stand, the one kept is the one there (its
  // list lives apart from the renderer: one read fewer that misses the caches).
  const bool stands = s.looked && s.materials == r.materialsChange();
  const auto& list = r.sharedMaterials();
  const Material* m = stands ? s.material : slot < list.size() ? list[slot].get() : nullptr;
  if (stands && (!m || s.materialChange == m->changeCount())) return;
  s.looked = true;
  s.materials = r.materialsChange();
  s.material = m;
  s.materialChange = m ? m->changeCount() : 0;
  s.look = MeshLookOf(r, m, slot);
  ++s.lookChange;
  for (auto [sampled, name] : {std::pair{&s.texture, s.look.texture}, std::pair{&s.reflection, s.look.reflection}}) {
    const std::string_view now = name ? std::string_view(*name) : std::string_view();
    if (sampled->name == now) continue;
    sampled->name.assign(now);
    sampled->found = false;
  }
  // The kept look points into what it came from only while it is worked out.
  s.look.texture = s.look.reflection = nullptr;
}

// The model matrix, taken again only when the object moved (or its mesh's box changed).
void PlaceAgain(Kept& k, const Transform& t, bool boxChanged) {
  const std::uint64_t serial = t.placementSerial();
  if (k.placed && !boxChanged && k.placedBy == &t && k.placement == serial) return;
  k.placed = true;
  k.placedBy = &t;
  k.placement = serial;
  k.model = t.localToWorldMatrix();
  k.mirrored = glm::determinant(glm::mat3(k.model)) < 0.0f;
  // Normals turn with the model (by its inverse transpose, for a stretched one).
  k.normal = glm::transpose(glm::inverse(glm::mat3(k.model)));
  const Vector3 half = 0.5f * (k.snapshot->boundsMax - k.snapshot->boundsMin);
  k.centre = k.model * Vector4(0.5f * (k.snapshot->boundsMin + k.snapshot->boundsMax), 1.0f);
  for (int i = 0; i < 3; ++i) k.axes[i] = k.model[i] * half[i];
}

// What the draws of renderers a few places ahead read, asked of memory
// before the loop gets there: a pass over a thousand renderers otherwise
// waits on each of their objects in turn once the device's work has pushed
// them out of the caches. In stages, as each stage's pointers come in: the
// renderer, then its object and what it keeps, then the transform and the
// mesh filter it kept.
[[gnu::always_inline]] inline void FetchAhead(const std::vector<Renderer*>& all, std::size_t i) {
  constexpr std::size_t kRenderer = 12, kObject = 8, kParts = 4;
  if (i + kRenderer < all.size()) FetchLines(all[i + kRenderer]);
  if (i + kObject < all.size()) {
    const Renderer* r = all[i + kObject];
    if (const GameObject* go = r->gameObject()) FetchLines(go);
    if (const Kept* k = r->drawKept().get()) FetchLines(k, sizeof(Kept));
  }
  if (i + kParts < all.size()) {
    const Renderer* r = all[i + kParts];
    if (const Kept* k = r->drawKept().get()) {
      if (k->partner) FetchLines(k->partner, 128);
      if (k->placedBy) FetchLines(k->placedBy, 192);
    }
  }
}

// What every draw of a pass reads, taken once.
struct PassState {
  gpu::Command& pass;
  Matrix4x4 culling;
  Vector3 eye;
  std::uint64_t generation = gpu::Queue::generation();
  std::uint64_t names = TextureNamesChange();
  bool invertCulling = GL::invertCulling();
  std::vector<OpaqueEntry>& opaque = OpaqueEntries();
};

// A mesh renderer's draw with one of its materials as its renderer keeps
// it, its look, textures and place worked out for this pass. Projectors
// throw onto a renderer's first opaque draw alone (`receives`), so that a
// mesh drawn again is not darkened twice.
void WriteMeshDraw(gpu::MeshDraw& d, const Kept& k, const Kept::Slot& s, bool transparent, bool receives, int layer,
                   int sortingLayer, int sortingOrder, std::uint8_t cull, float distance) {
  const MeshLook& look = s.look;
  d.mesh = k.snapshot;
  d.model = k.model;
  d.normal = k.normal;
  d.color = look.color;
  d.texture = s.texture.sampling;
  d.reflection = s.reflection.sampling;
  // A reflecting surface shows its reflection as the reflection was lit.
  d.lit = !d.reflection.surface && look.lit;
  d.fog = look.fog;
  d.receiver = receives && !transparent && !d.reflection.surface;
  d.layer = layer;
  d.sortingLayer = sortingLayer;
  d.sortingOrder = sortingOrder;
  d.state.depthTest = true;
  d.state.depthWrite = !transparent;
  d.state.blend = transparent;
  d.state.stencilComp = look.stencilComp;
  d.state.stencilRef = look.stencilRef;
  d.state.stencilOp = look.stencilOp;
  d.state.cull = cull;
  d.queue = look.queue;
  d.distance = distance;
}

// The draw of the mesh with the material at `slot` of the renderer's list,
// unless that material samples the picture being drawn; whether it went
// among the opaque draws as one projectors throw onto (`receives`). A place
// past the first that holds no material draws nothing.
bool RecordSlot(const PassState& at, const Renderer& r, Kept& k, std::size_t slot, int layer, float distance,
                bool receives) {
  gpu::Command& pass = at.pass;
  Kept::Slot& s = k.SlotAt(slot);
  LookAgain(s, r, slot);
  if (slot > 0 && !s.material) return false;
  const MeshLook& look = s.look;
  const gpu::Sampling& texture = SampledOf(s.texture, at.names);
  const gpu::Sampling& reflection = SampledOf(s.reflection, at.names);
  // A surface never samples the picture being drawn: a mirror inside its own
  // reflection (cut away by the reflection's near plane anyway) is left out.
  if ((texture.surface && texture.surface == pass.target) || (reflection.surface && reflection.surface == pass.target))
    return false;
  const bool transparent = look.queue > 2500;
  const std::uint8_t cull = CullOf(look.cull, at.invertCulling != k.mirrored);
  if (transparent) {
    // Only the blended draws' order reads the sorting layer.
    WriteMeshDraw(pass.transparent.emplace_back(), k, s, true, false, layer, r.sortingLayerID(), r.sortingOrder, cull,
                  distance);
    return false;
  }
  if (s.keyLook != s.lookChange || s.keyTexture != texture.surface.get() ||
      s.keyReflection != reflection.surface.get() || s.keyLinear != texture.linear || s.keyClamp != texture.clamp ||
      s.keyCull != cull) {
    s.keyLook = s.lookChange;
    s.keyTexture = texture.surface.get();
    s.keyReflection = reflection.surface.get();
    s.keyLinear = texture.linear;
    s.keyClamp = texture.clamp;
    s.keyCull = cull;
    // The key of the draw as it will be written.
    gpu::MeshDraw probe;
    WriteMeshDraw(probe, k, s, false, false, layer, 0, 0, cull, distance);
    s.key = LookKey(probe, slot);
  }
  OpaqueEntry& e = at.opaque.emplace_back();
  e.look = s.key;
  e.kept = &k;
  e.slot = static_cast<std::uint32_t>(slot);
  e.receiver = receives;
  e.distance = distance;
  e.layer = layer;
  e.sortingOrder = r.sortingOrder;
  e.cull = cull;
  return true;
}

// The mesh renderer's draws into the pass, one for each material of its
// list, unless it is culled. Its mesh is its object's mesh filter's, or a
// skinned mesh renderer's own (drawn as it stands: nothing poses it).
void RecordMesh(const PassState& at, const Renderer& r, Kept& k, const GameObject& go, int layer) {
  const Component* holder = nullptr;
  const Mesh* mesh = nullptr;
  std::uint64_t holderChange = 0;
  if (k.kind == Kept::Kind::Skinned) {
    const auto& skinned = static_cast<const SkinnedMeshRenderer&>(r);
    holder = &skinned;
    holderChange = skinned.meshChange();
    mesh = skinned.sharedMesh().get();
  } else {
    const MeshFilter* filter = PartnerOf<MeshFilter>(k, go);
    if (!filter) return;
    holder = filter;
    holderChange = filter->meshChange();
    mesh = filter->sharedMesh().get();
  }
  if (!mesh || mesh->triangles().empty()) return;
  bool boxChanged = false;
  if (k.holder != holder || k.holderChange != holderChange || k.mesh != mesh || k.meshVersion != mesh->version() ||
      !k.snapshot) {
    k.holder = holder;
    k.holderChange = holderChange;
    k.mesh = mesh;
    k.meshVersion = mesh->version();
    k.snapshot = gpu::Queue::MeshOf(*mesh);
    boxChanged = true;
  }
  PlaceAgain(k, *go.transform(), boxChanged);
  if (OutsideClip(at.culling * k.centre, at.culling * k.axes[0], at.culling * k.axes[1], at.culling * k.axes[2]))
    return;
  if (k.slotsCounted != r.materialsChange()) {
    k.slotsCounted = r.materialsChange();
    k.slots = std::max<std::size_t>(r.sharedMaterials().size(), 1);
    if (k.more.size() < k.slots - 1) k.more.resize(k.slots - 1);
  }
  // Each material of the list draws the mesh, in the list's order.
  const float distance = glm::length(Vector3(k.centre) - at.eye);
  bool received = false;
  for (std::size_t slot = 0; slot < k.slots; ++slot)
    received = RecordSlot(at, r, k, slot, layer, distance, !received) || received;
}
// The pass's opaque draws written in the order of their keys (ties in the
// order they were made): only a compact key and place a draw are sorted,
// and each draw is written once, where it goes.
void SortOpaque(gpu::Command& pass, float far) {
  std::vector<OpaqueEntry>& entries = OpaqueEntries();
  static std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
  static std::vector<gpu::MeshDraw> effects;
  keys.clear();
  for (std::size_t i = 0; i < entries.size(); ++i)
    keys.emplace_back(entries[i].look | DepthKey(entries[i].distance, far), static_cast<std::uint32_t>(i));
  std::sort(keys.begin(), keys.end());
  // The effects' draws step aside while the list is written in order.
  effects.clear();
  for (gpu::MeshDraw& d : pass.opaque) effects.push_back(std::move(d));
  pass.opaque.clear();
  for (const auto& [key, i] : keys) {
    const OpaqueEntry& e = entries[i];
    if (!e.kept) {
      pass.opaque.push_back(std::move(effects[e.effect]));
      continue;
    }
    WriteMeshDraw(pass.opaque.emplace_back(), *e.kept, e.kept->SlotAt(e.slot), false, e.receiver, e.layer, 0,
                  e.sortingOrder, e.cull, e.distance);
  }
  effects.clear();
  entries.clear();
}

// The blended draws by sorting layer and order, then their materials'
// queues (an overlay's 4000 after the effects' 3000), then farthest first,
// ties in the order they were made. Only a small key is sorted; the draws
// then move along the cycles of the order, each once.
void SortBlended(std::vector<gpu::MeshDraw>& t) {
  struct Key {
    int layer, order, queue;
    std::uint32_t nearness;  // grows as the draw comes nearer
    std::uint32_t made;
    bool operator<(const Key& o) const {
      return std::tie(layer, order, queue, nearness, made) < std::tie(o.layer, o.order, o.queue, o.nearness, o.made);
    }
  };
  static std::vector<Key> keys;
  keys.clear();
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A distance's bits in its order as a number; no number sorts as the farthest.
    const float d = std::isnan(t[i].distance) ? std::numeric_limits<float>::infinity() : t[i].distance;
    std::uint32_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    u = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    keys.push_back({t[i].sortingLayer, t[i].sortingOrder, t[i].queue, ~u, static_cast<std::uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end());
  // keys[i].made is the draw that goes to place i; a place done is marked
  // by pointing at itself.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].made == i) continue;
    gpu::MeshDraw held = std::move(t[i]);
    std::size_t at = i;
    for (;;) {
      const std::size_t from = keys[at].made;
      keys[at].made = static_cast<std::uint32_t>(at);
      if (from == i) {
        t[at] = std::move(held);
        break;
      }
      t[at] = std::move(t[from]);
      at = from;
    }
  }
}

}  // namespace

void SceneRenderer::Record(const Camera& camera, gpu::Command& pass) {
  pass.view = camera.worldToCameraMatrix();
  pass.viewProjection = camera.projectionMatrix() * pass.view;
  pass.ambient = RenderSettings::ambientLight();
  pass.sceneFog = {};
  if (RenderSettings::fog()) {
    pass.sceneFog.mode = static_cast<int>(RenderSettings::fogMode());
    pass.sceneFog.color = RenderSettings::fogColor();
    pass.sceneFog.density = RenderSettings::fogDensity();
    pass.sceneFog.start = RenderSettings::fogStartDistance();
    pass.sceneFog.end = RenderSettings::fogEndDistance();
  }
  pass.light = {};
  for (const Light* l : Light::allLights()) {
    if (l->type != LightType::Directional || !l->isActiveAndEnabled() || (l->cullingMask & camera.cullingMask) == 0)
      continue;
    pass.light.on = true;
    pass.light.direction = l->transform()->forward();
    pass.light.color = l->color * l->intensity;
    break;
  }
  const PassState at{pass, camera.cullingMatrix(), camera.transform()->position()};
  const Vector3& eye = at.eye;
  at.opaque.clear();
  const std::vector<Renderer*>& all = Renderer::all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    FetchAhead(all, i);
    const Renderer* r = all[i];
    if (!r->isVisible()) continue;
    const GameObject* go = r->gameObject();
    const int layer = go ? go->layer() : -1;
    if (layer < 0 || layer > 31 || (camera.cullingMask & (1 << layer)) == 0) continue;
    Kept& k = KeptOf(*r, at.generation);
    switch (k.kind) {
      case Kept::Kind::Mesh:
      case Kept::Kind::Skinned:
        RecordMesh(at, *r, k, *go, layer);
        continue;
      case Kept::Kind::Particles:
        MakeEffectRoom(pass);
        RecordParticles(camera, pass, *r, PartnerOf<ParticleSystem>(k, *go), eye);
        continue;
      case Kept::Kind::Trail:
        MakeEffectRoom(pass);
        RecordTrail(camera, pass, static_cast<const TrailRenderer&>(*r), eye);
        continue;
      case Kept::Kind::Line:
        MakeEffectRoom(pass);
        RecordLine(camera, pass, static_cast<const LineRenderer&>(*r), eye);
        continue;
      case Kept::Kind::Sprite:
        MakeEffectRoom(pass);
        RecordSprite(pass, static_cast<const SpriteRenderer&>(*r), eye);
        continue;
      case Kept::Kind::None:
        MakeEffectRoom(pass);
        continue;
    }
  }
  SortOpaque(pass, std::max(camera.farClipPlane, 1e-3f));
  RecordProjectors(pass);
  Peaks& peak = PeakOf();
  peak.effects = std::max(peak.effects, pass.effects.size());
  peak.transparent = std::max(peak.transparent, pass.transparent.size());
  SortBlended(pass.transparent);
}

}  // namespace engine
