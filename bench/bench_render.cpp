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
//   texture of the frame's quads, uploaded once; waited for. Its picture is
//   first compared with the client's, pixel by pixel (`pixels_differing`,
//   `worst_channel`, of `lit_pixels` not black): a bare frame that drew
//   something else would not be a fair reference.
// - BM_PanelUnchanged: a frame where nothing changed, drawn as above.
// - BM_PanelBatchesAlone: the frame's recorded drawing (the canvases' kept
//   batches) run on the device again and again, nothing recorded.
// - BM_PanelUnchangedInTurns: the two above in turns in one loop, each after
//   a step, so that the device's drift from run to run (some 5%, more than an
//   unchanged step) falls on both alike: the ratio of the two is its counter.
// - BM_PanelSetUp and BM_BareSetUp: a panel built from nothing and its first
//   frame drawn (its glyphs drawn into the atlas, its geometry uploaded),
//   against the bare program's compiling, textures, buffer and first draw.
// - BM_PanelUnread: a frame nobody reads (its recording alone), and
//   BM_PanelUnreadUnchanged one where nothing changed either.
// - BM_PanelCaptured: a frame and a read of the screen's pixels, as a
//   capture does.
// - BM_PileFrame: a frame nobody reads of 500, 5000 or 20000 icons of four
//   textures in turn, stacked on one spot (layout 1), scattered about it (2)
//   or spread apart (0), whose top icon changes its picture: the canvas's
//   batches are made anew each frame.
// - BM_SiblingFrame: a frame nobody reads of a list of 500, 5000 or 20000
//   icons under one content object, in which the list's order changes: its
//   first row goes last (`moved`), or its first row is destroyed and a new
//   one added at the end (`replaced`): the canvas's drawing order is made anew.
// - BM_ListCleared: a list of 500, 5000 or 20000 rows under one content
//   object destroyed row by row in one frame, first row first, and that frame.
// - BM_LiveLeft: 500, 5000 or 20000 rows each with a nested canvas, a canvas
//   group, a mask, a rect mask, a button, a layout group or a size fitter,
//   hidden or destroyed, all or one in ten, in one frame; or as many mesh
//   renderers of a scene destroyed, or animators hidden or destroyed; against
//   BM_PlainRowsCleared, a plain vector of as many plain rows cleared.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/gpu_context.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/alloc_counter.h"
#include "support/bare_gl.h"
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

// The calling thread's CPU time, for the split of a frame's between the
// step (the engine's part) and the drawing run on the device.
double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Split {
  double step = 0.0, device = 0.0;
  void Report(benchmark::State& state) const {
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["step_cpu_us"] = step / n;
    state.counters["device_cpu_us"] = device / n;
  }
};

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
  Split split;
  for (auto _ : bench::Counted(state)) {
    const double a = ThreadCpuUs();
    Change();
    Frame();
    const double b = ThreadCpuUs();
    Drawn();
    split.step += b - a;
    split.device += ThreadCpuUs() - b;
  }
  split.Report(state);
  Counters(state);
  state.counters["glyphs/iter"] =
      benchmark::Counter(static_cast<double>(engine::GlyphAtlas::Get().rasterizations() - glyphsBefore) /
                         static_cast<double>(state.iterations()));
}

// A frame where nothing changed, drawn, waited for.
void BM_PanelUnchanged(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  Split split;
  for (auto _ : bench::Counted(state)) {
    const double a = ThreadCpuUs();
    Frame();
    const double b = ThreadCpuUs();
    Drawn();
    split.step += b - a;
    split.device += ThreadCpuUs() - b;
  }
  split.Report(state);
  Counters(state);
}

// The last frame's recorded drawing run again: the kept batches alone.
void BM_PanelBatchesAlone(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  Frame();
  std::vector<const engine::gpu::Command*> commands;
  for (std::size_t i = 0; i < engine::gpu::Queue::pending(); ++i) commands.push_back(&engine::gpu::Queue::PendingAt(i));
  Split split;
  for (auto _ : bench::Counted(state)) {
    const double b = ThreadCpuUs();
    for (const engine::gpu::Command* c : commands) engine::gpu::Execute(*c);
    engine::gpu::Finish();
    split.device += ThreadCpuUs() - b;
  }
  split.Report(state);
  std::size_t batches = 0;
  for (const engine::gpu::Command* c : commands)
    for (const auto& g : c->canvases) batches += g->batches.size();
  state.counters["batches"] = static_cast<double>(batches);
  engine::gpu::Queue::Flush();
}

