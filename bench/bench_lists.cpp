// The recycling lists per scroll event, for 10^3, 10^4 and 10^5 items: the
// fixed-size list (3 per line), the variable-size list and the grouped list
// (every group open), each scrolled one line further per event through
// its scroll view, against a baseline that moves the same number of
// visible cells by hand (the pool's objects placed for their new index).
// The ring list: objects made per full turn once it has turned once.
// The measured loops must allocate nothing (allocs/iter 0) and cost the
// same whatever the item count.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "ui/lists/ui_diff_size_warp_content.h"
#include "ui/lists/ui_group_warp_content.h"
#include "ui/lists/ui_ring_wrap_content.h"
#include "ui/lists/ui_warp_content.h"

namespace {

using engine::GameObject;
using engine::Vector2;

GameObject* Rect(GameObject* parent, const char* name, Vector2 size, Vector2 anchor = {0, 1}) {
  GameObject* go = GameObject::Create(name, true);
  if (parent) go->transform()->SetParent(parent->transform(), false);
  auto* rt = go->rectTransform();
  rt->SetAnchorMin(anchor);
  rt->SetAnchorMax(anchor);
  rt->SetPivot({0, 1});
  rt->SetSizeDelta(size);
  return go;
}

struct Scene {
  GameObject* root = nullptr;
  engine::ScrollRect* scroll = nullptr;
  engine::RectTransform* content = nullptr;
  GameObject* cell = nullptr;
  Scene() {
    engine::ResetWorld();
    engine::Screen::SetResolution(800, 600);
    GameObject* canvas = GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    root = Rect(canvas, "List", {400, 300}, {0.5f, 0.5f});
    scroll = root->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    GameObject* viewport = Rect(root, "Viewport", {400, 300});
    content = Rect(viewport, "Content", {400, 0})->rectTransform();
    scroll->set_viewport(viewport->rectTransform());
    scroll->set_content(content);
    cell = Rect(root, "Cell", {100, 40});
    cell->SetActive(false);
  }
  ~Scene() { engine::ResetWorld(); }
  // One scroll event: the content one step further (back to the top after 200 steps).
  void ScrollOnce(int& step, float pitch) {
    step = (step + 1) % 200;
    content->SetAnchoredPosition({0, pitch * static_cast<float>(step)});
    scroll->onValueChanged.Invoke(Vector2(0.0f));
  }
};

void BM_Lists_Fixed(benchmark::State& state) {
  Scene s;
  auto* list = s.root->AddComponent<ui::UIWarpContent>();
  list->arrangement = ui::UIWarpContent::Arrangement::Vertical;
  list->maxPerLine = 3;
  list->cellWidth = 100;
  list->cellHeight = 40;
  list->viewCount = 9;
  list->scrollRect.set(s.scroll);
  list->content.set(s.content);
  list->goItemPrefab.set(s.cell->transform());
  list->Init(static_cast<int>(state.range(0)));
  int step = 0;
  for (int i = 0; i < 400; ++i) s.ScrollOnce(step, 40);  // warm-up: the pool has all its objects
  for (auto _ : bench::Counted(state)) s.ScrollOnce(step, 40);
}
BENCHMARK(BM_Lists_Fixed)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_Lists_Variable(benchmark::State& state) {
  Scene s;
  auto* list = s.root->AddComponent<ui::UIDiffSizeWarpContent>();
  list->itemPrefab.set(s.cell->transform());
  list->needMoveTop = false;
  std::vector<ui::ListItemData> items(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].index = static_cast<int>(i);
    items[i].itemSize = Vector2(400, i % 2 ? 30.0f : 50.0f);
  }
  list->AddItem(0, Vector2(400, 40));
  list->SetItems(std::move(items));
  list->Refresh();
  int step = 0;
  for (int i = 0; i < 400; ++i) s.ScrollOnce(step, 40);
  for (auto _ : bench::Counted(state)) s.ScrollOnce(step, 40);
}
BENCHMARK(BM_Lists_Variable)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_Lists_Grouped(benchmark::State& state) {
  Scene s;
  GameObject* header = Rect(s.root, "Header", {400, 40});
  header->SetActive(false);
  auto* list = s.root->AddComponent<ui::UIGroupWarpContent>();
  list->cellHeight = 40;
  list->headerHeight = 40;
  list->viewPixel = 300;
  list->scrollRect.set(s.scroll);
  list->content.set(s.content);
  list->goItemPrefab.set(s.cell->transform());
  list->goHeaderPrefab.set(header->transform());
  const int groups = static_cast<int>(state.range(0)) / 100;
  list->Init(std::vector<std::int32_t>(static_cast<std::size_t>(groups), 99));
  for (int g = 0; g < groups; ++g) list->ClickHeader(g);
  int step = 0;
  for (int i = 0; i < 400; ++i) s.ScrollOnce(step, 40);
  for (auto _ : bench::Counted(state)) s.ScrollOnce(step, 40);
}
BENCHMARK(BM_Lists_Grouped)->Arg(1000)->Arg(10000)->Arg(100000);

// The baseline: the same visible cells (27 for the fixed list's window)
// moved by hand to the places of the next line's items.
void BM_Lists_Raw(benchmark::State& state) {
  Scene s;
  std::vector<GameObject*> cells;
  for (int i = 0; i < 27; ++i) cells.push_back(engine::Object::Instantiate(s.cell, s.content));
  int step = 0;
  for (auto _ : bench::Counted(state)) {
    step = (step + 1) % 200;
    s.content->SetAnchoredPosition({0, 40.0f * static_cast<float>(step)});
    for (int i = 0; i < 27; ++i) {
      const int index = step * 3 + i;
      cells[static_cast<std::size_t>(i)]->transform()->SetLocalPosition(
          {static_cast<float>(index % 3) * 100.0f, -static_cast<float>(index / 3) * 40.0f, 0.0f});
    }
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_Lists_Raw)->Arg(1000)->Arg(10000)->Arg(100000);

// The ring list turned through full turns: objects made per turn after the first.
void BM_Lists_RingTurn(benchmark::State& state) {
  Scene s;
  GameObject* ring = Rect(s.root, "Ring", {400, 400});
  GameObject* rc = Rect(ring, "RingContent", {10, 10});
  auto* list = ring->AddComponent<ui::UIRingWrapContent>();
  list->m_Content.set(rc->rectTransform());
  list->m_ItemPrefab.set(s.cell->transform());
  list->m_OneItemAngle = 24;
  list->m_ItemOffsetAngle = 6;
  list->m_ViewItemNum = 5;
  list->SetShowType(1);
  list->InitItem(12);
  auto turn = [&] {
    for (int a = 0; a < 360; a += 15) {
      list->set_targetAngle(static_cast<float>(-a));
      engine::Engine::Get().Step(1.0f / 60.0f);
    }
  };
  turn();
  const int before = list->objectsMade();
  for (auto _ : bench::Counted(state)) turn();
  state.counters["objects/turn"] =
      benchmark::Counter(static_cast<double>(list->objectsMade() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Lists_RingTurn);

}  // namespace

ZQ_BENCH_RATIO(BM_Lists_Fixed/1000, BM_Lists_Raw/1000);
ZQ_BENCH_RATIO(BM_Lists_Fixed/100000, BM_Lists_Raw/100000);
ZQ_BENCH_RATIO(BM_Lists_Variable/100000, BM_Lists_Raw/100000);
ZQ_BENCH_RATIO(BM_Lists_Grouped/100000, BM_Lists_Raw/100000);
ZQ_BENCH_MAIN();
