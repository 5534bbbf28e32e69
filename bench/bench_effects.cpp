// The visual effects' costs: a blur shot of a 1920 x 1080 screen at the
// default options and at the heaviest ones (no down-sampling, spread 3,
// four iterations), each beside a bare OpenGL ES 3 program written here
// that does the same passes on the device (its own programs, one a pass,
// its textures and framebuffers, in the same context: the clear a camera makes, the
// four-tap down-sample, the 7-tap binomial passes, the copy back, one pixel
// read to wait), and beside the same blur as two loops on one core; and one
// frame with two mirrors and a water plane seen by one camera (allocs/iter
// 0: the mirrors hand their material the eye's texture and then the water
// camera's each frame, and the name is copied in place).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/blur/blur_shot_manager.h"
#include "effects/install.h"
#include "effects/reflection/mirror.h"
#include "effects/reflection/mirror_reflection.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_context.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "support/alloc_counter.h"
#include "support/bare_gl.h"
#include "support/ratio.h"

namespace {

using effects::BlurShotManager;

// A screen with something on it: a camera that clears to a colour.
void Screen1080() {
  engine::ResetWorld();
  effects::InstallEffects();
  engine::Screen::SetResolution(1920, 1080);
  engine::GameObject* go = engine::GameObject::Create("Main");
  go->SetTag("MainCamera");
  auto* cam = go->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = engine::Color(0.3f, 0.5f, 0.7f, 1.0f);
}

// A shot is recorded and drawn only when its pixels are read: each
// iteration reads one pixel of the blurred texture, which waits until the
// device has drawn the camera and every blur pass.
void BM_BlurShot(benchmark::State& state, BlurShotManager::BlurOptions options) {
  Screen1080();
  BlurShotManager& shots = BlurShotManager::Instance();
  for (auto _ : bench::Counted(state)) {
    shots.Snapshot(options);
    const std::shared_ptr<engine::RenderTexture>& shot = shots.ShotTexture();
    if (!shot) {
      state.SkipWithError("the shot made no texture");
      return;
    }
    benchmark::DoNotOptimize(engine::RenderTargets::Of(*shot).GetPixel(0, 0));
  }
}

// The raw side: the same pixels down-sampled and blurred by two plain loops per iteration.
void BM_BlurRaw(benchmark::State& state, BlurShotManager::BlurOptions options) {
  const int w = 1920 >> options.DownSampleNum, h = 1080 >> options.DownSampleNum;
  std::vector<engine::Color32> a(static_cast<std::size_t>(w * h), engine::Color32{77, 128, 179, 255}), b(a.size());
  const int taps[7] = {1, 6, 15, 20, 15, 6, 1};
  for (auto _ : bench::Counted(state)) {
    for (int i = 0; i < options.BlurIterations; ++i) {
      const int step = 1 + i + static_cast<int>(options.BlurSpreadSize / (1 << options.DownSampleNum) + 0.5f);
      for (int pass = 0; pass < 2; ++pass) {
        const std::vector<engine::Color32>& src = pass == 0 ? a : b;
        std::vector<engine::Color32>& dst = pass == 0 ? b : a;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            unsigned c[4] = {0, 0, 0, 0};
            for (int k = 0; k < 7; ++k) {
              const int o = (k - 3) * step;
              const int sx = pass == 1 ? std::clamp(x + o, 0, w - 1) : x;
              const int sy = pass == 0 ? std::clamp(y + o, 0, h - 1) : y;
              const engine::Color32 p = src[static_cast<std::size_t>(sy * w + sx)];
              c[0] += taps[k] * p.r;
              c[1] += taps[k] * p.g;
              c[2] += taps[k] * p.b;
              c[3] += taps[k] * p.a;
            }
            dst[static_cast<std::size_t>(y * w + x)] = {
                static_cast<std::uint8_t>((c[0] + 32) / 64), static_cast<std::uint8_t>((c[1] + 32) / 64),
                static_cast<std::uint8_t>((c[2] + 32) / 64), static_cast<std::uint8_t>((c[3] + 32) / 64)};
          }
      }
    }
    benchmark::DoNotOptimize(a.data());
  }
}

constexpr BlurShotManager::BlurOptions kDefault{2, 0.0f, 2};
constexpr BlurShotManager::BlurOptions kHeaviest{0, 3.0f, 4};