// An unchanged frame (its step and its drawing) and, after another such
// step, that frame's recording run alone, in turns: a sum of each.
void BM_PanelUnchangedInTurns(benchmark::State& state) {
  if (NoGpu(state)) return;
  BuildPanel(static_cast<int>(state.range(0)));
  Frame();
  Drawn();
  double frameCpu = 0.0, aloneCpu = 0.0, frameReal = 0.0, aloneReal = 0.0;
  auto realUs = [] {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  for (auto _ : bench::Counted(state)) {
    double c = ThreadCpuUs(), r = realUs();
    Frame();
    Drawn();
    frameCpu += ThreadCpuUs() - c;
    frameReal += realUs() - r;
    // The next frame's step, then its recording run alone and waited for;
    // its own drawing after that is not timed.
    Frame();
    c = ThreadCpuUs();
    r = realUs();
    for (std::size_t i = 0; i < engine::gpu::Queue::pending(); ++i)
      engine::gpu::Execute(engine::gpu::Queue::PendingAt(i));
    engine::gpu::Finish();
    aloneCpu += ThreadCpuUs() - c;
    aloneReal += realUs() - r;
    Drawn();
  }
  const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["frame_cpu_us"] = frameCpu / n;
  state.counters["alone_cpu_us"] = aloneCpu / n;
  state.counters["ratio_cpu"] = aloneCpu > 0.0 ? frameCpu / aloneCpu : 0.0;
  state.counters["ratio_real"] = aloneReal > 0.0 ? frameReal / aloneReal : 0.0;
  Counters(state);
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
  b.program = bench::LinkBareProgram({kBareVertex}, {kBareFragment});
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
  // The two draw the same picture: the panel's frame as the client drew it,
  // read back, against the bare program's, pixel by pixel.
  {
    Frame();
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    DrawBare(b);
    const bench::PictureMatch m = bench::MatchPictures(screen, b.framebuffer, kW, kH, engine::Color32{0, 0, 0, 255});
    state.counters["pixels_differing"] = m.differing;
    state.counters["worst_channel"] = m.worst;
    state.counters["lit_pixels"] = m.drawn;
    if (m.differing > 0) state.SkipWithError("the bare program's picture is not the client's");
  }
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

// A frame where nothing changed that nobody reads: the step alone.
void BM_PanelUnreadUnchanged(benchmark::State& state) {
  BuildPanel(static_cast<int>(state.range(0)));
  for (auto _ : bench::Counted(state)) Frame();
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

// ---- many graphics on one spot, and as many spread apart ---------------------

// A texture of one colour, for a pile's looks.
std::shared_ptr<engine::Texture2D> Plain(engine::Color32 c, const std::string& name) {
  auto tex = std::make_shared<engine::Texture2D>(4, 4, engine::TextureFormat::RGBA32, false, name);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, c);
  tex->Apply();
  return tex;
}

struct Pile {
  std::vector<std::shared_ptr<engine::Texture2D>> textures;
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  engine::Image* top = nullptr;
  int frame = 0;
};

Pile& PileOf() {
  static Pile p;
  return p;
}

// How a pile's icons stand: spread apart in a grid over the screen, each a
// little smaller than its place; all on one spot at the screen's centre
// (48 x 48, a pile of item icons); or scattered about that spot, of sizes
// from 8 to 64, some covering others, some in part, some not at all.
enum Layout { kSpread = 0, kStacked = 1, kScattered = 2 };

// A scatter of the same every run: whole numbers in [lo, hi].
int Scattered(int i, int salt, int lo, int hi) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(salt) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return lo + static_cast<int>(h % static_cast<std::uint32_t>(hi - lo + 1));
}

// `graphics` icons of four textures in turn on one canvas, laid out as `layout` says.
void MakePile(int graphics, int layout) {
  engine::ResetWorld();
  engine::Screen::SetResolution(kW, kH);
  Pile& p = PileOf();
  p = Pile{};
  const engine::Color32 colours[4] = {{230, 60, 60, 255}, {60, 200, 80, 255}, {70, 90, 230, 255}, {230, 210, 60, 255}};
  for (int i = 0; i < 4; ++i) {
    p.textures.push_back(Plain(colours[i], "PileLook" + std::to_string(i)));
    auto s = std::make_shared<engine::Sprite>("PileLook" + std::to_string(i));
    s->textureAsset = p.textures.back();
    s->rect = {0.0f, 0.0f, 4.0f, 4.0f};
    p.sprites.push_back(s);
  }
  auto* cam = GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.1f, 0.1f, 0.15f, 1.0f};
  GameObject* root = GameObject::Create("Canvas", true);
  root->AddComponent<engine::Canvas>();
  const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(graphics * 1300.0 / 720.0))));
  const int rows = (graphics + columns - 1) / columns;
  const float cw = 1300.0f / static_cast<float>(columns), ch = 720.0f / static_cast<float>(rows);
  for (int i = 0; i < graphics; ++i) {
    engine::Image* img = nullptr;
    if (layout == kStacked) {
      img = Img(root, "Icon", kW / 2.0f - 24.0f, kH / 2.0f - 24.0f, 48.0f, 48.0f, {1, 1, 1, 1});
    } else if (layout == kScattered) {
      const auto w = static_cast<float>(Scattered(i, 3, 8, 64)), h = static_cast<float>(Scattered(i, 4, 8, 64));
      img = Img(root, "Icon", kW / 2.0f + static_cast<float>(Scattered(i, 1, -50, 50)) - w / 2.0f,
                kH / 2.0f + static_cast<float>(Scattered(i, 2, -50, 50)) - h / 2.0f, w, h, {1, 1, 1, 1});
    } else {
      img = Img(root, "Icon", 17.0f + cw * static_cast<float>(i % columns),
                15.0f + ch * static_cast<float>(i / columns), cw * 0.8f, ch * 0.8f, {1, 1, 1, 1});
    }
    img->set_sprite(p.sprites[static_cast<std::size_t>(i % 4)]);
    p.top = img;
  }
}

