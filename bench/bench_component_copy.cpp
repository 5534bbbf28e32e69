// Instantiate's copy of a component's fields: the direct copy (records of
// the source's fields assigned to the destination's, component_fields.h)
// beside the JSON round trip it replaces for the kinds it applies to
// (CopyFieldsThroughJson: the source saved into a JSON object, loaded into
// the destination), over the components of a small panel. Both copy into
// the same destinations again and again, their setters running each time.
#include <benchmark/benchmark.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/objects/component_registry.h"
#include "engine/ui/ui.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

struct Pair {
  const engine::Component* from;
  engine::Component* to;
  const engine::ComponentType* type;
};

// A panel's components (a background image, a title and a body text, a
// group, a layout element, a nested canvas) and a fresh one of each kind.
std::vector<Pair> MakePanel() {
  engine::Engine::Reset();
  engine::RegisterUiComponents();
  struct Row {
    const char* kind;
    const char* values;
  };
  const Row rows[] = {
      {"Image", R"({"color": [1.0, 1.0, 1.0, 0.8], "sprite": "panel_bg", "type": 1, "fillCenter": true})"},
      {"Text", R"({"text": "Tap the glowing button to go on", "fontSize": 24, "alignment": 4, "font": "Main"})"},
      {"Text", R"({"text": "Next", "fontSize": 20, "color": [0.9, 0.8, 0.2, 1.0]})"},
      {"CanvasGroup", R"({"alpha": 0.9, "blocksRaycasts": false})"},
      {"LayoutElement", R"({"preferredWidth": 320.0, "preferredHeight": 48.0})"},
      {"Canvas", R"({"overrideSorting": true, "sortingOrder": 10})"},
  };
  std::vector<Pair> pairs;
  engine::GameObject* src = engine::GameObject::Create("Panel", true);
  engine::GameObject* dst = engine::GameObject::Create("Panel(Clone)", true);
  for (const Row& row : rows) {
    engine::GameObject* a = engine::GameObject::Create(row.kind, true);
    a->transform()->SetParent(src->transform(), false);
    engine::GameObject* b = engine::GameObject::Create(row.kind, true);
    b->transform()->SetParent(dst->transform(), false);
    const engine::ComponentType* t = engine::ComponentRegistry::Find(row.kind);
    engine::Component* from = t->create(*a);
    t->write(*from, nlohmann::json::parse(row.values));
    pairs.push_back({from, t->create(*b), t});
  }
  return pairs;
}

void BM_CopyPanelFieldsDirect(benchmark::State& state) {
  const std::vector<Pair> pairs = MakePanel();
  for (const Pair& p : pairs)
    if (!p.type->copy(*p.from, *p.to)) state.SkipWithError("a kind of the panel has no direct copy");
  for (auto _ : bench::Counted(state)) for (const Pair& p : pairs) p.type->copy(*p.from, *p.to);
}
BENCHMARK(BM_CopyPanelFieldsDirect);

void BM_CopyPanelFieldsThroughJson(benchmark::State& state) {
  const std::vector<Pair> pairs = MakePanel();
  for (const Pair& p : pairs) engine::CopyFieldsThroughJson(*p.from, *p.to);
  for (auto _ : bench::Counted(state)) for (const Pair& p : pairs) engine::CopyFieldsThroughJson(*p.from, *p.to);
}
BENCHMARK(BM_CopyPanelFieldsThroughJson);

ZQ_BENCH_RATIO(BM_CopyPanelFieldsDirect, BM_CopyPanelFieldsThroughJson);

}  // namespace

ZQ_BENCH_MAIN();
