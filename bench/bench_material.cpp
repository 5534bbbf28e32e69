// Setting material properties on 200 renderers per frame: through property
// blocks (by id) and through each renderer's own instance material, beside a
// plain array of the same values; no measured loop may allocate.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr int kRenderers = 200;

std::vector<engine::MeshRenderer*> MakeRenderers(const std::shared_ptr<engine::Material>& shared) {
  std::vector<engine::MeshRenderer*> out;
  for (int i = 0; i < kRenderers; ++i) {
    auto* r = engine::GameObject::Create("Body")->AddComponent<engine::MeshRenderer>();
    r->set_sharedMaterial(shared);
    out.push_back(r);
  }
  return out;
}

void BM_PropertyBlocksOn200Renderers(benchmark::State& state) {
  engine::Engine::Reset();
  auto shared = std::make_shared<engine::Material>("Skin");
  const auto renderers = MakeRenderers(shared);
  const int hurt = engine::Shader::PropertyToID("_Hurt"), tint = engine::Shader::PropertyToID("_Color");
  engine::MaterialPropertyBlock block;
  float t = 0.0f;
  auto frame = [&] {
    t += 0.01f;
    for (engine::MeshRenderer* r : renderers) {
      r->GetPropertyBlock(block);
      block.SetFloat(hurt, t);
      block.SetColor(tint, engine::Color(t, 1.0f, 1.0f, 1.0f));
      r->SetPropertyBlock(block);
    }
    engine::Engine::Get().Step(1.0f / 60.0f);
  };
  frame();  // the blocks' storage is made once
  for (auto _ : bench::Counted(state)) frame();
  benchmark::DoNotOptimize(renderers.back()->DrawnFloat(hurt));
  engine::Engine::Reset();
}
BENCHMARK(BM_PropertyBlocksOn200Renderers);

void BM_InstanceMaterialsOn200Renderers(benchmark::State& state) {
  engine::Engine::Reset();
  auto shared = std::make_shared<engine::Material>("Skin");
  const auto renderers = MakeRenderers(shared);
  const int hurt = engine::Shader::PropertyToID("_Hurt"), tint = engine::Shader::PropertyToID("_Color");
  float t = 0.0f;
  auto frame = [&] {
    t += 0.01f;
    for (engine::MeshRenderer* r : renderers) {
      engine::Material& m = *r->material();
      m.SetFloat(hurt, t);
      m.SetColor(tint, engine::Color(t, 1.0f, 1.0f, 1.0f));
    }
    engine::Engine::Get().Step(1.0f / 60.0f);
  };
  frame();  // the copies and their properties are made once
  for (auto _ : bench::Counted(state)) frame();
  engine::Engine::Reset();
}
BENCHMARK(BM_InstanceMaterialsOn200Renderers);

// The same writes into a plain array with the same empty engine frame: the
// floor of the work.
void BM_RawArrayOf200(benchmark::State& state) {
  engine::Engine::Reset();
  struct Values {
    float hurt = 0.0f;
    engine::Color tint{1.0f};
  };
  std::vector<Values> values(kRenderers);
  float t = 0.0f;
  for (auto _ : bench::Counted(state)) {
    t += 0.01f;
    for (Values& v : values) {
      v.hurt = t;
      v.tint = engine::Color(t, 1.0f, 1.0f, 1.0f);
    }
    benchmark::DoNotOptimize(values.data());
    engine::Engine::Get().Step(1.0f / 60.0f);
  }
  engine::Engine::Reset();
}
BENCHMARK(BM_RawArrayOf200);

}  // namespace

ZQ_BENCH_RATIO(BM_PropertyBlocksOn200Renderers, BM_RawArrayOf200);
ZQ_BENCH_RATIO(BM_InstanceMaterialsOn200Renderers, BM_RawArrayOf200);
ZQ_BENCH_MAIN();
