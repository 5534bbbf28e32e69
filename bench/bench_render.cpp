// The UI renderer on a typical panel of a phone's screen (1334 x 750): a
// backdrop, a title, and cells of a plate, an icon cut from a sprite atlas
// and a label, at 50, 200 and 1000 graphics, against a bare OpenGL ES 3
// program written here (its own shader, vertex buffer and textures, in the
// same context) that draws the same quads with one draw per texture.
//
// - BM_PanelFrame: a typical frame: the title's text and a progress bar's
//   length change, then one engine step (the canvases' meshes and the
//   recording of the drawing), the drawing run on the device and waited for.
// - BM_BareQuads: the bare program's frame: a clear and one draw per
//   texture of the frame's quads, uploaded once; waited for.
// - BM_PanelUnchanged: a frame where nothing changed, drawn as above.
// - BM_PanelBatchesAlone: the frame's recorded drawing (the canvases' kept
//   batches) run on the device again and again, nothing recorded.
// - BM_PanelSetUp and BM_BareSetUp: a panel built from nothing and its first
//   frame drawn (its glyphs drawn into the atlas, its geometry uploaded),
//   against the bare program's compiling, textures, buffer and first draw.
// - BM_PanelUnread: a frame nobody reads (its recording alone).
// - BM_PanelCaptured: a frame and a read of the screen's pixels, as a
//   capture does.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/gpu_context.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using engine::Color;
using engine::GameObject;

constexpr int kW = 1334, kH = 750;

GameObject* Rect(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
  GameObject* go = GameObject::Create(name, true);
  go->transform()->SetParent(parent->transform(), false);
  engine::RectTransform* rt = go->rectTransform();
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({0.0f, 0.0f});
  rt->SetPivot({0.0f, 0.0f});
  rt->SetAnchoredPosition({x, y});
  rt->SetSizeDelta({w, h});
  return go;
}

engine::Image* Img(GameObject* parent, const std::string& name, float x, float y, float w, float h, Color c) {
  auto* img = Rect(parent, name, x, y, w, h)->AddComponent<engine::Image>();
  img->color = c;
  return img;
}

// A 256 x 256 atlas of 16 icons of 64 x 64 (rings of colour).
std::shared_ptr<engine::Texture2D> MakeAtlas() {
  auto tex = std::make_shared<engine::Texture2D>(256, 256, engine::TextureFormat::RGBA32, false, "BenchIcons");
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const int cx = x % 64 - 32, cy = y % 64 - 32, r2 = cx * cx + cy * cy;
      const int cell = (y / 64) * 4 + x / 64;
      const auto c = static_cast<std::uint8_t>(40 + cell * 13);
      tex->SetPixel(x, y, r2 < 900 ? engine::Color32{c, static_cast<std::uint8_t>(255 - c), 200, 255}
                                   : engine::Color32{0, 0, 0, r2 < 1024 ? std::uint8_t{128} : std::uint8_t{0}});
    }
  return tex;
}

// The panel on the screen, and what a typical frame changes in it.
struct Panel {
  int graphics = 0;
  engine::Text* title = nullptr;
  engine::Image* bar = nullptr;
  std::shared_ptr<engine::Texture2D> atlas;
  int frame = 0;
  std::string text;
};

Panel& P() {
  static Panel p;
  return p;
}

