/*
 * Keeps one process-wide list of camera draws and overwrites it frame after frame. The
 * render-phase hook records the cameras it is given, and Camera::Render records its own before it
 * renders; both go through Record, which alone decides when a new frame's list begins. Readers get
 * a view into the reused storage, so a later Record or Reset can change what they see.
 */
#include "engine/render_log.h"

#include <vector>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/resets.h"
#include "engine/texture2d.h"
#include "engine/time.h"

namespace engine {
namespace {

struct Log {
  std::vector<CameraDraw> entries;  // reused; the first `count` are the log
  std::size_t count = 0;
  int frame = 0;
  int framesDrawn = 0;
  bool hooked = false;
  std::vector<Camera*> cameras;  // the frame's draw order, reused
};

Log& L() {
  static Log l;
  return l;
}

void DrawFrame() {
  Log& l = L();
  Camera::GetAllCameras(l.cameras);
  for (const Camera* c : l.cameras) RenderLog::Record(*c, false);
}

}  // namespace

std::span<const CameraDraw> RenderLog::draws() { return {L().entries.data(), L().count}; }
int RenderLog::frame() { return L().frame; }
int RenderLog::framesDrawn() { return L().framesDrawn; }

void RenderLog::Record(const Camera& camera, bool onDemand) {
  Log& l = L();
  const int now = Time::frameCount();
  // A reset leaves frame at 0, so a first draw in frame 0 would look like a continued frame;
  // framesDrawn == 0 makes it open one, and a second draw there is appended.
  if (l.frame != now || l.framesDrawn == 0) {
    l.count = 0;
    l.frame = now;
    ++l.framesDrawn;
  }
  // Grows only when the log is full: with 3 entries kept and count back at 0, three draws
  // overwrite them and the fourth adds one. Growth may move the entries, which invalidates earlier
  // spans.
  if (l.count == l.entries.size()) l.entries.emplace_back();
  CameraDraw& d = l.entries[l.count++];
  d.frame = now;
  d.camera = Ref<Camera>(const_cast<Camera*>(&camera));
  d.cameraName.assign(camera.gameObject() ? camera.gameObject()->name() : std::string_view());
  d.cullingMask = camera.cullingMask;
  d.clearFlags = camera.clearFlags;
  d.depth = camera.depth;
  d.depthTextureMode = camera.depthTextureMode;
  const auto target = camera.targetTexture();
  d.target = target;
  d.targetName.assign(target ? std::string_view(target->name()) : std::string_view());
  d.pixelWidth = camera.pixelWidth();
  d.pixelHeight = camera.pixelHeight();
  d.onDemand = onDemand;
  d.worldToCamera = camera.worldToCameraMatrix();
  d.projection = camera.projectionMatrix();
}

void RenderLog::EnsureFrameHook() {
  Log& l = L();
  if (l.hooked) return;
  l.hooked = true;
  l.entries.reserve(8);
  l.cameras.reserve(8);
  Engine::Get().AddFrameHook(FramePhase::Render, DrawFrame);
}

void RenderLog::Reset() {
  Log& l = L();
  l.count = 0;
  // Walks entries past count too, since those left from busier frames still hold references.
  for (CameraDraw& d : l.entries) {
    d.camera.reset();
    d.target.reset();
  }
  l.frame = 0;
  l.framesDrawn = 0;
}

void Camera::Render() {
  RenderLog::Record(*this, true);
  RenderCamera(*this);
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::RenderLog", reset_rank::kEngine, [] { RenderLog::Reset(); }};
}  // namespace

}  // namespace engine
