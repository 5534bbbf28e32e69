// The renderer on a UI frame of a 1920x1080 screen of about 230 graphics (a
// backdrop, translucent panels, a masked grid of textured icons, a faded
// group of buttons with labels, a paragraph of text, badges), against a bare
// OpenGL ES program in the same process and context that draws the same
// triangles with the same textures (the frame's own vertices and batches,
// copied out, and textures made from the same pixels) into its own
// framebuffer. Both wait for the device to finish. Also: a frame nobody
// reads (the recording alone), a captured frame (one read-back each), and
// the glyphs the atlas draws per frame once warm (none).
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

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

constexpr int kW = 1920, kH = 1080;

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

std::shared_ptr<engine::Texture2D>& Atlas() {
  static std::shared_ptr<engine::Texture2D> atlas;
  return atlas;
}

// A 256 x 256 atlas of 16 icons of 64 x 64 (rings of colour).
void MakeAtlas() {
  auto tex = std::make_shared<engine::Texture2D>(256, 256, engine::TextureFormat::RGBA32, false, "BenchIcons");
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const int cx = x % 64 - 32, cy = y % 64 - 32, r2 = cx * cx + cy * cy;
      const int cell = (y / 64) * 4 + x / 64;
      const auto c = static_cast<std::uint8_t>(40 + cell * 13);
      tex->SetPixel(x, y, r2 < 900 ? engine::Color32{c, static_cast<std::uint8_t>(255 - c), 200, 255}
                                   : engine::Color32{0, 0, 0, r2 < 1024 ? std::uint8_t{128} : std::uint8_t{0}});
    }
  Atlas() = tex;
}

// Returns the number of graphics on the screen.
int BuildScreen() {
  engine::ResetWorld();
  engine::Screen::SetResolution(kW, kH);
  MakeAtlas();
  auto* cam = GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.1f, 0.1f, 0.15f, 1.0f};
  GameObject* root = GameObject::Create("Canvas", true);
  root->AddComponent<engine::Canvas>();
  int n = 0;
  Img(root, "Backdrop", 0, 0, kW, kH, {0.2f, 0.25f, 0.3f, 1.0f});
  ++n;
  for (int i = 0; i < 4; ++i, ++n)
    Img(root, "Panel", 40.0f + 470.0f * static_cast<float>(i), 600, 440, 420, {0.1f, 0.12f, 0.18f, 0.85f});
  GameObject* view = Rect(root, "View", 60, 60, 900, 500);
  view->AddComponent<engine::RectMask2D>();
  std::vector<std::shared_ptr<engine::Sprite>> icons;
  for (int i = 0; i < 16; ++i) {
    auto s = std::make_shared<engine::Sprite>("Icon" + std::to_string(i));
    s->textureAsset = Atlas();
    s->rect = {static_cast<float>(i % 4) * 64.0f, static_cast<float>(i / 4) * 64.0f, 64.0f, 64.0f};
    icons.push_back(s);
  }
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 12; ++col, ++n)
      Img(view, "Icon", 10.0f + 76.0f * static_cast<float>(col), 10.0f + 56.0f * static_cast<float>(row), 64, 48,
          {1.0f, 1.0f, 1.0f, 1.0f})
          ->set_sprite(icons[static_cast<std::size_t>((row * 12 + col) % 16)]);
  GameObject* group = Rect(root, "Buttons", 1000, 60, 880, 500);
  group->AddComponent<engine::CanvasGroup>()->alpha = 0.9f;
  for (int i = 0; i < 40; ++i, ++n) {
    GameObject* b = Rect(group, "Button", 10.0f + 218.0f * static_cast<float>(i % 4),
                         10.0f + 48.0f * static_cast<float>(i / 4), 200, 40);
    b->AddComponent<engine::Image>()->color = {0.2f, 0.45f, 0.85f, i % 2 ? 1.0f : 0.6f};
    auto* label = Rect(b, "Label", 10, 5, 180, 30)->AddComponent<engine::Text>();
    label->fontSize = 20;
    label->set_text("Button " + std::to_string(i));
    ++n;
  }
  auto* para = Rect(root, "Paragraph", 60, 620, 900, 380)->AddComponent<engine::Text>();
  para->fontSize = 24;
  para->set_text(
      "The renderer draws the UI from its meshes: images from their sprites' textures, texts from the glyph "
      "atlas, masks by scissor. A frame nobody reads records its drawing and drops it at the next frame; a "
      "capture runs what waits and reads the screen back once. 文字也从同一个字形图集中绘制。");
  ++n;
  for (int i = 0; i < 4; ++i, ++n) Img(root, "Badge", 1800, 900.0f + 40.0f * static_cast<float>(i), 32, 32, {1, 0.8f, 0, 1});
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  engine::gpu::Queue::Flush();
  return n;
}

void Frame() { engine::Engine::Get().Step(1.0f / 60.0f); }