// A panel of about `graphics` graphics: a backdrop, a title, a progress bar,
// and cells of three (a plate, an icon, a label) in a grid; not drawn yet.
void MakePanel(int graphics) {
  engine::ResetWorld();
  engine::Screen::SetResolution(kW, kH);
  Panel& p = P();
  p = Panel{};
  p.atlas = MakeAtlas();
  auto* cam = GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.1f, 0.1f, 0.15f, 1.0f};
  GameObject* root = GameObject::Create("Canvas", true);
  root->AddComponent<engine::Canvas>();
  Img(root, "Backdrop", 40, 30, kW - 80, kH - 60, {0.15f, 0.18f, 0.25f, 0.95f});
  p.title = Rect(root, "Title", 70, kH - 90, 600, 44)->AddComponent<engine::Text>();
  p.title->fontSize = 32;
  p.title->set_text("Time 0:00");
  p.title->ReserveText(32);
  p.bar = Img(root, "Bar", 700, kH - 80, 10, 24, {0.9f, 0.7f, 0.1f, 1.0f});
  p.graphics = 3;
  std::vector<std::shared_ptr<engine::Sprite>> icons;
  for (int i = 0; i < 16; ++i) {
    auto s = std::make_shared<engine::Sprite>("Icon" + std::to_string(i));
    s->textureAsset = p.atlas;
    s->rect = {static_cast<float>(i % 4) * 64.0f, static_cast<float>(i / 4) * 64.0f, 64.0f, 64.0f};
    icons.push_back(s);
  }
  const int cells = std::max(1, (graphics - p.graphics) / 3);
  // A grid over 1200 x 580 whose cells are about 1.6 times as wide as high.
  const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(cells * 1200.0 / 580.0 / 1.6))));
  const int rows = (cells + columns - 1) / columns;
  const float cw = 1200.0f / static_cast<float>(columns), ch = 580.0f / static_cast<float>(rows);
  for (int i = 0; i < cells; ++i) {
    const float x = 67.0f + cw * static_cast<float>(i % columns), y = 50.0f + ch * static_cast<float>(i / columns);
    GameObject* plate = Img(root, "Plate", x, y, cw - 6.0f, ch - 6.0f, {0.25f, 0.45f, 0.8f, i % 2 ? 1.0f : 0.7f})
                            ->gameObject();
    const float icon = std::min(ch - 10.0f, cw * 0.35f);
    Img(plate, "Icon", 2.0f, 2.0f, icon, icon, {1, 1, 1, 1})->set_sprite(icons[static_cast<std::size_t>(i % 16)]);
    auto* label = Rect(plate, "Label", icon + 4.0f, 0.0f, cw - icon - 12.0f, ch - 6.0f)->AddComponent<engine::Text>();
    label->fontSize = std::clamp(static_cast<int>(ch * 0.45f), 8, 24);
    label->alignment = engine::TextAnchor::MiddleLeft;
    label->set_text("Item " + std::to_string(i));
    p.graphics += 3;
  }
}

