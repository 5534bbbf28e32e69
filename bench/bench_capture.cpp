// A capture's costs at 1920 x 1080. The PNG encoding: the client's
// (Texture2D::EncodePixelsToPNG: the rows filtered, libdeflate's zlib
// stream) against libpng's simplified writer with zlib's default level, on
// the same RGB rows, bottom-up as a capture keeps them: the pixels of a PNG
// file given in ZQ_PNG_BENCH_PICTURE (a capture of the demo,
// build/run/captures/*.png), else the shipped login background stretched
// to the screen. And a read of the screen: the synchronous one a capture
// makes (the frame waits for the device) against the one that does not wait
// (RenderTargets::ReadScreenLater: what starting it costs the frame, and
// when the pixels are in, polled every 0.1 ms as later frames would), on a
// frame of that picture drawn full-screen by the engine's UI. And the
// capture's whole frame as the client makes it (client::ScreenCapture: the
// frame, the screen read back, its PNG made in the read-back's memory and
// written to a file): its main thread's CPU time.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/screen_capture.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_context.h"
#include "engine/render/texture2d.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"
#include "support/ratio.h"

namespace {

constexpr int kW = 1920, kH = 1080;
const std::string kBackground = std::string(ZQ_SOURCE_DIR) + "/data/Resources/UIPrefab/Loa_BackPage_01.png";

// RGB rows, bottom-up.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::string from;
};

bool ReadRgb(const std::string& file, RgbPicture& p) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
  img.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  const png_int_32 stride = -static_cast<png_int_32>(img.width * 3);
  if (!png_image_finish_read(&img, nullptr, p.rgb.data(), stride, nullptr)) return false;
  p.width = static_cast<int>(img.width);
  p.height = static_cast<int>(img.height);
  p.from = file.substr(file.rfind('/') + 1);
  return true;
}

const RgbPicture& PictureToEncode() {
  static const RgbPicture pic = [] {
    RgbPicture p;
    if (const char* file = std::getenv("ZQ_PNG_BENCH_PICTURE")) {
      if (ReadRgb(file, p)) return p;
      std::fprintf(stderr, "bench_capture: %s is no PNG picture; the login background is encoded instead\n", file);
    }
    RgbPicture bg;
    if (!ReadRgb(kBackground, bg)) return p;
    // Stretched to the screen, nearest pixel, as the login screen shows it.
    p.width = kW;
    p.height = kH;
    p.rgb.resize(static_cast<std::size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int sx = x * bg.width / kW, sy = y * bg.height / kH;
        const std::uint8_t* s = &bg.rgb[(static_cast<std::size_t>(sy) * bg.width + sx) * 3];
        std::uint8_t* d = &p.rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    p.from = "the login background stretched";
    return p;
  }();
  return pic;
}

void BM_PngEncode_Client(benchmark::State& state) {
  const RgbPicture& p = PictureToEncode();
  if (p.rgb.empty()) {
    state.SkipWithError("no picture to encode");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) bytes = engine::Texture2D::EncodePixelsToPNG(p.rgb.data(), p.width, p.height, 3, true).size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::to_string(p.width) + "x" + std::to_string(p.height) + " " + p.from);
}
BENCHMARK(BM_PngEncode_Client)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture as a capture encodes it: from a read-back's RGBA rows,
// each filtered and fed to one zlib stream as it comes
// (Texture2D::WriteSurfaceToPNGAndDrop), its chunks to a sink that only
// counts them. The read-back is refilled outside the timing.
void BM_PngEncode_Capture(benchmark::State& state) {
  const RgbPicture& p = PictureToEncode();
  if (p.rgb.empty()) {
    state.SkipWithError("no picture to encode");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::PixelSurface surface;
    surface.Resize(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
      engine::Color32* row = surface.Row(y);
      const std::uint8_t* in = &p.rgb[static_cast<std::size_t>(y) * p.width * 3];
      for (int x = 0; x < p.width; ++x) row[x] = {in[x * 3], in[x * 3 + 1], in[x * 3 + 2], 255};
    }
    bytes = 0;
    state.ResumeTiming();
    engine::Texture2D::WriteSurfaceToPNGAndDrop(std::move(surface), [&](const std::uint8_t*, std::size_t n) {
      bytes += n;
      return true;
    });
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::to_string(p.width) + "x" + std::to_string(p.height) + " " + p.from);
}
BENCHMARK(BM_PngEncode_Capture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngEncode_Libpng(benchmark::State& state) {
  const RgbPicture& p = PictureToEncode();
  if (p.rgb.empty()) {
    state.SkipWithError("no picture to encode");
    return;
  }
  std::vector<std::uint8_t> out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(p.width);
    img.height = static_cast<png_uint_32>(p.height);
    img.format = PNG_FORMAT_RGB;
    const png_int_32 stride = -static_cast<png_int_32>(p.width * 3);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, p.rgb.data(), stride, nullptr);
    out.resize(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, p.rgb.data(), stride, nullptr);
    bytes = size;
    png_image_free(&img);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::to_string(p.width) + "x" + std::to_string(p.height) + " " + p.from);
}
BENCHMARK(BM_PngEncode_Libpng)->Unit(benchmark::kMillisecond)->UseRealTime();
ZQ_BENCH_RATIO(BM_PngEncode_Client/real_time, BM_PngEncode_Libpng/real_time);