// A frame drawn: the step records it, the flush runs it, the device finishes.
void BM_UiFrameDrawn(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const int graphics = BuildScreen();
  const int glyphsBefore = engine::GlyphAtlas::Get().rasterizations();
  for (auto _ : bench::Counted(state)) {
    Frame();
    engine::gpu::Queue::Flush();
    engine::gpu::Finish();
  }
  state.counters["graphics"] = graphics;
  state.counters["drawn"] = static_cast<double>(engine::RenderLog::uiDraws().size());
  state.counters["glyphs/iter"] = benchmark::Counter(
      static_cast<double>(engine::GlyphAtlas::Get().rasterizations() - glyphsBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UiFrameDrawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same triangles and textures drawn by a bare program of its own.
struct Bare {
  GLuint program = 0, vao = 0, buffer = 0, framebuffer = 0, colour = 0, depth = 0;
  GLint viewProjection = -1, sampler = -1;
  std::vector<engine::gpu::UiVertex> vertices;
  struct Batch {
    GLuint texture;
    engine::PixelBox scissor;
    int first, count;
  };
  std::vector<Batch> batches;
  GLuint white = 0;
  std::map<const engine::gpu::Surface*, GLuint> textures;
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
layout(location = 4) in float aShade;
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

GLuint BareTexture(const engine::gpu::Surface& s) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  if (s.kind == engine::gpu::Surface::Kind::Atlas) {
    const engine::GlyphAtlas& a = engine::GlyphAtlas::Get();
    const int size = engine::GlyphAtlas::kPageSize;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, a.coverage(s.page).data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else {
    std::vector<engine::Color32> px;
    Atlas()->GetPixels32(px);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Atlas()->width(), Atlas()->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// Copies the frame's UI out of the queue: the overlay pass's vertices and batches.
bool SetUpBare(Bare& b) {
  BuildScreen();
  Frame();
  const engine::gpu::Command* overlay = nullptr;
  for (std::size_t i = 0; i < engine::gpu::Queue::pending(); ++i) {
    const engine::gpu::Command& c = engine::gpu::Queue::PendingAt(i);
    if (c.kind == engine::gpu::Command::Kind::Pass && !c.batches.empty()) overlay = &c;
    if (c.kind == engine::gpu::Command::Kind::Pass && c.clearColor) b.clear = c.clearValue;
  }
  if (!overlay) return false;
  b.vertices = overlay->ui;
  b.viewProjectionMatrix = overlay->uiViewProjection;
  glGenTextures(1, &b.white);
  glBindTexture(GL_TEXTURE_2D, b.white);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  for (const engine::gpu::UiBatch& batch : overlay->batches) {
    GLuint t = b.white;
    if (const engine::gpu::Surface* s = batch.main.surface.get()) {
      auto it = b.textures.find(s);
      if (it == b.textures.end()) it = b.textures.emplace(s, BareTexture(*s)).first;
      t = it->second;
    }
    b.batches.push_back({t, batch.state.scissorBox, batch.first, batch.count});
  }
  engine::gpu::Queue::Flush();
  b.program = glCreateProgram();
  glAttachShader(b.program, Compile(GL_VERTEX_SHADER, kBareVertex));
  glAttachShader(b.program, Compile(GL_FRAGMENT_SHADER, kBareFragment));
  glLinkProgram(b.program);
  b.viewProjection = glGetUniformLocation(b.program, "uViewProjection");
  b.sampler = glGetUniformLocation(b.program, "uTexture");
  glGenVertexArrays(1, &b.vao);
  glBindVertexArray(b.vao);
  glGenBuffers(1, &b.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
  using V = engine::gpu::UiVertex;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, r)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, u0)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, shade)));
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
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void DrawBare(const Bare& b) {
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
  glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(engine::gpu::UiVertex)),
               b.vertices.data(), GL_STREAM_DRAW);
  glUniformMatrix4fv(b.viewProjection, 1, GL_FALSE, &b.viewProjectionMatrix[0][0]);
  glUniform1i(b.sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  for (const Bare::Batch& batch : b.batches) {
    glScissor(batch.scissor.x0, batch.scissor.y0, batch.scissor.x1 - batch.scissor.x0, batch.scissor.y1 - batch.scissor.y0);
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
  }
  glFinish();
}

void BM_BareGles(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  Bare b;
  if (!SetUpBare(b)) {
    state.SkipWithError("the bare program could not be set up");
    return;
  }
  for (auto _ : bench::Counted(state)) DrawBare(b);
  state.counters["triangles"] = static_cast<double>(b.vertices.size() / 3);
  state.counters["batches"] = static_cast<double>(b.batches.size());
}
BENCHMARK(BM_BareGles)->Unit(benchmark::kMicrosecond)->UseRealTime();
ZQ_BENCH_RATIO(BM_UiFrameDrawn/real_time, BM_BareGles/real_time);

// A frame nobody reads: it records its drawing, which the next frame drops.
void BM_UiFrameUnread(benchmark::State& state) {
  BuildScreen();
  const int before = engine::RenderTargets::readBacks();
  for (auto _ : bench::Counted(state)) Frame();
  state.counters["readbacks/iter"] = benchmark::Counter(
      static_cast<double>(engine::RenderTargets::readBacks() - before) / static_cast<double>(state.iterations()));
  state.counters["waiting"] = static_cast<double>(engine::gpu::Queue::pending());
}
BENCHMARK(BM_UiFrameUnread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A captured frame: the step, then the screen's pixels read back, once.
void BM_UiFrameCaptured(benchmark::State& state) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  BuildScreen();
  const int before = engine::RenderTargets::readBacks();
  std::uint32_t sum = 0;
  for (auto _ : state) {
    Frame();
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    sum += screen.GetPixel(kW / 2, kH / 2).r + screen.GetPixel(1, 1).g;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["readbacks/iter"] = benchmark::Counter(
      static_cast<double>(engine::RenderTargets::readBacks() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UiFrameCaptured)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

ZQ_BENCH_MAIN();