// The panel, drawn a few frames.
void BuildPanel(int graphics) {
  MakePanel(graphics);
  for (int i = 0; i < 4; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  engine::gpu::Queue::Flush();
  engine::gpu::Finish();
}

void Frame() { engine::Engine::Get().Step(1.0f / 60.0f); }

// What a typical frame changes: the title's clock (a second of frames, its
// sixty texts laid out once) and the bar's length.
void Change() {
  Panel& p = P();
  ++p.frame;
  char buf[32];
  std::snprintf(buf, sizeof buf, "Time 0:%02d", p.frame % 60);
  p.title->AssignText(buf);
  p.bar->rectTransform()->SetSizeDelta({10.0f + static_cast<float>(p.frame % 500), 24.0f});
}

// Warm: every text the changes show laid out, every room grown.
void Warm() {
  for (int i = 0; i < 64; ++i) {
    Change();
    Frame();
  }
  engine::gpu::Queue::Flush();
}

bool NoGpu(benchmark::State& state) {
  if (engine::GpuContext::Start()) return false;
  state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
  return true;
}

void Drawn() {
  engine::gpu::Queue::Flush();
  engine::gpu::Finish();
}

void Counters(benchmark::State& state) {
  state.counters["graphics"] = P().graphics;
  state.counters["drawn"] = static_cast<double>(engine::RenderLog::uiDraws().size());
}

// A typical frame: something changed, drawn, waited for.
void BM_PanelFrame(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  Warm();
  const int glyphsBefore = engine::GlyphAtlas::Get().rasterizations();
  for (auto _ : bench::Counted(state)) {
    Change();
    Frame();
    Drawn();
  }
  Counters(state);
  state.counters["glyphs/iter"] =
      benchmark::Counter(static_cast<double>(engine::GlyphAtlas::Get().rasterizations() - glyphsBefore) /
                         static_cast<double>(state.iterations()));
}

// A frame where nothing changed, drawn, waited for.
void BM_PanelUnchanged(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  for (auto _ : bench::Counted(state)) {
    Frame();
    Drawn();
  }
  Counters(state);
}

// The last frame's recorded drawing run again: the kept batches alone.
void BM_PanelBatchesAlone(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  Frame();
  std::vector<const engine::gpu::Command*> commands;
  for (std::size_t i = 0; i < engine::gpu::Queue::pending(); ++i) commands.push_back(&engine::gpu::Queue::PendingAt(i));
  for (auto _ : bench::Counted(state)) {
    for (const engine::gpu::Command* c : commands) engine::gpu::Execute(*c);
    engine::gpu::Finish();
  }
  std::size_t batches = 0;
  for (const engine::gpu::Command* c : commands)
    for (const auto& g : c->canvases) batches += g->batches.size();
  state.counters["batches"] = static_cast<double>(batches);
  engine::gpu::Queue::Flush();
}

// ---- the bare program ----------------------------------------------------------

struct Bare {
  GLuint program = 0, vao = 0, buffer = 0, framebuffer = 0, colour = 0, depth = 0;
  GLint viewProjection = -1, sampler = -1;
  struct Draw {
    GLuint texture;
    int first, count;
  };
  std::vector<Draw> draws;  // one per texture
  std::vector<GLuint> textures;
  std::vector<engine::gpu::UiVertex> vertices;
  engine::Matrix4x4 viewProjectionMatrix{1.0f};
  engine::Color clear{0.0f};
};

GLuint Compile(GLenum kind, const char* src) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

const char* kBareVertex = R"(#version 300 es
uniform mat4 uViewProjection;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aShade;
out vec4 vColor;
out vec2 vUv;
flat out int vShade;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vColor = aColor;
  vUv = aUv;
  vShade = int(aShade + 0.5);
}
)";
const char* kBareFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uTexture;
in vec4 vColor;
in vec2 vUv;
flat in int vShade;
out vec4 fragColor;
void main() {
  if (vShade == 1) fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv / vec2(textureSize(uTexture, 0))).r);
  else fragColor = texture(uTexture, vUv) * vColor;
}
)";

