// The visual effects' costs: a blur shot of a 1920 x 1080 screen at the
// default options and at the heaviest ones (no down-sampling, spread 3,
// four iterations), each beside one straightforward separable blur of the
// same pixels written by hand (the same binomial taps, no pool, no device
// blits); and one frame with two mirrors and a water plane seen by one
// camera (allocs/iter 0: the mirrors hand their material the eye's texture
// and then the water camera's each frame, and the name is copied in place).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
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
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "support/alloc_counter.h"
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

void BM_BlurShotDefault(benchmark::State& s) { BM_BlurShot(s, kDefault); }
void BM_BlurRawDefault(benchmark::State& s) { BM_BlurRaw(s, kDefault); }
void BM_BlurShotHeaviest(benchmark::State& s) { BM_BlurShot(s, kHeaviest); }
void BM_BlurRawHeaviest(benchmark::State& s) { BM_BlurRaw(s, kHeaviest); }
BENCHMARK(BM_BlurShotDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurRawDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurShotHeaviest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurRawHeaviest)->Unit(benchmark::kMillisecond);
ZQ_BENCH_RATIO(BM_BlurShotDefault, BM_BlurRawDefault);
ZQ_BENCH_RATIO(BM_BlurShotHeaviest, BM_BlurRawHeaviest);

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