// The screen: a camera's clear and the login background over the whole
// screen on an overlay canvas.
bool BuildScreen() {
  static bool built = false;
  if (built) return true;
  if (!engine::GpuContext::Start()) return false;
  built = true;
  engine::ResetWorld();
  engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
  engine::Screen::SetResolution(kW, kH);
  auto* cam = engine::GameObject::Create("Main")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* bg = engine::GameObject::Create("Background", true);
  bg->transform()->SetParent(canvas->transform(), false);
  bg->rectTransform()->SetAnchorMin({0.0f, 0.0f});
  bg->rectTransform()->SetAnchorMax({1.0f, 1.0f});
  bg->rectTransform()->SetSizeDelta({0.0f, 0.0f});
  bg->AddComponent<engine::Image>()->set_sprite(engine::Resources::Load<engine::Sprite>("UIPrefab/Loa_BackPage_01"));
  return true;
}

void Frame() { engine::Engine::Get().Step(1.0f / 60.0f); }

void BM_ScreenReadNow(benchmark::State& state) {
  if (!BuildScreen()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  std::uint32_t sum = 0;
  for (auto _ : state) {
    Frame();
    sum += engine::RenderTargets::Screen().GetPixel(kW / 2, kH / 2).r;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ScreenReadNow)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScreenReadLater(benchmark::State& state) {
  if (!BuildScreen()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  double startMs = 0, readyMs = 0, polls = 0;
  for (auto _ : state) {
    Frame();
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<engine::ScreenRead> read = engine::RenderTargets::ReadScreenLater();
    const auto t1 = std::chrono::steady_clock::now();
    while (!read->Poll()) {
      ++polls;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const auto t2 = std::chrono::steady_clock::now();
    startMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    readyMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = startMs / n;
  state.counters["ready_after_ms"] = readyMs / n;
  state.counters["polls"] = polls / n;
}
BENCHMARK(BM_ScreenReadLater)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A capture's frame: the frame drawn, then the client's capture of it (the
// read-back, its PNG and the file written atomically). CPU time is the
// main thread's; real time adds llvmpipe's drawing and the file's flush.
void BM_CaptureFrame(benchmark::State& state) {
  if (!BuildScreen()) {
    state.SkipWithError(("no OpenGL ES context: " + engine::GpuContext::failure()).c_str());
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq_bench_capture";
  std::filesystem::create_directories(folder);
  client::ScreenCapture::SetFolder(folder.string());
  bool ok = true;
  for (auto _ : state) {
    Frame();
    ok = client::ScreenCapture::WriteNow("bench") && ok;
  }
  std::error_code ec;
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(folder / "bench.png", ec));
  client::ScreenCapture::SetFolder("");
  std::filesystem::remove_all(folder, ec);
  if (!ok) state.SkipWithError("a capture was not written");
}
BENCHMARK(BM_CaptureFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZQ_BENCH_MAIN();