// The bare program's copy of a picture the panel samples, from the same
// pixels: the icon atlas, the glyph atlas, or plain white.
GLuint BareTexture(const engine::gpu::Surface* s) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  if (s && s->kind == engine::gpu::Surface::Kind::Atlas) {
    const engine::GlyphAtlas& a = engine::GlyphAtlas::Get();
    const int size = engine::GlyphAtlas::kPageSize;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, a.coverage(s->page).data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else if (s) {
    std::vector<engine::Color32> px;
    P().atlas->GetPixels32(px);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, P().atlas->width(), P().atlas->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// The panel's quads, taken from the frame's drawing and sorted by the
// picture they sample: one run of vertices a texture.
struct Quads {
  std::vector<const engine::gpu::Surface*> surfaces;
  std::vector<std::vector<engine::gpu::UiVertex>> bySurface;
  engine::Matrix4x4 viewProjection{1.0f};
  engine::Color clear{0.0f};
};

bool TakeQuads(Quads& q) {
  Frame();
  bool found = false;
  for (std::size_t i = 0; i < engine::gpu::Queue::pending(); ++i) {
    const engine::gpu::Command& c = engine::gpu::Queue::PendingAt(i);
    if (c.kind != engine::gpu::Command::Kind::Pass) continue;
    if (c.clearColor) q.clear = c.clearValue;
    for (const auto& g : c.canvases) {
      found = true;
      q.viewProjection = c.uiViewProjection;
      for (const engine::gpu::UiBatch& b : g->batches) {
        const engine::gpu::Surface* s = b.main.surface.get();
        auto it = std::find(q.surfaces.begin(), q.surfaces.end(), s);
        if (it == q.surfaces.end()) {
          q.surfaces.push_back(s);
          q.bySurface.emplace_back();
          it = q.surfaces.end() - 1;
        }
        auto& out = q.bySurface[static_cast<std::size_t>(it - q.surfaces.begin())];
        for (int k = b.first; k < b.first + b.count; ++k) out.push_back(g->vertices[g->indices[static_cast<std::size_t>(k)]]);
      }
    }
  }
  engine::gpu::Queue::Flush();
  return found;
}

void SetUpBare(Bare& b, const Quads& q) {
  b.program = glCreateProgram();
  const GLuint vs = Compile(GL_VERTEX_SHADER, kBareVertex), fs = Compile(GL_FRAGMENT_SHADER, kBareFragment);
  glAttachShader(b.program, vs);
  glAttachShader(b.program, fs);
  glLinkProgram(b.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  b.viewProjection = glGetUniformLocation(b.program, "uViewProjection");
  b.sampler = glGetUniformLocation(b.program, "uTexture");
  b.viewProjectionMatrix = q.viewProjection;
  b.clear = q.clear;
  b.vertices.clear();
  for (std::size_t i = 0; i < q.surfaces.size(); ++i) {
    const GLuint t = BareTexture(q.surfaces[i]);
    b.textures.push_back(t);
    b.draws.push_back({t, static_cast<int>(b.vertices.size()), static_cast<int>(q.bySurface[i].size())});
    b.vertices.insert(b.vertices.end(), q.bySurface[i].begin(), q.bySurface[i].end());
  }
  glGenVertexArrays(1, &b.vao);
  glBindVertexArray(b.vao);
  glGenBuffers(1, &b.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(engine::gpu::UiVertex)),
               b.vertices.data(), GL_STATIC_DRAW);
  using V = engine::gpu::UiVertex;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, r)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, u0)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, shade)));
  glBindVertexArray(0);
  glGenTextures(1, &b.colour);
  glBindTexture(GL_TEXTURE_2D, b.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &b.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, b.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kW, kH);
  glGenFramebuffers(1, &b.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, b.depth);
}

// The bare program's frame; `edited` vertices at the front are uploaded
// again first, as a program whose quads move or change does.
void DrawBare(const Bare& b, int edited = 0) {
  glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
  glViewport(0, 0, kW, kH);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(b.clear.r, b.clear.g, b.clear.b, b.clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glUseProgram(b.program);
  glBindVertexArray(b.vao);
  if (edited > 0) {
    glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
    const std::size_t n = std::min(b.vertices.size(), static_cast<std::size_t>(edited));
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(engine::gpu::UiVertex)), b.vertices.data());
  }
  glUniformMatrix4fv(b.viewProjection, 1, GL_FALSE, &b.viewProjectionMatrix[0][0]);
  glUniform1i(b.sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const Bare::Draw& d : b.draws) {
    glBindTexture(GL_TEXTURE_2D, d.texture);
    glDrawArrays(GL_TRIANGLES, d.first, d.count);
  }
  glFinish();
}

void FreeBare(Bare& b) {
  glDeleteProgram(b.program);
  glDeleteVertexArrays(1, &b.vao);
  glDeleteBuffers(1, &b.buffer);
  glDeleteFramebuffers(1, &b.framebuffer);
  glDeleteTextures(1, &b.colour);
  glDeleteRenderbuffers(1, &b.depth);
  glDeleteTextures(static_cast<GLsizei>(b.textures.size()), b.textures.data());
  b = Bare{};
}

void BM_BareQuads(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  Quads q;
  if (!TakeQuads(q)) {
    state.SkipWithError("the panel drew nothing");
    return;
  }
  Bare b;
  SetUpBare(b, q);
  // A typical frame's change: the title's glyphs and the bar's quad.
  const int edited = 6 * static_cast<int>(std::string("Time 0:00").size() + 1);
  for (auto _ : bench::Counted(state)) DrawBare(b, edited);
  state.counters["triangles"] = static_cast<double>(b.vertices.size() / 3);
  state.counters["draws"] = static_cast<double>(b.draws.size());
  FreeBare(b);
}

