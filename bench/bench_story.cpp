// The drama typewriter's work, each against plain code doing the same:
//  - cutting a text of 3,000 characters (Chinese, ASCII, rich-text tags and
//    links) into its shown characters, against a plain utf8cpp walk that
//    records where each code point ends (no markup rules);
//  - one engine frame of typing at one character a frame (speed 10,000) on
//    a text of 300 characters, against a frame that appends one code point
//    to a std::string and hands it to a UI text.
//  - the tutorial trail's relayout (TutorialNav::LayRoute: the pool's
//    arrows back, the route from the agent to the target on the navigation
//    mesh, the arrows taken out along it) on a floor with walls the route
//    bends round, against the same route query and a plain loop placing
//    the same points on objects made beforehand.
// Items are characters (typewriter) and arrows (trail); allocs/iter counts
// C++ heap allocations.
#include <benchmark/benchmark.h>
#include <utf8.h>

#include <string>
#include <vector>

#include <cmath>

#include "core/pools/game_object_pool.h"
#include "engine/core/engine.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "story/drama_word_play.h"
#include "story/tutorial_nav.h"
#include "support/alloc_counter.h"
#include "ui/richtext/inline_pic_text.h"
#include "support/ratio.h"

namespace {

std::string Text(int repeats) {
  std::string t;
  for (int i = 0; i < repeats; ++i) t += "欢迎来到<color=red>这片</color>大陆, <a href=map>trainer</a>! ";
  return t;
}

void BM_SplitWords(benchmark::State& state) {
  const std::string text = Text(100);
  std::size_t n = 0;
  for (auto _ : bench::Counted(state)) {
    auto cuts = story::DramaWordPlay::SplitWords(text);
    n = cuts.size();
    benchmark::DoNotOptimize(cuts.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_SplitWords);

void BM_RawSplit(benchmark::State& state) {
  const std::string text = Text(100);
  std::size_t n = 0;
  for (auto _ : bench::Counted(state)) {
    std::vector<std::size_t> ends;
    for (auto it = text.begin(); it != text.end();) {
      utf8::next(it, text.end());
      ends.push_back(static_cast<std::size_t>(it - text.begin()));
    }
    n = ends.size();
    benchmark::DoNotOptimize(ends.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_RawSplit);

void BM_TypingFrame(benchmark::State& state) {
  engine::ResetWorld();
  engine::GameObject* go = engine::GameObject::Create("Drama", true);
  go->AddComponent<ui::InlinePicText>();
  auto* drama = go->AddComponent<story::DramaWordPlay>();
  const std::string text = Text(10);
  const int chars = static_cast<int>(story::DramaWordPlay::SplitWords(text).size());
  int frame = chars;
  for (auto _ : bench::Counted(state)) {
    if (frame >= chars) {
      state.PauseTiming();
      drama->PlayDrama(text, 10000);
      for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(0.05f);  // the start delay
      frame = 0;
      state.ResumeTiming();
    }
    engine::Engine::Get().Step(0.05f);
    ++frame;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  engine::ResetWorld();
}
BENCHMARK(BM_TypingFrame);

void BM_RawTypingFrame(benchmark::State& state) {
  engine::ResetWorld();
  engine::GameObject* go = engine::GameObject::Create("Drama", true);
  auto* t = go->AddComponent<ui::InlinePicText>();
  const std::string text = Text(10);
  std::string shown;
  auto it = text.begin();
  for (auto _ : bench::Counted(state)) {
    if (it == text.end()) {
      it = text.begin();
      shown.clear();
    }
    const auto from = it;
    utf8::next(it, text.end());
    shown.append(from, it);
    t->set_text(shown);
    engine::Engine::Get().Step(0.05f);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  engine::ResetWorld();
}
BENCHMARK(BM_RawTypingFrame);

// A 60 x 60 floor with three walls across it, an agent at one end and a
// target at the other: the route bends round the walls' ends.
struct TrailWorld {
  engine::NavMeshAgent* agent = nullptr;
  engine::Vector3 target{20.0f, 0.0f, 25.0f};
  TrailWorld() {
    engine::ResetWorld();
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    floor->AddComponent<engine::BoxCollider>()->set_size({60.0f, 1.0f, 60.0f});
    floor->AddComponent<engine::NavMeshSource>();
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* wall = engine::GameObject::Create("Wall");
      wall->transform()->SetPosition({i % 2 ? 8.0f : -8.0f, 1.0f, -12.0f + 12.0f * static_cast<float>(i)});
      wall->AddComponent<engine::BoxCollider>()->set_size({44.0f, 2.0f, 1.0f});
      wall->AddComponent<engine::NavMeshSource>()->walkable = false;
    }
    engine::NavMesh::Build();
    engine::GameObject* hero = engine::GameObject::Create("Hero");
    hero->transform()->SetPosition({-20.0f, 0.0f, -25.0f});
    agent = hero->AddComponent<engine::NavMeshAgent>();
  }
};

void BM_TrailRelayout(benchmark::State& state) {
  TrailWorld w;
  engine::GameObject* tpl = engine::GameObject::Create("Arrow");
  engine::GameObject* root = engine::GameObject::Create("SkillRoot");
  core::GameObjectPool pool("Arrow", tpl, 0, {}, false, root, false);
  engine::NavMeshPath path;
  story::TutorialNav::Corners corners{};
  // The pool fills, and its free queue reaches its room.
  for (int i = 0; i < 3; ++i) story::TutorialNav::LayRoute(*w.agent, w.target, path, corners, 1.5f, -1.0f, pool);
  for (auto _ : bench::Counted(state)) {
    story::TutorialNav::LayRoute(*w.agent, w.target, path, corners, 1.5f, -1.0f, pool);
  }
  state.counters["corners"] = static_cast<double>(path.corners.size());
  state.counters["arrows"] = static_cast<double>(pool.GetActiveCount());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pool.GetActiveCount());
  engine::ResetWorld();
}
BENCHMARK(BM_TrailRelayout)->Unit(benchmark::kMicrosecond);

void BM_RawTrailLoop(benchmark::State& state) {
  TrailWorld w;
  std::vector<engine::Transform*> arrows;
  for (int i = 0; i < 200; ++i) arrows.push_back(engine::GameObject::Create("Arrow")->transform());
  engine::NavMeshPath path;
  std::size_t placed = 0;
  for (auto _ : bench::Counted(state)) {
    engine::NavMesh::CalculatePath(w.agent->transform()->position(), w.target, path);
    placed = 0;
    for (std::size_t i = 0; i + 1 < path.corners.size(); ++i) {
      const engine::Vector3 a = path.corners[i];
      const engine::Vector3 along = path.corners[i + 1] - a;
      const int n = std::max(1, static_cast<int>(std::floor(glm::length(along) / 1.5f)));
      const engine::Quaternion q = engine::LookRotation(along);
      for (int j = 0; j < n && placed < arrows.size(); ++j)
        arrows[placed++]->SetPositionAndRotation(a + along * (static_cast<float>(j) / static_cast<float>(n)), q);
    }
  }
  state.counters["arrows"] = static_cast<double>(placed);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * placed));
  engine::ResetWorld();
}
BENCHMARK(BM_RawTrailLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

ZQ_BENCH_RATIO(BM_SplitWords, BM_RawSplit);
ZQ_BENCH_RATIO(BM_TypingFrame, BM_RawTypingFrame);
ZQ_BENCH_RATIO(BM_TrailRelayout, BM_RawTrailLoop);
ZQ_BENCH_MAIN();
