#include "client/screen_capture.h"

#include <chrono>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/file_util.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/render/texture2d.h"
#include "engine/resources/picture_decoder.h"

namespace client {
namespace {

// How long a capture waits for pictures still being decoded off the frame.
constexpr std::chrono::seconds kMostPictureWait{10};

struct CaptureState {
  std::string folder;
  std::vector<std::string> requests;
  // When the oldest waiting request was made.
  std::chrono::steady_clock::time_point askedAt{};
  int hook = 0;
  // Captures that could not be written.
  int failures = 0;
};

CaptureState& C() {
  static CaptureState c;
  return c;
}

bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

void WriteRequested() {
  CaptureState& c = C();
  if (c.requests.empty()) return;
  // A picture the screen asked for before the capture (the login's
  // background, decoded on the pictures' worker) is on it first: how many
  // frames its decoding takes depends on the machine, what the capture shows
  // must not.
  if (engine::PictureDecoder::pending() > 0) {
    if (std::chrono::steady_clock::now() - c.askedAt < kMostPictureWait) return;
    engine::Debug::Log("[Capture] pictures were still being decoded after " +
                       std::to_string(kMostPictureWait.count()) + " s; the screen is captured as it stands");
  }
  // Taken out first: writing logs, and a log reader may ask again.
  std::vector<std::string> names = std::move(c.requests);
  c.requests.clear();
  for (const std::string& name : names) ScreenCapture::WriteNow(name);
}

}  // namespace

void ScreenCapture::SetFolder(std::string folder) {
  C().folder = std::move(folder);
  C().failures = 0;
}
const std::string& ScreenCapture::folder() { return C().folder; }
int ScreenCapture::failures() { return C().failures; }

void ScreenCapture::WriteWaiting() {
  CaptureState& c = C();
  if (c.requests.empty()) return;
  engine::Debug::Log("[Capture] the run ended while pictures were still being decoded; the screen is captured as "
                     "it stands");
  std::vector<std::string> names = std::move(c.requests);
  c.requests.clear();
  for (const std::string& name : names) WriteNow(name);
}

void ScreenCapture::Request(const std::string& name) {
  if (!PlainName(name)) {
    engine::Debug::LogError("[Capture] not a file name: '" + name + "'");
    return;
  }
  CaptureState& c = C();
  if (c.folder.empty()) return;
  if (c.requests.empty()) c.askedAt = std::chrono::steady_clock::now();
  c.requests.push_back(name);
  // After the render phase of the frame that asked.
  if (!c.hook) c.hook = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, WriteRequested);
}

bool ScreenCapture::WriteNow(const std::string& name) {
  const std::string& folder = C().folder;
  if (folder.empty() || !PlainName(name)) return false;
  // The screen is read a strip of rows at a time and each strip's rows go
  // into the file before the next is read: neither the screen's pixels nor
  // the file are held.
  const int w = engine::Screen::width(), h = engine::Screen::height();
  const std::filesystem::path file = std::filesystem::path(folder) / (name + ".png");
  // Straight to the file: an RGB picture, as an RGB24 texture of it would encode.
  std::string why;
  bool noPixels = false;
  const bool written = assets::TryWritePngAtomic(
      file,
      [&](const engine::PngSink& sink) {
        const bool ok = engine::RenderTargets::WriteScreenToPNG(sink);
        noPixels = !ok && !engine::RenderTargets::failure().empty();
        return ok;
      },
      why);
  if (noPixels) {
    engine::Debug::LogError("[Capture] no pixels for " + name + ".png: " + engine::RenderTargets::failure());
    ++C().failures;
    return false;
  }
  if (!written) {
    engine::Debug::LogError("[Capture] the " + std::to_string(w) + "x" + std::to_string(h) + " screen is not in " +
                            file.string() + ": " + why);
    ++C().failures;
    return false;
  }
  engine::Debug::Log("[Capture] the screen is in " + file.string());
  return true;
}

void ScreenCapture::ResetForTests() {
  CaptureState& c = C();
  if (c.hook) engine::Engine::Get().RemoveFrameHook(c.hook);
  c = CaptureState{};
}

}  // namespace client