// The bare program: what a user of OpenGL ES writes for the same blur.
const char* const kBareVertex = R"(#version 300 es
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// One program a pass, as one writes them for a device: the down-sample's
// four taps, the blur's seven along an axis, the copy's one.
const char* const kBareHead = R"(#version 300 es
precision highp float;
precision highp int;
uniform sampler2D uSource;
uniform int uStep;
uniform ivec2 uAxis;
out vec4 fragColor;
vec4 Tap(ivec2 p) { return texelFetch(uSource, clamp(p, ivec2(0), textureSize(uSource, 0) - 1), 0); }
)";
const char* const kBareFragments[3] = {
    R"(void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int o = uStep;
  fragColor = (Tap(p + ivec2(-o, -o)) + Tap(p + ivec2(o, -o)) + Tap(p + ivec2(-o, o)) + Tap(p + ivec2(o, o))) * 0.25;
}
)",
    R"(void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  float w[7] = float[7](1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0);
  vec4 sum = vec4(0.0);
  for (int k = 0; k < 7; ++k) sum += w[k] * Tap(p + uAxis * ((k - 3) * uStep));
  fragColor = sum / 64.0;
}
)",
    R"(void main() { fragColor = Tap(ivec2(gl_FragCoord.xy)); }
)"};

struct BareBlur {
  struct Program {
    GLuint id = 0;
    GLint source = -1, step = -1, axis = -1;
  };
  Program programs[3];  // down-sample, blur, copy
  GLuint vao = 0;
  GLuint textures[3] = {}, framebuffers[3] = {};  // the shot, a, b
  int w = 0, h = 0;
  std::string error;