// The last icon's picture changes (another of the four textures): its look
// changed, so the canvas's batches are made anew.
void ChangePile() {
  Pile& p = PileOf();
  ++p.frame;
  p.top->set_sprite(p.sprites[static_cast<std::size_t>(p.frame % 4)]);
}

// A frame nobody reads in which the pile's top icon changed its picture: the
// step alone (the canvas's meshes and the recording, its batches made anew).
void BM_PileFrame(benchmark::State& state) {
  MakePile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (int i = 0; i < 8; ++i) {
    ChangePile();
    Frame();
  }
  for (auto _ : bench::Counted(state)) {
    ChangePile();
    Frame();
  }
  // The batches of the pile as it was made (the top icon in its own look
  // again), whatever look the loop left it in.
  const int graphics = static_cast<int>(state.range(0));
  PileOf().top->set_sprite(PileOf().sprites[static_cast<std::size_t>((graphics - 1) % 4)]);
  Frame();
  std::size_t batches = 0;
  for (std::size_t i = 0; i < engine::gpu::Queue::pending(); ++i)
    for (const auto& g : engine::gpu::Queue::PendingAt(i).canvases) batches += g->batches.size();
  state.counters["graphics"] = static_cast<double>(state.range(0));
  state.counters["batches"] = static_cast<double>(batches);
  state.counters["drawn"] = static_cast<double>(engine::RenderLog::uiDraws().size());
  engine::gpu::Queue::Flush();
}

// ---- a long list under one content object whose order changes -------------

struct List {
  std::shared_ptr<engine::Texture2D> texture;
  std::shared_ptr<engine::Sprite> sprite;
  GameObject* content = nullptr;
  int rows = 0, made = 0;
};

List& ListOf() {
  static List l;
  return l;
}

// One row of the list: an icon in the cell of its number in a grid over the screen.
void AddRow(List& l) {
  const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(l.rows * 1300.0 / 720.0))));
  const int gridRows = (l.rows + columns - 1) / columns;
  const float cw = 1300.0f / static_cast<float>(columns), ch = 720.0f / static_cast<float>(gridRows);
  const int i = l.made++ % l.rows;
  engine::Image* img = Img(l.content, "Row", 17.0f + cw * static_cast<float>(i % columns),
                           15.0f + ch * static_cast<float>(i / columns), cw * 0.8f, ch * 0.8f, {1, 1, 1, 1});
  img->set_sprite(l.sprite);
}

// `rows` icons of one texture under one content object on one canvas.
void MakeList(int rows) {
  engine::ResetWorld();
  engine::Screen::SetResolution(kW, kH);
  List& l = ListOf();
  l = List{};
  l.rows = rows;
  l.texture = Plain({60, 200, 80, 255}, "ListLook");
  l.sprite = std::make_shared<engine::Sprite>("ListLook");
  l.sprite->textureAsset = l.texture;
  l.sprite->rect = {0.0f, 0.0f, 4.0f, 4.0f};
  auto* cam = GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  GameObject* root = GameObject::Create("Canvas", true);
  root->AddComponent<engine::Canvas>();
  l.content = Rect(root, "Content", 0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH));
  for (int i = 0; i < rows; ++i) AddRow(l);
}

enum ListChange { kMoved = 0, kReplaced = 1 };

void ChangeList(int change) {
  List& l = ListOf();
  engine::Transform* first = l.content->transform()->GetChild(0);
  if (change == kMoved) {
    first->SetAsLastSibling();
  } else {
    engine::Object::Destroy(first->gameObject());
    AddRow(l);
  }
}

// A frame nobody reads in which the list's order changed: the step alone.
void BM_SiblingFrame(benchmark::State& state) {
  const int change = static_cast<int>(state.range(1));
  MakeList(static_cast<int>(state.range(0)));
  for (int i = 0; i < 8; ++i) {
    ChangeList(change);
    Frame();
  }
  for (auto _ : bench::Counted(state)) {
    ChangeList(change);
    Frame();
  }
  state.counters["graphics"] = static_cast<double>(ListOf().content->transform()->childCount());
  engine::gpu::Queue::Flush();
}

