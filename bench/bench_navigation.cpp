// Nearest-point queries on the navigation mesh: NavMesh::SamplePosition
// beside raw Detour (dtNavMeshQuery::findNearestPoly) on the same baked
// tile, over the same query points: a 20 x 20 floor with a wall (argument
// 0), and the demo town's mesh as the packing tool bakes it from
// data/bundles/scenes_town (argument 1). The engine's loop must allocate
// nothing.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

// Query points over the mesh's ground (and a little beyond it).
std::vector<engine::Vector3> Points(int mesh) {
  // The fixed seed makes every call for a given mesh return the same points, so both benchmarks
  // measure equal work. The yard floor spans -10 to 10, so a range of -11 to 11 puts some points
  // up to one unit off its edge.
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> x(mesh == 0 ? -11.0f : -35.0f, mesh == 0 ? 11.0f : 47.0f);
  std::uniform_real_distribution<float> z(mesh == 0 ? -11.0f : -29.0f, mesh == 0 ? 11.0f : 33.0f);
  std::uniform_real_distribution<float> y(-0.6f, 1.6f);
  std::vector<engine::Vector3> out;
  // The count is a power of two because the loops wrap their index with & 1023; change the two
  // together.
  for (int i = 0; i < 1024; ++i) out.emplace_back(x(rng), y(rng), z(rng));
  return out;
}

std::vector<std::uint8_t> BakeYard() {
  engine::Engine::Reset();
  auto box = [](engine::Vector3 at, engine::Vector3 size, bool walkable) {
    engine::GameObject* go = engine::GameObject::Create("Box");
    go->transform()->SetPosition(at);
    go->AddComponent<engine::BoxCollider>()->set_size(size);
    go->AddComponent<engine::NavMeshSource>()->walkable = walkable;
  };
  // The floor's centre at y -0.5 with height 1 puts its top at y 0. The wall covers z -10 to 6,
  // leaving a gap from z 6 to 10 that joins the two halves.
  box({0, -0.5f, 0}, {20, 1, 20}, true);
  box({0, 1, -2}, {1, 2, 16}, false);
  engine::NavMesh::Build();
  return engine::NavMesh::BakeData();
}

// The town's tile, baked from its scene file as the packer bakes it.
std::vector<std::uint8_t> BakeTown() {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/bundles/scenes_town/Scenes_Town.scene.json");
  std::stringstream text;
  text << in.rdbuf();
  auto scene = engine::SceneDescription::Parse(text.str(), "Scenes_Town");
  // An empty result stands for a scene that did not parse.
  if (!scene) return {};
  return engine::NavMesh::Bake(engine::NavMesh::SourcesOf(*scene), engine::NavMesh::SettingsOf(*scene), nullptr);
}

const std::vector<std::uint8_t>& Baked(int mesh) {
  // Both meshes are baked on the first call, whichever is asked for, so the engine reset in
  // BakeYard runs before a caller loads the returned data.
  static const std::vector<std::uint8_t> yard = BakeYard();
  static const std::vector<std::uint8_t> town = BakeTown();
  return mesh == 0 ? yard : town;
}

void BM_EngineSamplePosition(benchmark::State& state) {
  const int mesh = static_cast<int>(state.range(0));
  if (!engine::NavMesh::LoadData(Baked(mesh))) {
    state.SkipWithError("no mesh");
    return;
  }
  const auto pts = Points(mesh);
  std::size_t i = 0;
  int found = 0;
  engine::NavMeshHit hit;
  for (auto _ : bench::Counted(state)) {
    found += engine::NavMesh::SamplePosition(pts[i++ & 1023], hit, 2.0f) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EngineSamplePosition)->Arg(0)->Arg(1);

void BM_RawDetourNearestPoly(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  // A private copy, because Detour links polygons inside the tile data it is given. Flag 0 in init
  // leaves ownership here, so the vector must outlive the mesh.
  std::vector<std::uint8_t> data = Baked(which);
  dtNavMesh* mesh = dtAllocNavMesh();
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  mesh->init(data.data(), static_cast<int>(data.size()), 0);
  query->init(mesh, 2048);
  dtQueryFilter filter;
  const auto pts = Points(which);
  const float half[3] = {2.0f, 2.0f, 2.0f};
  std::size_t i = 0;
  int found = 0;
  for (auto _ : bench::Counted(state)) {
    const engine::Vector3& p = pts[i++ & 1023];
    dtPolyRef ref = 0;
    float out[3];
    query->findNearestPoly(&p.x, half, &filter, &ref, out);
    // The search area is a box, so a point can be found beyond the radius: an offset of (1.5, 0,
    // 1.5) is about 2.12 away and is not counted. Testing ref first keeps out from being read when
    // no polygon was found.
    found += (ref && dtVdist(&p.x, out) <= 2.0f) ? 1 : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  // The query keeps a pointer to the mesh, so it is freed first.
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}
BENCHMARK(BM_RawDetourNearestPoly)->Arg(0)->Arg(1);

}  // namespace

// The suffix after the slash is the Arg value under which the run was registered.
ZQ_BENCH_RATIO(BM_EngineSamplePosition/0, BM_RawDetourNearestPoly/0);
ZQ_BENCH_RATIO(BM_EngineSamplePosition/1, BM_RawDetourNearestPoly/1);
ZQ_BENCH_MAIN();
