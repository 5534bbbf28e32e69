// Text layout on the real font against the libraries doing the same work.
// BM_Layout/S/N: a wrapped layout of N UTF-16 units of Latin (S 0), Chinese
// (1) or mixed (2) text (shaping, line breaks, wrap, alignment, carets and
// quads), rebuilt into one reused layout; BM_FirstLayout/S/N the same text's
// first layout through the cache; BM_HarfBuzzAndIcuBreaks/S/N what a user of
// the libraries writes for it (HarfBuzz shaping with a plan made once and
// ICU's line breaks over the same text); BM_HarfBuzzShape/S/N the shaping
// alone. BM_CachedRelayout asks the cache for an unchanged label (what every frame of a shown label costs); it allocates
// nothing. BM_BestFit lays a text out with best fit over sizes 10 to 40;
// BM_FinalSize lays it out once at the size best fit picks. BM_FieldKeys
// types, moves and deletes on a 2,000-character input field; BM_RawEdit
// does the same edits on a bare UTF-16 string kept with its UTF-8 copy.
#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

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

// Texts of a given length in UTF-16 units, from pieces of one script or of
// both (with punctuation and spaces, as a notice or a chat line has).
enum Script { kLatin, kChinese, kMixed };

std::string TextOf(Script script, int units) {
  static const char* const kLatinPieces[] = {"The", " ", "servers", " ", "restart", " ", "at", " ", "noon,", " ",
                                             "please", " ", "log", " ", "out", " ", "first.", " "};
  static const char* const kChinesePieces[] = {"公告", "：", "今日", "维护", "，", "请勿", "登录", "。", "活动", "开启"};
  static const char* const kMixedPieces[] = {"公告", "：", "今日", "维护", "，", "Latin", " ", "words", " ", "请勿", "登录", "。"};
  const char* const* pieces = script == kLatin ? kLatinPieces : script == kChinese ? kChinesePieces : kMixedPieces;
  const int count = script == kLatin ? 18 : script == kChinese ? 10 : 12;
  std::string out;
  int n = 0;
  for (int i = 0; n < units; ++i) {
    const std::u16string p = engine::ToUtf16(pieces[i % count]);
    const int take = std::min(static_cast<int>(p.size()), units - n);
    out += engine::ToUtf8(p.substr(0, static_cast<std::size_t>(take)));
    n += take;
  }
  return out;
}

std::string MixedText(int chars) { return TextOf(kMixed, chars); }

TextGeneration Wrapped(float size = 20.0f) {
  TextGeneration g;
  g.fontSize = size;
  g.rect = engine::Rect{0, 0, 400, 100000};
  g.wrapWidth = 400;
  return g;
}

// A wrapped layout rebuilt into one reused layout (its buffers at their size).
void BM_Layout(benchmark::State& state) {
  const std::string text = TextOf(static_cast<Script>(state.range(0)), static_cast<int>(state.range(1)));
  TextLayout out;
  TextLayout::Build(text, Wrapped(), out);
  for (auto _ : bench::Counted(state)) {
    TextLayout::Build(text, Wrapped(), out);
    benchmark::DoNotOptimize(out.lineCount());
  }
  state.counters["lines"] = out.lineCount();
}

// The first layout of a text: a new layout asked of the cache (shaping,
// breaks and the layout, every buffer new), the cache emptied between.
void BM_FirstLayout(benchmark::State& state) {
  const std::string text = TextOf(static_cast<Script>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : bench::Counted(state)) {
    benchmark::DoNotOptimize(TextLayout::Get(text, Wrapped())->lineCount());
    state.PauseTiming();
    TextLayout::ClearCache();
    state.ResumeTiming();
  }
}