// A list emptied in one frame, row by row from the first (a chat log or an
// item grid cleared before it is filled again), and that frame: the rows'
// deferred destruction at the frame's end. The list is made anew, untimed,
// before each.
void BM_ListCleared(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    MakeList(rows);
    Frame();
    Frame();
    state.ResumeTiming();
    engine::Transform* content = ListOf().content->transform();
    for (int i = 0; i < content->childCount(); ++i) engine::Object::Destroy(content->GetChild(i)->gameObject());
    Frame();
  }
  state.counters["left"] = static_cast<double>(ListOf().content->transform()->childCount());
  engine::gpu::Queue::Flush();
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_PanelFrame)->Apply(Sizes);
BENCHMARK(BM_BareQuads)->Apply(Sizes);
BENCHMARK(BM_PanelUnchanged)->Apply(Sizes);
BENCHMARK(BM_PanelBatchesAlone)->Apply(Sizes);
BENCHMARK(BM_PanelUnchangedInTurns)->Apply(Sizes);
BENCHMARK(BM_PanelSetUp)->Apply(Sizes)->Iterations(20);
BENCHMARK(BM_BareSetUp)->Apply(Sizes)->Iterations(20);
BENCHMARK(BM_PanelUnread)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PanelUnreadUnchanged)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PanelCaptured)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PileFrame)
    ->ArgsProduct({{500, 5000, 20000}, {kStacked, kScattered, kSpread}})
    ->ArgNames({"graphics", "layout"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK(BM_SiblingFrame)
    ->ArgsProduct({{500, 5000, 20000}, {kMoved, kReplaced}})
    ->ArgNames({"graphics", "change"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ListCleared)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();

ZQ_BENCH_RATIOS(BM_PanelFrame, BM_BareQuads, "50/real_time", "200/real_time", "1000/real_time");
ZQ_BENCH_RATIOS(BM_PanelUnchanged, BM_PanelBatchesAlone, "50/real_time", "200/real_time", "1000/real_time");
ZQ_BENCH_RATIOS(BM_PanelSetUp, BM_BareSetUp,
                "50/iterations:20/real_time", "200/iterations:20/real_time", "1000/iterations:20/real_time");

}  // namespace

// ---- the scene's meshes ------------------------------------------------------
// A scene of N cubes (100, 1,000, 5,000) of 10 lit materials (five colours,
// and five colours over one of five textures) in a block before a camera at
// 1280x720, made in an order that mixes the materials and turned each its
// own way, under a sun and an ambient colour; against a bare OpenGL ES
// program written here that draws the same cubes (its own shader, cube
// buffers and textures, the cubes' model matrices copied out) sorted by
// material, into a framebuffer of its own. Each frame of either waits for the
// device. Also: the engine's frame split into its recording (a frame nobody
// reads) and its drawing (the flush of a recorded frame), and the set-up and
// first frame of each.
namespace {
namespace scene_rows {

constexpr int kSceneW = 1280, kSceneH = 720, kMaterials = 10, kTextures = 5;

engine::Color MaterialColour(int m) {
  return {0.35f + 0.06f * static_cast<float>(m), 0.9f - 0.07f * static_cast<float>(m),
          0.3f + 0.05f * static_cast<float>(m % 4), 1.0f};
}

// A 32 x 32 texture of stripes, its own per index.
std::vector<engine::Color32> StripePixels(int t) {
  std::vector<engine::Color32> px(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool on = ((x + y * (t + 1)) / 4) % 2 == 0;
      const auto v = static_cast<std::uint8_t>(on ? 255 : 120 + 20 * t);
      px[static_cast<std::size_t>(y * 32 + x)] = {v, static_cast<std::uint8_t>(255 - 30 * t), v, 255};
    }
  return px;
}

struct SceneInfo {
  engine::Matrix4x4 viewProjection{1.0f};
  engine::Color ambient{0.0f}, background{0.0f};
  engine::Vector3 lightDirection{0.0f, 0.0f, 1.0f};
  engine::Color lightColour{1.0f};
  std::vector<engine::Matrix4x4> models;  // a cube's each
  std::vector<int> materials;             // its material
};

// The cube's place among n: a block 25 wide, 14 high and as deep as it takes.
engine::Vector3 CubeAt(int i) {
  const int col = i % 25, row = (i / 25) % 14, layer = i / 350;
  return {-8.0f + 0.66f * static_cast<float>(col), -4.3f + 0.66f * static_cast<float>(row),
          0.9f * static_cast<float>(layer)};
}

// Builds the scene in the engine and steps it once; what the bare program needs to draw it too.
// With `lent`, every fourth cube takes a blended tint as a second material
// (the bare program knows nothing of it).
SceneInfo BuildScene(int n, bool lent = false) {
  engine::ResetWorld();
  engine::Screen::SetResolution(kSceneW, kSceneH);
  SceneInfo info;
  GameObject* camObj = GameObject::Create("Main");
  camObj->transform()->SetPosition({0.0f, 0.0f, -12.0f});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = info.background = {0.3f, 0.45f, 0.65f, 1.0f};
  GameObject* sun = GameObject::Create("Sun");
  sun->transform()->SetEulerAngles({40.0f, 30.0f, 0.0f});
  auto* light = sun->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  light->color = {1.0f, 0.95f, 0.9f, 1.0f};
  light->intensity = 0.8f;
  info.ambient = {0.25f, 0.25f, 0.3f, 1.0f};
  engine::RenderSettings::set_ambientLight(info.ambient);
  static std::vector<std::shared_ptr<engine::Texture2D>> textures;
  textures.clear();
  for (int t = 0; t < kTextures; ++t) {
    auto tex = std::make_shared<engine::Texture2D>(32, 32, engine::TextureFormat::RGBA32, false,
                                                   "BenchStripes" + std::to_string(t));
    const std::vector<engine::Color32> px = StripePixels(t);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) tex->SetPixel(x, y, px[static_cast<std::size_t>(y * 32 + x)]);
    textures.push_back(tex);
  }
  std::vector<std::shared_ptr<engine::Material>> materials;
  for (int m = 0; m < kMaterials; ++m) {
    auto mat = std::make_shared<engine::Material>("BenchMaterial" + std::to_string(m), "Standard");
    mat->SetColor("_Color", MaterialColour(m));
    if (m >= kMaterials - kTextures) mat->SetTexture("_MainTex", "BenchStripes" + std::to_string(m - kTextures));
    materials.push_back(mat);
  }
  auto tint = std::make_shared<engine::Material>("BenchTint", "Standard");
  tint->SetColor("_Color", {0.3f, 0.85f, 1.0f, 0.4f});
  tint->set_renderQueue(3000);
  const std::shared_ptr<engine::Mesh> cube = engine::Mesh::BuiltIn("Cube");
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("Cube");
    go->transform()->SetPosition(CubeAt(i));
    go->transform()->SetEulerAngles({static_cast<float>((i * 37) % 90), static_cast<float>((i * 53) % 180), 0.0f});
    go->transform()->SetLocalScale(engine::Vector3(0.4f));
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(cube);
    const int m = (i * 7 + i / 10) % kMaterials;
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->set_sharedMaterial(materials[static_cast<std::size_t>(m)]);
    if (lent && i % 4 == 0) r->set_sharedMaterials({materials[static_cast<std::size_t>(m)], tint});
    info.models.push_back(go->transform()->localToWorldMatrix());
    info.materials.push_back(m);
  }
  info.viewProjection = cam->projectionMatrix() * cam->worldToCameraMatrix();
  info.lightDirection = sun->transform()->forward();
  info.lightColour = light->color * light->intensity;
  Frame();
  engine::gpu::Queue::Flush();
  engine::gpu::Finish();
  return info;
}

// The engine's frame: the step records the camera's pass, the flush runs it,
// the device finishes.
void BM_SceneFrame(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  BuildScene(n);
  for (int i = 0; i < 5; ++i) {
    Frame();
    engine::gpu::Queue::Flush();
  }
  for (auto _ : bench::Counted(state)) {
    Frame();
    engine::gpu::Queue::Flush();
    engine::gpu::Finish();
  }
  state.counters["meshes"] = n;
}
BENCHMARK(BM_SceneFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame's drawing alone: the step untimed, then the flush that
// runs the recorded pass and the wait for the device.
void BM_SceneFrameRun(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  BuildScene(n);
  for (int i = 0; i < 5; ++i) {
    Frame();
    engine::gpu::Queue::Flush();
  }
  bench::AllocationCounts counted;
  for (auto _ : state) {
    state.PauseTiming();
    Frame();
    state.ResumeTiming();
    const bench::AllocationCounts before = bench::Allocations();
    engine::gpu::Queue::Flush();
    engine::gpu::Finish();
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
  state.counters["meshes"] = n;
}
BENCHMARK(BM_SceneFrameRun)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame's step alone in a frame the device has just drawn: the
// flush and the wait untimed, then the step that records the next frame
// (the recording with the device's work between it and the last one).
// `lent`: a quarter of the cubes draw a second, blended material.
void StepFrames(benchmark::State& state, bool lent) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  BuildScene(n, lent);
  for (int i = 0; i < 5; ++i) {
    Frame();
    engine::gpu::Queue::Flush();
  }
  bench::AllocationCounts counted;
  for (auto _ : state) {
    state.PauseTiming();
    engine::gpu::Queue::Flush();
    engine::gpu::Finish();
    state.ResumeTiming();
    const bench::AllocationCounts before = bench::Allocations();
    Frame();
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
  state.counters["meshes"] = n;
}
void BM_SceneFrameStep(benchmark::State& state) { StepFrames(state, false); }
BENCHMARK(BM_SceneFrameStep)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_SceneFrameStepLent(benchmark::State& state) { StepFrames(state, true); }
BENCHMARK(BM_SceneFrameStepLent)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame with one more mesh, a plane of 11 x 11 vertices whose
// vertices are written anew every frame (a wave running over it): each
// frame records and draws its new shape, which takes a snapshot of the
// mesh's arrays that the device uploads.
void BM_SceneFrameEditedMesh(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  BuildScene(n);
  auto wave = engine::Mesh::Instance(*engine::Mesh::BuiltIn("Plane"));
  wave->MarkDynamic();
  GameObject* go = GameObject::Create("Wave");
  go->transform()->SetPosition({0.0f, -3.0f, -4.0f});
  go->transform()->SetEulerAngles({-60.0f, 0.0f, 0.0f});
  go->transform()->SetLocalScale(engine::Vector3(0.5f));
  go->AddComponent<engine::MeshFilter>()->set_sharedMesh(wave);
  go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(
      std::make_shared<engine::Material>("WaveMaterial", "Standard"));
  std::vector<engine::Vector3> vertices = wave->vertices();
  int frame = 0;
  auto edit = [&] {
    ++frame;
    for (engine::Vector3& v : vertices) v.y = 0.3f * std::sin(0.8f * v.x + 0.2f * static_cast<float>(frame));
    wave->SetVertices(vertices);
  };
  for (int i = 0; i < 5; ++i) {
    edit();
    Frame();
    engine::gpu::Queue::Flush();
  }
  for (auto _ : bench::Counted(state)) {
    edit();
    Frame();
    engine::gpu::Queue::Flush();
    engine::gpu::Finish();
  }
  state.counters["meshes"] = n + 1;
}
BENCHMARK(BM_SceneFrameEditedMesh)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame nobody reads: the recording alone (the next frame drops it).
void BM_SceneFrameUnread(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BuildScene(n);
  for (int i = 0; i < 5; ++i) Frame();
  for (auto _ : bench::Counted(state)) Frame();
  state.counters["meshes"] = n;
}
BENCHMARK(BM_SceneFrameUnread)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

const char* kSceneBareVertex = R"(#version 300 es
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
out vec3 vNormal;
out vec2 vUv;
void main() {
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
}
)";
const char* kSceneBareFragment = R"(#version 300 es
precision highp float;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec4 uLightColor;
uniform vec4 uAmbient;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec4 c = uColor * texture(uTexture, vUv);
  c.rgb *= uAmbient.rgb + uLightColor.rgb * max(dot(normalize(vNormal), -uLightDirection), 0.0);
  fragColor = c;
}
)";

// The bare program's own cube: 24 vertices (position, normal, uv), each
// face's two triangles clockwise seen from outside in the engine's
// left-handed world.
void CubeArrays(std::vector<float>& vertices, std::vector<std::uint16_t>& indices) {
  const engine::Vector3 axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const auto& [n, u, v] : axes) {
    const auto base = static_cast<std::uint16_t>(vertices.size() / 8);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners) {
      const engine::Vector3 p = 0.5f * (n + c[0] * u + c[1] * v);
      vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, 0.5f * (c[0] + 1), 0.5f * (c[1] + 1)});
    }
    for (int k : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<std::uint16_t>(base + k));
  }
}