// ---- set-up and first frame ------------------------------------------------------

void BM_PanelSetUp(benchmark::State& state) {
  if (NoGpu(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    engine::ResetWorld();
    engine::gpu::Queue::Flush();
    state.ResumeTiming();
    MakePanel(static_cast<int>(state.range(0)));
    Frame();
    Drawn();
  }
  Counters(state);
}

// The bare program from nothing: its program, its textures from the same
// pixels, its buffer, its first frame.
void BM_BareSetUp(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  Quads q;
  if (!TakeQuads(q)) {
    state.SkipWithError("the panel drew nothing");
    return;
  }
  for (auto _ : state) {
    Bare b;
    SetUpBare(b, q);
    DrawBare(b);
    state.PauseTiming();
    FreeBare(b);
    state.ResumeTiming();
  }
}

// ---- frames nobody reads, and captured ones ----------------------------------

void BM_PanelUnread(benchmark::State& state) {
  BuildPanel(static_cast<int>(state.range(0)));
  Warm();
  const int before = engine::RenderTargets::readBacks();
  for (auto _ : bench::Counted(state)) {
    Change();
    Frame();
  }
  state.counters["readbacks/iter"] = benchmark::Counter(
      static_cast<double>(engine::RenderTargets::readBacks() - before) / static_cast<double>(state.iterations()));
  state.counters["waiting"] = static_cast<double>(engine::gpu::Queue::pending());
}

void BM_PanelCaptured(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  const int before = engine::RenderTargets::readBacks();
  std::uint32_t sum = 0;
  for (auto _ : state) {
    Change();
    Frame();
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    sum += screen.GetPixel(kW / 2, kH / 2).r + screen.GetPixel(1, 1).g;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["readbacks/iter"] = benchmark::Counter(
      static_cast<double>(engine::RenderTargets::readBacks() - before) / static_cast<double>(state.iterations()));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_PanelFrame)->Apply(Sizes);
BENCHMARK(BM_BareQuads)->Apply(Sizes);
BENCHMARK(BM_PanelUnchanged)->Apply(Sizes);
BENCHMARK(BM_PanelBatchesAlone)->Apply(Sizes);
BENCHMARK(BM_PanelSetUp)->Apply(Sizes)->Iterations(20);
BENCHMARK(BM_BareSetUp)->Apply(Sizes)->Iterations(20);
BENCHMARK(BM_PanelUnread)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PanelCaptured)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

ZQ_BENCH_RATIO(BM_PanelFrame/50/real_time, BM_BareQuads/50/real_time);
ZQ_BENCH_RATIO(BM_PanelFrame/200/real_time, BM_BareQuads/200/real_time);
ZQ_BENCH_RATIO(BM_PanelFrame/1000/real_time, BM_BareQuads/1000/real_time);
ZQ_BENCH_RATIO(BM_PanelUnchanged/50/real_time, BM_PanelBatchesAlone/50/real_time);
ZQ_BENCH_RATIO(BM_PanelUnchanged/200/real_time, BM_PanelBatchesAlone/200/real_time);
ZQ_BENCH_RATIO(BM_PanelUnchanged/1000/real_time, BM_PanelBatchesAlone/1000/real_time);
ZQ_BENCH_RATIO(BM_PanelSetUp/50/iterations:20/real_time, BM_BareSetUp/50/iterations:20/real_time);
ZQ_BENCH_RATIO(BM_PanelSetUp/200/iterations:20/real_time, BM_BareSetUp/200/iterations:20/real_time);
ZQ_BENCH_RATIO(BM_PanelSetUp/1000/iterations:20/real_time, BM_BareSetUp/1000/iterations:20/real_time);

}  // namespace

ZQ_BENCH_MAIN();
