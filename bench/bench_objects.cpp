// Making and destroying engine objects: 1,000 game objects with three
// components each (a behaviour and two plain components of other sizes),
// made, then destroyed at the end of a frame, beside plain new and delete
// of structs of the same shape (an object, its transform, its components,
// each with a shared lifetime block, and the object's list of components).
// The engine's objects, lifetime blocks and lists come from free lists by
// size, so that after the first round a round allocates nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

struct Mover : engine::Behaviour {
  float speed = 1.0f;
  void Update() override { speed += 1.0f; }
};
struct Marker : engine::Component {
  int value = 0;
};
struct Table : engine::Component {
  float values[64] = {};
};

void BM_EngineObjects(benchmark::State& state) {
  engine::Engine::Reset();
  engine::Engine& e = engine::Engine::Get();
  const int n = static_cast<int>(state.range(0));
  std::vector<engine::GameObject*> made;
  made.reserve(static_cast<std::size_t>(n));
  auto round = [&] {
    for (int i = 0; i < n; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Thing");
      go->AddComponent<Mover>();
      go->AddComponent<Marker>();
      go->AddComponent<Table>();
      made.push_back(go);
    }
    for (engine::GameObject* go : made) engine::Object::Destroy(go);
    made.clear();
    e.Step(1.0f / 60.0f);
  };
  round();  // warm-up: the engine's lists and the free lists fill once
  for (auto _ : bench::Counted(state)) round();
  engine::Engine::Reset();
}
BENCHMARK(BM_EngineObjects)->Arg(1000);

struct RawLife {
  bool alive = true;
};
struct RawPart {
  virtual ~RawPart() = default;
  std::shared_ptr<RawLife> life = std::make_shared<RawLife>();
};
struct RawTransform : RawPart {
  float placement[10] = {};
  std::vector<RawTransform*> children;
};
struct RawMover : RawPart {
  float speed = 1.0f;
  bool flags[5] = {};
};
struct RawMarker : RawPart {
  int value = 0;
};
struct RawTable : RawPart {
  float values[64] = {};
};
struct RawObject {
  std::shared_ptr<RawLife> life = std::make_shared<RawLife>();
  std::string name;
  std::vector<std::unique_ptr<RawPart>> parts;
};

void BM_RawNewDelete(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<RawObject>> made;
  made.reserve(static_cast<std::size_t>(n));
  auto round = [&] {
    for (int i = 0; i < n; ++i) {
      auto o = std::make_unique<RawObject>();
      o->name = "Thing";
      o->parts.push_back(std::make_unique<RawTransform>());
      o->parts.push_back(std::make_unique<RawMover>());
      o->parts.push_back(std::make_unique<RawMarker>());
      o->parts.push_back(std::make_unique<RawTable>());
      made.push_back(std::move(o));
    }
    benchmark::DoNotOptimize(made.data());
    made.clear();
  };
  round();
  for (auto _ : bench::Counted(state)) round();
}
BENCHMARK(BM_RawNewDelete)->Arg(1000);

ZQ_BENCH_RATIO(BM_EngineObjects/1000, BM_RawNewDelete/1000);

}  // namespace

ZQ_BENCH_MAIN();