  bool Build(int width, int height) {
    w = width;
    h = height;
    for (int i = 0; i < 3; ++i) {
      Program& p = programs[i];
      p.id = bench::LinkBareProgram({kBareVertex}, {kBareHead, kBareFragments[i]});
      if (!p.id) error = "a program does not build";
      p.source = glGetUniformLocation(p.id, "uSource");
      p.step = glGetUniformLocation(p.id, "uStep");
      p.axis = glGetUniformLocation(p.id, "uAxis");
    }
    glGenVertexArrays(1, &vao);
    glGenTextures(3, textures);
    glGenFramebuffers(3, framebuffers);
    for (int i = 0; i < 3; ++i) {
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) error = "a framebuffer is incomplete";
    }
    return error.empty();
  }
  ~BareBlur() {
    glDeleteFramebuffers(3, framebuffers);
    glDeleteTextures(3, textures);
    glDeleteVertexArrays(1, &vao);
    for (const Program& p : programs) glDeleteProgram(p.id);
  }
  // pass: 0 the down-sample, 1 the vertical blur, 2 the horizontal, 3 the copy.
  void Pass(int from, int to, int pass, int by) {
    const Program& p = programs[pass == 0 ? 0 : pass == 3 ? 2 : 1];
    glUseProgram(p.id);
    glUniform1i(p.source, 0);
    glUniform1i(p.step, by);
    glUniform2i(p.axis, pass == 2 ? 1 : 0, pass == 1 ? 1 : 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[to]);
    glBindTexture(GL_TEXTURE_2D, textures[from]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  // One shot: the clear, the down-sample, the passes, the copy back, and
  // one pixel read, which waits for them.
  std::uint32_t Shot(const BlurShotManager::BlurOptions& o) {
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    glClearColor(0.3f, 0.5f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(vao);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    const float k = std::ldexp(1.0f, -o.DownSampleNum);
    auto rounded = [](float v) { return static_cast<int>(std::floor(std::max(v, 0.0f) + 0.5f)); };
    Pass(0, 1, 0, rounded(k * o.BlurSpreadSize));
    for (int i = 0; i < o.BlurIterations; ++i) {
      const int by = 1 + rounded(static_cast<float>(i) + k * o.BlurSpreadSize);
      Pass(1, 2, 1, by);
      Pass(2, 1, 2, by);
    }
    Pass(1, 0, 3, 0);
    std::uint32_t pixel = 0;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
  }
};

void BM_BlurBare(benchmark::State& state, BlurShotManager::BlurOptions options) {
  if (!engine::GpuContext::Start()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  // The client's shot of the same screen, for the picture the bare one must match.
  Screen1080();
  BlurShotManager::Instance().Snapshot(options);
  const std::shared_ptr<engine::RenderTexture>& shot = BlurShotManager::Instance().ShotTexture();
  if (!shot) {
    state.SkipWithError("the shot made no texture");
    return;
  }
  const engine::PixelSurface& client = engine::RenderTargets::Of(*shot);
  BareBlur bare;
  if (!bare.Build(shot->width(), shot->height())) {
    state.SkipWithError(bare.error.c_str());
    return;
  }
  bare.Shot(options);
  // Exact, alpha and all: the two run the same passes on the same device.
  const bench::PictureMatch m =
      bench::MatchPictures(client, bare.framebuffers[0], bare.w, bare.h, engine::Color32{0, 0, 0, 0}, {0, true});
  state.counters["pixels_differing"] = m.differing;
  if (m.differing != 0) {
    state.SkipWithError("the bare blur's picture is not the client's");
    return;
  }
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(bare.Shot(options));
}

void BM_BlurShotDefault(benchmark::State& s) { BM_BlurShot(s, kDefault); }
void BM_BlurBareDefault(benchmark::State& s) { BM_BlurBare(s, kDefault); }
void BM_BlurBareHeaviest(benchmark::State& s) { BM_BlurBare(s, kHeaviest); }
void BM_BlurRawDefault(benchmark::State& s) { BM_BlurRaw(s, kDefault); }
void BM_BlurShotHeaviest(benchmark::State& s) { BM_BlurShot(s, kHeaviest); }
void BM_BlurRawHeaviest(benchmark::State& s) { BM_BlurRaw(s, kHeaviest); }
BENCHMARK(BM_BlurShotDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurBareDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurRawDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurShotHeaviest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurBareHeaviest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurRawHeaviest)->Unit(benchmark::kMillisecond);
ZQ_BENCH_RATIO(BM_BlurShotDefault/real_time, BM_BlurBareDefault/real_time);
ZQ_BENCH_RATIO(BM_BlurShotHeaviest/real_time, BM_BlurBareHeaviest/real_time);
ZQ_BENCH_RATIO(BM_BlurShotDefault/real_time, BM_BlurRawDefault);
ZQ_BENCH_RATIO(BM_BlurShotHeaviest/real_time, BM_BlurRawHeaviest);

engine::GameObject* Surface(const char* name, engine::Vector3 pos, engine::Vector3 euler, int layer) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->SetLayer(layer);
  go->transform()->SetPosition(pos);
  go->transform()->SetEulerAngles(euler);
  go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>(name, "Reflective"));
  return go;
}

// Two mirrors and a water plane before one camera: three reflections a frame.
void BM_ReflectionFrame(benchmark::State& state) {
  engine::ResetWorld();
  engine::Screen::SetResolution(1280, 720);
  Surface("MirrorA", {0, 1, 5}, {-90, 0, 0}, 0)->AddComponent<effects::Mirror>();
  Surface("MirrorB", {5, 1, 0}, {0, 0, 90}, 0)->AddComponent<effects::Mirror>();
  Surface("Water", {0, 0, 0}, {0, 0, 0}, 4)->AddComponent<effects::MirrorReflection>();
  engine::GameObject* eye = engine::GameObject::Create("Eye");
  eye->transform()->SetPosition({0, 3, -4});
  eye->AddComponent<engine::Camera>();
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(0.016f);  // warm-up
  for (auto _ : bench::Counted(state)) engine::Engine::Get().Step(0.016f);
}
BENCHMARK(BM_ReflectionFrame)->Unit(benchmark::kNanosecond);

// The same frame without the reflecting behaviours: what the reflections add.
void BM_ReflectionFrameRaw(benchmark::State& state) {
  engine::ResetWorld();
  engine::Screen::SetResolution(1280, 720);
  Surface("MirrorA", {0, 1, 5}, {-90, 0, 0}, 0);
  Surface("MirrorB", {5, 1, 0}, {0, 0, 90}, 0);
  Surface("Water", {0, 0, 0}, {0, 0, 0}, 4);
  engine::GameObject* eye = engine::GameObject::Create("Eye");
  eye->AddComponent<engine::Camera>();
  // Three extra draws by hand, as the reflections make.
  std::vector<engine::Camera*> extra;
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Extra");
    auto* c = go->AddComponent<engine::Camera>();
    c->SetEnabled(false);
    c->set_targetTexture(std::make_shared<engine::RenderTexture>(256, 256, 16));
    extra.push_back(c);
  }
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(0.016f);
  for (auto _ : bench::Counted(state)) {
    engine::Engine::Get().Step(0.016f);
    for (engine::Camera* c : extra) c->Render();
  }
}
BENCHMARK(BM_ReflectionFrameRaw)->Unit(benchmark::kNanosecond);
ZQ_BENCH_RATIO(BM_ReflectionFrame, BM_ReflectionFrameRaw);

}  // namespace

ZQ_BENCH_MAIN();
