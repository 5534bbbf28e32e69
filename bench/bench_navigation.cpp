// Nearest-point queries on the navigation mesh: NavMesh::SamplePosition
// beside raw Detour (dtNavMeshQuery::findNearestPoly) on the same baked
// tile (a 20 x 20 floor with a wall), over the same query points. The
// engine's loop must allocate nothing.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "support/alloc_counter.h"

namespace {

std::vector<engine::Vector3> Points() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-11.0f, 11.0f);
  std::vector<engine::Vector3> out;
  for (int i = 0; i < 1024; ++i) out.emplace_back(u(rng), u(rng) * 0.1f + 0.5f, u(rng));
  return out;
}

const std::vector<std::uint8_t>& Baked() {
  static std::vector<std::uint8_t> bytes = [] {
    engine::Engine::Reset();
    auto box = [](engine::Vector3 at, engine::Vector3 size, bool walkable) {
      engine::GameObject* go = engine::GameObject::Create("Box");
      go->transform()->SetPosition(at);
      go->AddComponent<engine::BoxCollider>()->set_size(size);
      go->AddComponent<engine::NavMeshSource>()->walkable = walkable;
    };
    box({0, -0.5f, 0}, {20, 1, 20}, true);
    box({0, 1, -2}, {1, 2, 16}, false);
    engine::NavMesh::Build();
    return engine::NavMesh::BakeData();
  }();
  return bytes;
}

void BM_EngineSamplePosition(benchmark::State& state) {
  engine::NavMesh::LoadData(Baked());
  const auto pts = Points();
  std::size_t i = 0;
  int found = 0;
  engine::NavMeshHit hit;
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) {
    found += engine::NavMesh::SamplePosition(pts[i++ & 1023], hit, 2.0f) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  });
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EngineSamplePosition);

void BM_RawDetourNearestPoly(benchmark::State& state) {
  std::vector<std::uint8_t> data = Baked();
  dtNavMesh* mesh = dtAllocNavMesh();
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  mesh->init(data.data(), static_cast<int>(data.size()), 0);
  query->init(mesh, 2048);
  dtQueryFilter filter;
  const auto pts = Points();
  const float half[3] = {2.0f, 2.0f, 2.0f};
  std::size_t i = 0;
  int found = 0;
  for (auto _ : state) {
    const engine::Vector3& p = pts[i++ & 1023];
    dtPolyRef ref = 0;
    float out[3];
    query->findNearestPoly(&p.x, half, &filter, &ref, out);
    found += (ref && dtVdist(&p.x, out) <= 2.0f) ? 1 : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}
BENCHMARK(BM_RawDetourNearestPoly);

}  // namespace

BENCHMARK_MAIN();
