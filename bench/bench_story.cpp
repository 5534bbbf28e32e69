// The drama typewriter's work, each against plain code doing the same:
//  - cutting a text of 3,000 characters (Chinese, ASCII, rich-text tags and
//    links) into its shown characters, against a plain utf8cpp walk that
//    records where each code point ends (no markup rules);
//  - one engine frame of typing at one character a frame (speed 10,000) on
//    a text of 300 characters, against a frame that appends one code point
//    to a std::string and hands it to a UI text.
// Items are characters; allocs/iter counts C++ heap allocations.
#include <benchmark/benchmark.h>
#include <utf8.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/resets.h"
#include "story/drama_word_play.h"
#include "support/alloc_counter.h"
#include "ui/richtext/inline_pic_text.h"

namespace {

std::string Text(int repeats) {
  std::string t;
  for (int i = 0; i < repeats; ++i) t += "欢迎来到<color=red>这片</color>大陆, <a href=map>trainer</a>! ";
  return t;
}

void BM_SplitWords(benchmark::State& state) {
  const std::string text = Text(100);
  std::size_t n = 0;
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) {
    auto cuts = story::DramaWordPlay::SplitWords(text);
    n = cuts.size();
    benchmark::DoNotOptimize(cuts.data());
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_SplitWords);

void BM_RawSplit(benchmark::State& state) {
  const std::string text = Text(100);
  std::size_t n = 0;
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) {
    std::vector<std::size_t> ends;
    for (auto it = text.begin(); it != text.end();) {
      utf8::next(it, text.end());
      ends.push_back(static_cast<std::size_t>(it - text.begin()));
    }
    n = ends.size();
    benchmark::DoNotOptimize(ends.data());
  });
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
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) {
    if (frame >= chars) {
      state.PauseTiming();
      drama->PlayDrama(text, 10000);
      for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(0.05f);  // the start delay
      frame = 0;
      state.ResumeTiming();
    }
    engine::Engine::Get().Step(0.05f);
    ++frame;
  });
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
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) {
    if (it == text.end()) {
      it = text.begin();
      shown.clear();
    }
    const auto from = it;
    utf8::next(it, text.end());
    shown.append(from, it);
    t->set_text(shown);
    engine::Engine::Get().Step(0.05f);
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  engine::ResetWorld();
}
BENCHMARK(BM_RawTypingFrame);

}  // namespace

BENCHMARK_MAIN();