struct SceneBare {
  GLuint program = 0, vao = 0, vertexBuffer = 0, indexBuffer = 0, framebuffer = 0, colour = 0, depth = 0, white = 0;
  GLint viewProjection = -1, model = -1, normalMatrix = -1, color = -1, sampler = -1, lightDirection = -1,
        lightColor = -1, ambient = -1;
  GLsizei indexCount = 0;
  GLuint textures[kTextures] = {};
  SceneInfo info;
  // The cubes by material: their model and normal matrices.
  struct Draw {
    engine::Matrix4x4 model;
    glm::mat3 normal;
  };
  std::vector<Draw> byMaterial[kMaterials];
};

bool SetUpSceneBare(SceneBare& b) {
  b.program = bench::LinkBareProgram({kSceneBareVertex}, {kSceneBareFragment});
  if (!b.program) return false;
  auto at = [&](const char* name) { return glGetUniformLocation(b.program, name); };
  b.viewProjection = at("uViewProjection");
  b.model = at("uModel");
  b.normalMatrix = at("uNormalMatrix");
  b.color = at("uColor");
  b.sampler = at("uTexture");
  b.lightDirection = at("uLightDirection");
  b.lightColor = at("uLightColor");
  b.ambient = at("uAmbient");
  std::vector<float> vertices;
  std::vector<std::uint16_t> indices;
  CubeArrays(vertices, indices);
  b.indexCount = static_cast<GLsizei>(indices.size());
  glGenVertexArrays(1, &b.vao);
  glBindVertexArray(b.vao);
  glGenBuffers(1, &b.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(6 * sizeof(float)));
  glGenBuffers(1, &b.indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  glGenTextures(1, &b.white);
  glBindTexture(GL_TEXTURE_2D, b.white);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glGenTextures(kTextures, b.textures);
  for (int t = 0; t < kTextures; ++t) {
    glBindTexture(GL_TEXTURE_2D, b.textures[t]);
    const std::vector<engine::Color32> px = StripePixels(t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  for (auto& list : b.byMaterial) list.clear();
  for (std::size_t i = 0; i < b.info.models.size(); ++i)
    b.byMaterial[b.info.materials[i]].push_back(
        {b.info.models[i], glm::transpose(glm::inverse(glm::mat3(b.info.models[i])))});
  glGenTextures(1, &b.colour);
  glBindTexture(GL_TEXTURE_2D, b.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSceneW, kSceneH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &b.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, b.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSceneW, kSceneH);
  glGenFramebuffers(1, &b.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, b.depth);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void TearDownSceneBare(SceneBare& b) {
  glDeleteFramebuffers(1, &b.framebuffer);
  glDeleteRenderbuffers(1, &b.depth);
  glDeleteTextures(1, &b.colour);
  glDeleteTextures(kTextures, b.textures);
  glDeleteTextures(1, &b.white);
  glDeleteBuffers(1, &b.vertexBuffer);
  glDeleteBuffers(1, &b.indexBuffer);
  glDeleteVertexArrays(1, &b.vao);
  glDeleteProgram(b.program);
}

// One frame: the clear, then material by material its colour and texture
// and cube by cube its matrices and the draw; the device waited for.
void DrawSceneBare(const SceneBare& b) {
  glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
  glViewport(0, 0, kSceneW, kSceneH);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(b.info.background.r, b.info.background.g, b.info.background.b, b.info.background.a);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glUseProgram(b.program);
  glBindVertexArray(b.vao);
  glUniformMatrix4fv(b.viewProjection, 1, GL_FALSE, &b.info.viewProjection[0][0]);
  const engine::Vector3& l = b.info.lightDirection;
  glUniform3f(b.lightDirection, l.x, l.y, l.z);
  glUniform4f(b.lightColor, b.info.lightColour.r, b.info.lightColour.g, b.info.lightColour.b, 1.0f);
  glUniform4f(b.ambient, b.info.ambient.r, b.info.ambient.g, b.info.ambient.b, 1.0f);
  glUniform1i(b.sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);
  for (int m = 0; m < kMaterials; ++m) {
    const engine::Color c = MaterialColour(m);
    glUniform4f(b.color, c.r, c.g, c.b, c.a);
    glBindTexture(GL_TEXTURE_2D, m >= kMaterials - kTextures ? b.textures[m - (kMaterials - kTextures)] : b.white);
    for (const SceneBare::Draw& d : b.byMaterial[m]) {
      glUniformMatrix4fv(b.model, 1, GL_FALSE, &d.model[0][0]);
      glUniformMatrix3fv(b.normalMatrix, 1, GL_FALSE, &d.normal[0][0]);
      glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
  }
  glDisable(GL_CULL_FACE);
  glFinish();
}

void BM_SceneBare(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  SceneBare b;
  b.info = BuildScene(n);
  if (!SetUpSceneBare(b)) {
    state.SkipWithError("the bare program could not be set up");
    return;
  }
  // The two draw the same picture: the engine's frame of the scene, read
  // back, against the bare program's, pixel by pixel (their shaders are
  // each their own: the cubes' edges may fall a pixel apart).
  {
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    DrawSceneBare(b);
    // The camera's clear colour, where no cube stands.
    const bench::PictureMatch m = bench::MatchPictures(screen, b.framebuffer, kSceneW, kSceneH, screen.GetPixel(0, 0));
    state.counters["pixels_differing"] = m.differing;
    state.counters["worst_channel"] = m.worst;
    state.counters["drawn_pixels"] = m.drawn;
  }
  for (int i = 0; i < 5; ++i) DrawSceneBare(b);
  for (auto _ : bench::Counted(state)) DrawSceneBare(b);
  TearDownSceneBare(b);
  state.counters["meshes"] = n;
}
BENCHMARK(BM_SceneBare)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The set-up and the first frame: the engine's objects made and the first
// frame drawn (which uploads the cube and the textures), the last
// iteration's world gone before, untimed.
void BM_SceneSetUp(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  bench::AllocationCounts counted;
  for (auto _ : state) {
    state.PauseTiming();
    engine::ResetWorld();
    engine::gpu::Queue::Flush();
    state.ResumeTiming();
    const bench::AllocationCounts before = bench::Allocations();
    BuildScene(n);
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
  state.counters["meshes"] = n;
}
BENCHMARK(BM_SceneSetUp)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The bare program's: its program, buffers, textures and framebuffer made
// and its first frame drawn, from the cubes' matrices (copied out of the
// engine's scene beforehand); all of it deleted again, untimed.
void BM_SceneBareSetUp(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const SceneInfo info = BuildScene(n);
  bench::AllocationCounts counted;
  for (auto _ : state) {
    const bench::AllocationCounts before = bench::Allocations();
    SceneBare b;
    b.info = info;
    if (!SetUpSceneBare(b)) {
      state.SkipWithError("the bare program could not be set up");
      return;
    }
    DrawSceneBare(b);
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
    state.PauseTiming();
    TearDownSceneBare(b);
    glFinish();
    state.ResumeTiming();
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
  state.counters["meshes"] = n;
}
BENCHMARK(BM_SceneBareSetUp)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

ZQ_BENCH_RATIOS(BM_SceneFrame, BM_SceneBare, "100/real_time", "1000/real_time", "5000/real_time");
ZQ_BENCH_RATIOS(BM_SceneFrameRun, BM_SceneBare, "100/real_time", "1000/real_time", "5000/real_time");
ZQ_BENCH_RATIOS(BM_SceneSetUp, BM_SceneBareSetUp, "100/real_time", "1000/real_time", "5000/real_time");

// ---- live lists left by many at once --------------------------------------
// A frame in which many of one kind leave the lists the renderer reads: the
// rows of a list (icons under one content object, as BM_SiblingFrame's) each
// with a nested canvas, a canvas group, a mask, a rect mask, a button, a
// layout group or a size fitter, hidden (SetActive(false), as a recycling
// list hides its rows) or destroyed (a chat log cleared); or a scene's mesh
// renderers destroyed, or its animators hidden or destroyed (a scene switch).
// All of them, or one in ten, then the frame whose end destroys them. The
// reference: a plain vector of as many rows of plain objects of the same
// sizes, cleared.

enum LiveKind {
  kCanvasKind = 0,
  kGroupKind = 1,
  kMaskKind = 2,
  kRectMaskKind = 3,
  kRendererKind = 4,
  kButtonKind = 5,
  kLayoutKind = 6,
  kFitterKind = 7,
  kAnimatorKind = 8,
};
enum LiveLeave { kHidden = 0, kDestroyed = 1 };
enum LiveShare { kAll = 0, kTenth = 1 };

void AddKind(GameObject* row, int kind) {
  switch (kind) {
    case kCanvasKind:
      row->AddComponent<engine::Canvas>();
      break;
    case kGroupKind:
      row->AddComponent<engine::CanvasGroup>()->alpha = 0.9f;
      break;
    case kMaskKind:
      row->AddComponent<engine::Mask>();
      break;
    case kRectMaskKind:
      row->AddComponent<engine::RectMask2D>();
      break;
    case kButtonKind:
      row->AddComponent<engine::Button>();
      break;
    case kLayoutKind:
      row->AddComponent<engine::HorizontalLayoutGroup>();
      break;
    case kFitterKind:
      row->AddComponent<engine::ContentSizeFitter>();
      break;
    case kAnimatorKind:
      row->AddComponent<engine::Animator>();
      break;
    default:
      break;
  }
}

// The objects that will leave, made anew and two frames drawn.
void MakeLive(int kind, int n, std::vector<GameObject*>& out) {
  out.clear();
  if (kind == kRendererKind || kind == kAnimatorKind) {
    BuildScene(n);
    for (engine::MeshRenderer* r : GameObject::FindObjectsOfType<engine::MeshRenderer>()) {
      out.push_back(r->gameObject());
      AddKind(r->gameObject(), kind);
    }
  } else {
    MakeList(n);
    engine::Transform* content = ListOf().content->transform();
    for (int i = 0; i < content->childCount(); ++i) {
      GameObject* row = content->GetChild(i)->gameObject();
      AddKind(row, kind);
      out.push_back(row);
    }
  }
  Frame();
  Frame();
}

void BM_LiveLeft(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int leave = static_cast<int>(state.range(2));
  const int share = static_cast<int>(state.range(3));
  if ((kind == kRendererKind || kind == kAnimatorKind) && !engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  std::vector<GameObject*> objects;
  objects.reserve(static_cast<std::size_t>(n));
  bench::AllocationCounts counted;
  std::size_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MakeLive(kind, n, objects);
    state.ResumeTiming();
    const bench::AllocationCounts before = bench::Allocations();
    left = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (share == kTenth && i % 10 != 0) continue;
      ++left;
      if (leave == kHidden)
        objects[i]->SetActive(false);
      else
        engine::Object::Destroy(objects[i]);
    }
    Frame();
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
  state.counters["left"] = static_cast<double>(left);
  engine::gpu::Queue::Flush();
}

// What a user writes: the same count of rows of plain objects of the same
// sizes (an object, its transform, an image and a canvas group) in a plain
// vector, cleared.
struct PlainObject {
  std::unique_ptr<unsigned char[]> bytes;
  explicit PlainObject(std::size_t size) : bytes(new unsigned char[size]()) {}
};
void BM_PlainRowsCleared(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::size_t sizes[] = {sizeof(GameObject), sizeof(engine::RectTransform), sizeof(engine::Image),
                               sizeof(engine::CanvasGroup)};
  std::vector<PlainObject> rows;
  bench::AllocationCounts counted;
  for (auto _ : state) {
    state.PauseTiming();
    rows.reserve(static_cast<std::size_t>(n) * 4);
    for (int i = 0; i < n; ++i)
      for (std::size_t size : sizes) rows.emplace_back(size);
    state.ResumeTiming();
    const bench::AllocationCounts before = bench::Allocations();
    rows.clear();
    benchmark::ClobberMemory();
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
}

BENCHMARK(BM_LiveLeft)
    ->ArgsProduct({{kCanvasKind, kGroupKind, kMaskKind, kRectMaskKind}, {500, 5000, 20000}, {kHidden, kDestroyed},
                   {kAll, kTenth}})
    ->ArgsProduct({{kRendererKind}, {500, 5000, 20000}, {kDestroyed}, {kAll, kTenth}})
    ->ArgsProduct({{kButtonKind, kLayoutKind, kFitterKind, kAnimatorKind}, {500, 5000, 20000}, {kHidden, kDestroyed},
                   {kAll, kTenth}})
    ->ArgNames({"kind", "count", "leave", "share"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_PlainRowsCleared)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace scene_rows
}  // namespace

ZQ_BENCH_MAIN();
