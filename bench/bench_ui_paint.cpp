// The UI painted into the screen's pixels: frames of a 1920x1080 screen of
// about 200 graphics (a backdrop, translucent panels, a masked grid of icons,
// a faded group of buttons, texts) against a plain loop that fills the same
// boxes with the same 8-bit colours into a bare buffer. The frame is the
// engine's step (its render phase clears the screen and paints the
// canvases); "read" frames then read a pixel, which does the waiting fills,
// as a capture would. Prints the ratio of a read frame to the plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/alloc_counter.h"

namespace {

using engine::Color;
using engine::GameObject;

constexpr int kW = 1920, kH = 1080;

GameObject* Rect(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
  GameObject* go = GameObject::Create(name, true);
  go->transform()->SetParent(parent->transform(), false);
  engine::RectTransform* rt = go->rectTransform();
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({0.0f, 0.0f});
  rt->SetPivot({0.0f, 0.0f});
  rt->SetAnchoredPosition({x, y});
  rt->SetSizeDelta({w, h});
  return go;
}

void Img(GameObject* parent, const std::string& name, float x, float y, float w, float h, Color c) {
  Rect(parent, name, x, y, w, h)->AddComponent<engine::Image>()->color = c;
}

// Returns the number of graphics on the screen.
int BuildScreen() {
  engine::ResetWorld();
  engine::Screen::SetResolution(kW, kH);
  auto* cam = GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.1f, 0.1f, 0.15f, 1.0f};
  GameObject* root = GameObject::Create("Canvas", true);
  root->AddComponent<engine::Canvas>();
  int n = 0;
  Img(root, "Backdrop", 0, 0, kW, kH, {0.2f, 0.25f, 0.3f, 1.0f});
  ++n;
  for (int i = 0; i < 4; ++i, ++n)
    Img(root, "Panel", 40.0f + 470.0f * static_cast<float>(i), 600, 440, 420, {0.1f, 0.12f, 0.18f, 0.85f});
  // A scroll view's grid: 12 x 12 icons in a masked view that shows about two thirds of them.
  GameObject* view = Rect(root, "View", 60, 60, 900, 500);
  view->AddComponent<engine::RectMask2D>();
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 12; ++col, ++n)
      Img(view, "Icon", 10.0f + 76.0f * static_cast<float>(col), 10.0f + 56.0f * static_cast<float>(row), 64, 48,
          {0.3f + 0.05f * static_cast<float>(col), 0.6f, 0.2f + 0.05f * static_cast<float>(row), 1.0f});
  // A faded group of buttons with labels.
  GameObject* group = Rect(root, "Buttons", 1000, 60, 880, 500);
  group->AddComponent<engine::CanvasGroup>()->alpha = 0.9f;
  for (int i = 0; i < 40; ++i, ++n) {
    GameObject* b = Rect(group, "Button", 10.0f + 218.0f * static_cast<float>(i % 4), 10.0f + 48.0f * static_cast<float>(i / 4),
                         200, 40);
    b->AddComponent<engine::Image>()->color = {0.2f, 0.45f, 0.85f, i % 2 ? 1.0f : 0.6f};
    if (i % 4 == 0) {
      Rect(b, "Label", 10, 5, 180, 30)->AddComponent<engine::Text>()->set_text("Button");
      ++n;
    }
  }
  for (int i = 0; i < 4; ++i, ++n) Img(root, "Badge", 1800, 900.0f + 40.0f * static_cast<float>(i), 32, 32, {1, 0.8f, 0, 1});
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  return n;
}

double& PaintNs() {
  static double ns = 0.0;
  return ns;
}
double& RawNs() {
  static double ns = 0.0;
  return ns;
}

template <class Fn>
double TimedLoop(benchmark::State& state, Fn&& body) {
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : bench::Counted(state)) body();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(state.iterations());
}

// A frame whose pixels are read: the step paints, the read does the fills.
void BM_UiFrameRead(benchmark::State& state) {
  const int graphics = BuildScreen();
  std::uint32_t sum = 0;
  PaintNs() = TimedLoop(state, [&sum] {
    engine::Engine::Get().Step(1.0f / 60.0f);
    sum += engine::RenderTargets::Screen().GetPixel(kW / 2, kH / 2).r;
  });
  benchmark::DoNotOptimize(sum);
  state.counters["graphics"] = graphics;
  state.counters["drawn"] = static_cast<double>(engine::RenderLog::uiDraws().size());
}
BENCHMARK(BM_UiFrameRead)->Unit(benchmark::kMicrosecond);

// A frame nobody reads: the fills wait, and the next frame's clear drops them.
void BM_UiFrameUnread(benchmark::State& state) {
  BuildScreen();
  TimedLoop(state, [] { engine::Engine::Get().Step(1.0f / 60.0f); });
}
BENCHMARK(BM_UiFrameUnread)->Unit(benchmark::kMicrosecond);

// The same boxes and colours filled by hand into a bare buffer, each box
// replaced (opaque) or blended. The camera's clear is left out: the opaque
// backdrop covers it, and the surface drops a fill that an opaque fill of
// the whole screen covers, so the painted frame does not do it either.
void BM_PlainFill(benchmark::State& state) {
  BuildScreen();
  struct Box {
    engine::PixelBox box;
    engine::Color32 color;
  };
  std::vector<Box> boxes;
  for (const engine::UiDraw& d : engine::RenderLog::uiDraws())
    if (d.kind == engine::UiDrawKind::Image && !d.box.empty()) boxes.push_back({d.box, engine::Color32::FromColor(d.color)});
  std::vector<engine::Color32> px(static_cast<std::size_t>(kW) * kH);
  const auto fill = [&] {
    for (const Box& b : boxes) {
      const engine::PixelBox box = b.box;
      const engine::Color32 c = b.color;
      for (int y = box.y0; y < box.y1; ++y) {
        engine::Color32* row = px.data() + static_cast<std::size_t>(y) * kW;
        if (c.a == 255) {
          std::fill(row + box.x0, row + box.x1, c);
        } else {
          for (int x = box.x0; x < box.x1; ++x) row[x] = engine::BlendOver(c, row[x]);
        }
      }
    }
    benchmark::DoNotOptimize(px.data());
  };
  // The loop makes the picture the painter made.
  fill();
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  for (int y = 0; y < kH; ++y)
    if (!std::equal(px.begin() + static_cast<long>(y) * kW, px.begin() + static_cast<long>(y + 1) * kW, screen.Row(y))) {
      state.SkipWithError("the plain loop's picture is not the painter's");
      return;
    }
  RawNs() = TimedLoop(state, fill);
  state.counters["boxes"] = static_cast<double>(boxes.size());
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (PaintNs() > 0.0 && RawNs() > 0.0)
    std::printf("UI frame read / plain fill of the same boxes: %.2fx (%.0f us / %.0f us)\n", PaintNs() / RawNs(),
                PaintNs() / 1000.0, RawNs() / 1000.0);
  benchmark::Shutdown();
  return 0;
}