// What a user of the libraries writes for a wrapped text, the least a
// wrapping layout needs: HarfBuzz shapes the UTF-8 text on the same font file
// with a shaping plan made once for the text's properties and reused
// (hb_shape_plan_execute, as the layout's font keeps its plans), ICU converts
// it to UTF-16 and one reused line-break iterator ("zh" rules, as the
// layout's) is handed the text (ubrk_setText) and walks every break. The
// texts hold no line break character, so no break is a hard one and no rule
// status is asked (the layout asks none for such a text either). Buffers are
// reused, as the layout's are.
struct HarfBuzzAndIcu {
  hb_blob_t* blob = hb_blob_create_from_file(engine::FontLibrary::DefaultFontPath().c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_shape_plan_t* plan = nullptr;
  hb_segment_properties_t planned = HB_SEGMENT_PROPERTIES_DEFAULT;
  UBreakIterator* breaks = nullptr;
  std::vector<UChar> utf16;
  HarfBuzzAndIcu() {
    UErrorCode status = U_ZERO_ERROR;
    breaks = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &status);
  }
  ~HarfBuzzAndIcu() {
    ubrk_close(breaks);
    if (plan) hb_shape_plan_destroy(plan);
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  // The text in the buffer, shaped with the plan of its properties (made
  // once: every run of a benchmark has the same text).
  void Shape(const std::string& text) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(buf, &props);
    if (!plan || !hb_segment_properties_equal(&props, &planned)) {
      if (plan) hb_shape_plan_destroy(plan);
      plan = hb_shape_plan_create_cached(face, &props, nullptr, 0, nullptr);
      planned = props;
    }
    hb_shape_plan_execute(plan, font, buf, nullptr, 0);
  }
  // Glyphs shaped plus breaks found.
  int Run(const std::string& text) {
    Shape(text);
    int found = static_cast<int>(hb_buffer_get_length(buf));
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strFromUTF8(utf16.data(), static_cast<std::int32_t>(utf16.size()), &length, text.data(),
                  static_cast<std::int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      utf16.resize(static_cast<std::size_t>(length));
      status = U_ZERO_ERROR;
      u_strFromUTF8(utf16.data(), length, &length, text.data(), static_cast<std::int32_t>(text.size()), &status);
    }
    ubrk_setText(breaks, utf16.data(), length, &status);
    for (std::int32_t p = ubrk_first(breaks); p != UBRK_DONE; p = ubrk_next(breaks)) ++found;
    return found;
  }
};

void BM_HarfBuzzAndIcuBreaks(benchmark::State& state) {
  const std::string text = TextOf(static_cast<Script>(state.range(0)), static_cast<int>(state.range(1)));
  HarfBuzzAndIcu raw;
  raw.Run(text);
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(raw.Run(text));
}

// HarfBuzz's shaping alone (with its plan made once), for scale.
void BM_HarfBuzzShape(benchmark::State& state) {
  const std::string text = TextOf(static_cast<Script>(state.range(0)), static_cast<int>(state.range(1)));
  HarfBuzzAndIcu raw;
  raw.Shape(text);
  for (auto _ : bench::Counted(state)) {
    raw.Shape(text);
    benchmark::DoNotOptimize(hb_buffer_get_length(raw.buf));
  }
}

// Script (0 Latin, 1 Chinese, 2 mixed) by length in UTF-16 units.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int script = 0; script < 3; ++script)
    for (int units : {10, 50, 200, 2000}) b->Args({script, units});
}
BENCHMARK(BM_Layout)->Apply(Sizes);
BENCHMARK(BM_FirstLayout)->Apply(Sizes);
BENCHMARK(BM_HarfBuzzAndIcuBreaks)->Apply(Sizes);
BENCHMARK(BM_HarfBuzzShape)->Apply(Sizes);
#define ZQ_TEXT_RATIOS(args)                                       \
  ZQ_BENCH_RATIO(BM_Layout/args, BM_HarfBuzzAndIcuBreaks/args);    \
  ZQ_BENCH_RATIO(BM_FirstLayout/args, BM_HarfBuzzAndIcuBreaks/args)
ZQ_TEXT_RATIOS(0/10);
ZQ_TEXT_RATIOS(0/50);
ZQ_TEXT_RATIOS(0/200);
ZQ_TEXT_RATIOS(0/2000);
ZQ_TEXT_RATIOS(1/10);
ZQ_TEXT_RATIOS(1/50);
ZQ_TEXT_RATIOS(1/200);
ZQ_TEXT_RATIOS(1/2000);
ZQ_TEXT_RATIOS(2/10);
ZQ_TEXT_RATIOS(2/50);
ZQ_TEXT_RATIOS(2/200);
ZQ_TEXT_RATIOS(2/2000);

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
