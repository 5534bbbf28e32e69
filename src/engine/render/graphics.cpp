/*
 * Turns immediate-mode primitives and whole-target blits into an entry in the render log and,
 * where pixels can change, a command in the device queue. SetPass, the matrix calls, Begin,
 * MultiTexCoord2 and Vertex3 do no drawing: they write one shared state, which End reads, so
 * material, pass and LoadOrtho have to be in place before End. Blits skip that state and go
 * through RecordBlit. Both routes write the log entry first and may then return without queuing
 * anything, so the log can hold draws that the device does not get.
 */
#include "engine/render/graphics.h"

#include <algorithm>
#include <string>

#include "engine/render/render_log.h"
#include "engine/core/resets.h"
#include "engine/render/draw_queue.h"
#include "engine/render/frame_draw.h"
#include "engine/render/texture2d.h"

namespace engine {
namespace {

struct ImmediateState {
  Ref<Material> material;
  int pass = -1;
  int pushed = 0;     // PushMatrix depth
  int orthoDepth = -1;  // the depth at which LoadOrtho was called, -1 for none
  bool open = false;  // between Begin and End
  int mode = 0;
  Vector2 uv{0.0f};
  std::vector<ImmediateVertex> vertices;  // reused
};

// Built on the first call, so code that runs during static initialisation can use it whatever the
// order of the source files.
ImmediateState& G() {
  static ImmediateState g;
  return g;
}

// Leaves `mode` and `uv` alone: Begin sets both before a vertex can be stored. Clearing the
// vertices keeps their storage for the next primitive.
[[maybe_unused]] const ResetRegistration kReset{"engine::GL", reset_rank::kEngine, [] {
  ImmediateState& g = G();
  g.material.reset();
  g.pass = -1;
  g.pushed = 0;
  g.orthoDepth = -1;
  g.open = false;
  g.vertices.clear();
}};

// Copies the material's values as well as its reference, so a property set after the draw does not
// change what the log says about it. The `values` material is made once per entry and refilled
// afterwards. With a null material the names become empty and `values` is left untouched.
void Snapshot(ImmediateDraw& d, const Material* m) {
  d.material = Ref<Material>(const_cast<Material*>(m));
  d.materialName.assign(m ? std::string_view(m->name()) : std::string_view());
  d.shaderName.assign(m ? std::string_view(m->shaderName()) : std::string_view());
  if (!m) return;
  if (!d.values) d.values = std::make_shared<Material>("values");
  d.values->CopyPropertiesFromMaterial(*m);
}

// A null target, the screen, is logged with an empty name.
void TargetOf(ImmediateDraw& d, const std::shared_ptr<RenderTexture>& target) {
  d.target = target;
  d.targetName.assign(target ? std::string_view(target->name()) : std::string_view());
}

constexpr std::string_view kRapidBlur = "VaskGame/Efx/RapidBlurEffect";
constexpr std::string_view kUnderWaterFog = "Hidden/UnderWaterFog";

// The fog program's inputs: the material's values, the depth and the
// projection of the camera whose image effect draws it (none outside a
// camera's effects: the picture then passes unchanged).
void FogOf(gpu::Command& c, const Material& m) {
  // The order here is the slot order in `c.fog`: "_Color" goes to fog[0] and "_SceneFogMode" to
  // fog[5]. Reordering the names changes what the fog program receives. The ids are looked up
  // once, on the first call.
  static const int kIds[6] = {Shader::PropertyToID("_Color"),          Shader::PropertyToID("_CameraWS"),
                              Shader::PropertyToID("_HeightParams"),   Shader::PropertyToID("_DistanceParams"),
                              Shader::PropertyToID("_SceneFogParams"), Shader::PropertyToID("_SceneFogMode")};
  static const int kRays = Shader::PropertyToID("_FrustumCornersWS");
  c.program = gpu::Command::BlitProgram::UnderWaterFog;
  c.pass = 0;
  for (int i = 0; i < 6; ++i) c.fog[i] = m.GetVector(kIds[i]);
  c.rays = m.GetMatrix(kRays);
  const Camera* camera = Camera::current();
  if (!camera) return;
  c.depth = FrameDraw::CurrentDepth();
  c.inverseProjection = glm::inverse(camera->projectionMatrix());
  c.params.x = camera->farClipPlane;
}

}  // namespace

// Only remembers the material and pass for a later End. A negative pass is refused and the earlier
// choice stays in force.
bool Material::SetPass(int pass) {
  if (pass < 0) return false;
  G().material = Ref<Material>(this);
  G().pass = pass;
  return true;
}

// No matrix is stored; the depth alone is tracked, to tell when a LoadOrtho goes out of scope.
void GL::PushMatrix() { ++G().pushed; }

void GL::PopMatrix() {
  ImmediateState& g = G();
  if (g.pushed == 0) return;
  // Compared before the decrement: after PushMatrix and LoadOrtho both depths are 1, so this pop
  // ends the orthographic state and leaves `pushed` at 0. A pop from depth 2 would leave it on.
  if (g.orthoDepth == g.pushed) g.orthoDepth = -1;
  --g.pushed;
}

void GL::LoadOrtho() { G().orthoDepth = G().pushed; }

// A second Begin without an End drops the vertices gathered so far. Material and pass carry over
// from earlier.
void GL::Begin(int mode) {
  ImmediateState& g = G();
  g.open = true;
  g.mode = mode;
  g.uv = Vector2(0.0f);
  g.vertices.clear();
}

void GL::MultiTexCoord2(int unit, float x, float y) {
  // The coordinate stays current for the vertices that follow, until it is set again; other units
  // are ignored.
  if (unit == 0) G().uv = Vector2(x, y);
}

void GL::Vertex3(float x, float y, float z) {
  ImmediateState& g = G();
  if (!g.open) return;
  // The vertex takes the current coordinate with it, so MultiTexCoord2 has to come before the
  // vertex it belongs to.
  g.vertices.push_back({g.uv, Vector3(x, y, z)});
}

void GL::End() {
  ImmediateState& g = G();
  if (!g.open) return;
  g.open = false;
  ImmediateDraw& d = RenderLog::AddImmediate();
  d.blit = false;
  d.mode = g.mode;
  TargetOf(d, RenderTargets::active());
  d.sourceName.clear();
  Snapshot(d, g.material.get());
  d.pass = g.material ? g.pass : -1;
  d.orthographic = g.orthoDepth >= 0;
  d.vertices.assign(g.vertices.begin(), g.vertices.end());
  // Quads in the target's square copy the pass's main texture through them.
  if (g.mode != QUADS || !d.orthographic || !g.material || g.vertices.size() < 4 || !gpu::Queue::Recording()) return;
  // Getting here takes QUADS, LoadOrtho, a material, four vertices or more and a recording queue;
  // otherwise the log entry is all that End produces.
  const std::string& name = g.material->mainTexture();
  gpu::SurfaceRef source = name.empty() ? nullptr : gpu::Queue::SurfaceOf(FindTexture(name));
  if (!source) return;
  const std::shared_ptr<RenderTexture> active = RenderTargets::active();
  gpu::SurfaceRef target = active ? gpu::Queue::TargetSurface(*active) : gpu::Queue::ScreenSurface();
  // A surface cannot be read as the source while it is being drawn into, so such a draw is not
  // queued.
  if (source == target) return;
  // Has to come before Append, which takes `target` by move; its size could not be read
  // afterwards.
  const PixelBox area = FrameDraw::EffectArea(active, target->width, target->height);
  gpu::Command& c = gpu::Queue::Append(gpu::Command::Kind::Quads, std::move(target));
  c.viewport = area;
  c.source = std::move(source);
  // `quads` and `quadZ` run in parallel: entry i of each belongs to vertex i, with x, y, u, v in
  // the one and z in the other.
  for (const ImmediateVertex& v : g.vertices) {
    c.quads.emplace_back(v.position.x, v.position.y, v.uv.x, v.uv.y);
    c.quadZ.push_back(v.position.z);
  }
  // The fog's pass 0; its other passes, like any other shader's, copy.
  if (g.material->shaderName() == kUnderWaterFog && g.pass == 0) FogOf(c, *g.material);
}

namespace {

// Logs the blit first, even when it then queues nothing because the source is null, source and
// destination are the same, or the queue is not recording. A null destination stands for the
// screen.
void RecordBlit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                const Material* material, int pass) {
  ImmediateDraw& d = RenderLog::AddImmediate();
  d.blit = true;
  d.mode = 0;
  TargetOf(d, destination);
  d.sourceName.assign(source ? std::string_view(source->name()) : std::string_view());
  Snapshot(d, material);
  d.pass = material ? pass : -1;
  d.orthographic = false;
  d.vertices.clear();
  if (!source || source == destination || !gpu::Queue::Recording()) return;
  gpu::SurfaceRef from = gpu::Queue::TargetSurface(*source);
  gpu::SurfaceRef to = destination ? gpu::Queue::TargetSurface(*destination) : gpu::Queue::ScreenSurface();
  const PixelBox area = FrameDraw::EffectArea(destination, to->width, to->height);
  gpu::Command& c = gpu::Queue::Append(gpu::Command::Kind::Blit, std::move(to));
  c.viewport = area;
  c.source = std::move(from);
  // Other shaders leave the command's program as Append gave it, which copies the source.
  if (material && material->shaderName() == kRapidBlur) {
    static const int kValue = Shader::PropertyToID("_DownSampleValue");
    c.program = gpu::Command::BlitProgram::RapidBlur;
    c.pass = pass;
    c.params.x = material->GetFloat(kValue);
  }
}

}  // namespace

bool Graphics::HasShader(std::string_view shader) { return shader == kRapidBlur || shader == kUnderWaterFog; }

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination) {
  RecordBlit(source, destination, nullptr, -1);
}

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                    Material& material, int pass) {
  // Set before recording, since RecordBlit snapshots the material's values for the log. The
  // caller's material keeps this texture name after the blit; a null source sets an empty one.
  material.SetTexture("_MainTex", source ? source->name() : std::string());
  RecordBlit(source, destination, &material, pass);
}

}  // namespace engine
