// Text layout on the real font against the libraries doing the same work.
// BM_Layout/N: a wrapped layout of N characters of mixed Chinese and Latin
// (shaping, line breaks, wrap, alignment, carets and quads), rebuilt into
// one reused layout; BM_HarfBuzzShape/N shapes the same text alone with
// HarfBuzz on the same file. BM_CachedRelayout asks the cache for an
// unchanged label (what every frame of a shown label costs); it allocates
// nothing. BM_BestFit lays a text out with best fit over sizes 10 to 40;
// BM_FinalSize lays it out once at the size best fit picks. BM_FieldKeys
// types, moves and deletes on a 2,000-character input field; BM_RawEdit
// does the same edits on a bare UTF-16 string kept with its UTF-8 copy.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"
#include "engine/text/utf16.h"
#include "engine/ui/graphics.h"
#include "engine/ui/input_field.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using engine::TextGeneration;
using engine::TextLayout;

std::string MixedText(int chars) {
  static const char* kPieces[] = {"公告", "：", "今日", "维护", "，", "Latin", " ", "words", " ", "请勿", "登录", "。"};
  std::string out;
  int n = 0;
  for (int i = 0; n < chars; ++i) {
    const std::string p = kPieces[i % 12];
    out += p;
    n += static_cast<int>(engine::ToUtf16(p).size());
  }
  return out;
}

TextGeneration Wrapped(float size = 20.0f) {
  TextGeneration g;
  g.fontSize = size;
  g.rect = engine::Rect{0, 0, 400, 100000};
  g.wrapWidth = 400;
  return g;
}

void BM_Layout(benchmark::State& state) {
  const std::string text = MixedText(static_cast<int>(state.range(0)));
  TextLayout out;
  TextLayout::Build(text, Wrapped(), out);
  for (auto _ : bench::Counted(state)) {
    TextLayout::Build(text, Wrapped(), out);
    benchmark::DoNotOptimize(out.lineCount());
  }
}
BENCHMARK(BM_Layout)->Arg(50)->Arg(500)->Arg(2000);

void BM_HarfBuzzShape(benchmark::State& state) {
  const std::string text = MixedText(static_cast<int>(state.range(0)));
  hb_blob_t* blob = hb_blob_create_from_file(engine::FontLibrary::DefaultFontPath().c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buf = hb_buffer_create();
  for (auto _ : bench::Counted(state)) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(buf));
  }
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_HarfBuzzShape)->Arg(50)->Arg(500)->Arg(2000);
ZQ_BENCH_RATIO(BM_Layout/50, BM_HarfBuzzShape/50);
ZQ_BENCH_RATIO(BM_Layout/500, BM_HarfBuzzShape/500);
ZQ_BENCH_RATIO(BM_Layout/2000, BM_HarfBuzzShape/2000);

void BM_CachedRelayout(benchmark::State& state) {
  const std::string text = MixedText(50);
  const TextGeneration g = Wrapped();
  benchmark::DoNotOptimize(TextLayout::Get(text, g));
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(TextLayout::Get(text, g)->lineCount());
}
BENCHMARK(BM_CachedRelayout);

// A label that must shrink: 300 characters in a 400 x 200 box.
TextGeneration FitBox() {
  TextGeneration g = Wrapped(40.0f);
  g.rect = engine::Rect{0, 0, 400, 200};
  g.truncate = true;
  g.bestFit = true;
  g.minSize = 10;
  g.maxSize = 40;
  return g;
}

void BM_BestFit(benchmark::State& state) {
  const std::string text = MixedText(300);
  TextLayout out;
  for (auto _ : bench::Counted(state)) {
    TextLayout::Build(text, FitBox(), out);
    benchmark::DoNotOptimize(out.fontSize());
  }
}
BENCHMARK(BM_BestFit);

void BM_FinalSize(benchmark::State& state) {
  const std::string text = MixedText(300);
  TextLayout fit;
  TextLayout::Build(text, FitBox(), fit);
  TextGeneration g = FitBox();
  g.bestFit = false;
  g.fontSize = fit.fontSize();
  state.counters["size"] = fit.fontSize();
  TextLayout out;
  for (auto _ : bench::Counted(state)) {
    TextLayout::Build(text, g, out);
    benchmark::DoNotOptimize(out.lineCount());
  }
}
BENCHMARK(BM_FinalSize);
ZQ_BENCH_RATIO(BM_BestFit, BM_FinalSize);

// One round of editing keys: type a character, move left and right, select
// a word back with Shift and the command key, delete it, and Backspace.
void BM_FieldKeys(benchmark::State& state) {
  engine::ResetWorld();
  engine::GameObject* go = engine::GameObject::Create("Field", true);
  auto* field = go->AddComponent<engine::InputField>();
  field->lineType = engine::InputField::LineType::MultiLineNewline;
  const std::string text = MixedText(2000);
  field->SetTextWithoutNotify(text);
  field->ActivateInputField();
  field->set_caretPosition(1000);
  using engine::Input;
  using engine::KeyCode;
  for (auto _ : bench::Counted(state)) {
    Input::InjectCharacter(U'字');
    Input::InjectKeyEvent(KeyCode::LeftArrow);
    Input::InjectKeyEvent(KeyCode::RightArrow);
    Input::InjectCharacter(U'a');
    Input::InjectKeyEvent(KeyCode::Backspace);
    Input::InjectKeyEvent(KeyCode::Backspace);
    field->OnUpdateSelected();
    benchmark::DoNotOptimize(field->caretPosition());
  }
  state.counters["length"] = field->length();
}
BENCHMARK(BM_FieldKeys);

void BM_RawEdit(benchmark::State& state) {
  std::u16string t = engine::ToUtf16(MixedText(2000));
  std::string utf8;
  std::size_t caret = 1000;
  for (auto _ : bench::Counted(state)) {
    t.insert(caret, 1, u'字');
    utf8 = engine::ToUtf8(t);
    ++caret;
    --caret;
    ++caret;
    t.insert(caret, 1, u'a');
    utf8 = engine::ToUtf8(t);
    ++caret;
    t.erase(--caret, 1);
    utf8 = engine::ToUtf8(t);
    t.erase(--caret, 1);
    utf8 = engine::ToUtf8(t);
    benchmark::DoNotOptimize(utf8.size());
  }
}
BENCHMARK(BM_RawEdit);
ZQ_BENCH_RATIO(BM_FieldKeys, BM_RawEdit);

}  // namespace

ZQ_BENCH_MAIN();
