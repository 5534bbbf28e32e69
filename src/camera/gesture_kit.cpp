/*
 * Recognizes taps and pans from per-frame touch lists and reports them to subscribed handlers.
 * GestureKit::Process hands each frame's touches to the registered recognizers, whose state
 * machines call Raise when a gesture is met. An empty touch list is what ends a gesture, so
 * Process has to be called on frames without touches too. The list of recognizers is shared by the
 * whole program and created by the first registration.
 */
#include "camera/gesture_kit.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/resets.h"
#include "engine/time.h"

namespace camera {

void GkRecognizer::AddHandler(Event event, const void* owner, Handler handler) {
  handlers_.push_back({event, owner, std::move(handler)});
}

void GkRecognizer::RemoveHandler(Event event, const void* owner) {
  std::erase_if(handlers_, [&](const Entry& e) { return e.event == event && e.owner == owner; });
}

std::size_t GkRecognizer::HandlerCount(Event event) const {
  return static_cast<std::size_t>(
      std::count_if(handlers_.begin(), handlers_.end(), [&](const Entry& e) { return e.event == event; }));
}

void GkRecognizer::Raise(Event event) {
  // A handler may remove itself: run over a copy.
  auto copy = handlers_;
  // Because of the copy, a handler removed by an earlier one in this pass still runs, and one
  // added during it waits for the next report.
  for (auto& e : copy)
    if (e.event == event && e.handler) e.handler(*this);
}

void GkTapRecognizer::Process(const std::vector<engine::Vector2>& touches, float dt) {
  if (!touches.empty()) {
    if (!down_) {
      down_ = true;
      failed_ = touches.size() > 1;
      held_ = 0.0f;
      start_ = last_ = touches[0];
      return;
    }
    held_ += dt;
    last_ = touches[0];
    // Failure sticks until all touches are gone: moving back to the start or lifting the extra
    // finger does not make it a tap again.
    if (touches.size() > 1 || held_ > maxDuration_ || glm::distance(start_, last_) > maxDeltaMovement_)
      failed_ = true;
    return;
  }
  // The time counts from the frame after the touch began: a touch seen in three frames of 0.1 s
  // has held_ = 0.2.
  if (down_ && !failed_ && held_ <= maxDuration_) Raise(Event::Recognized);
  down_ = false;
}

void GkPanRecognizer::Process(const std::vector<engine::Vector2>& touches, float) {
  if (touches.empty() || touches.size() > 2) {
    // Raised before the state is cleared, so handlers still see panning() true and the last
    // movement. A third finger ends the pan just as lifting does.
    if (panning_) Raise(Event::Complete);
    tracking_ = panning_ = false;
    delta_ = engine::Vector2(0.0f);
    return;
  }
  engine::Vector2 p = touches[0];
  if (touches.size() == 2) p = (touches[0] + touches[1]) * 0.5f;
  if (!tracking_) {
    tracking_ = true;
    start_ = last_ = p;
    return;
  }
  // A screen that reports no dpi counts as 96. At that density 0.5 cm is 0.5 * 96 / 2.54, about
  // 18.9 pixels.
  const float dpi = engine::Screen::dpi() > 0 ? engine::Screen::dpi() : 96.0f;
  const float minPixels = minDistanceToPanCm * dpi / 2.54f;
  if (!panning_ && glm::distance(start_, p) >= minPixels) panning_ = true;
  // The movement is since the previous frame, not since the start: with a threshold of 18.9 and x
  // going 0, 10, 20, the first report carries 10, not 20.
  delta_ = p - last_;
  last_ = p;
  if (panning_) Raise(Event::Recognized);
}

namespace {
std::unique_ptr<std::vector<std::shared_ptr<GkRecognizer>>>& System() {
  static std::unique_ptr<std::vector<std::shared_ptr<GkRecognizer>>> s;
  return s;
}
}  // namespace

void GestureKit::addGestureRecognizer(const std::shared_ptr<GkRecognizer>& r) {
  if (!r) return;
  if (!System()) System() = std::make_unique<std::vector<std::shared_ptr<GkRecognizer>>>();
  auto& v = *System();
  // A recognizer added twice is kept once, so it does not get the same frame's touches twice.
  if (std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}

void GestureKit::removeGestureRecognizer(const std::shared_ptr<GkRecognizer>& r) {
  if (!System()) return;
  std::erase(*System(), r);
}

// Stays true after the last recognizer is removed; only ResetForTests drops the list itself.
bool GestureKit::Exists() { return System() != nullptr; }
std::size_t GestureKit::RecognizerCount() { return System() ? System()->size() : 0; }

void GestureKit::Process(const std::vector<engine::Vector2>& touches, float dt) {
  if (!System()) return;
  // The copy lets handlers add or remove recognizers during the pass and keeps removed ones alive
  // until it ends. A removed one still gets this frame's touches, and an added one starts with the
  // next call.
  auto copy = *System();
  for (auto& r : copy) r->Process(touches, dt);
}

void GestureKit::InstallGestureSystem() {
  auto& g = core::GetGestureSystem();
  g.makeTap = [](float maxDuration, float maxDelta) -> core::GestureSystem::RecognizerPtr {
    return std::make_shared<GkTapRecognizer>(maxDuration, maxDelta);
  };
  g.makePan = [](float minCm) -> core::GestureSystem::RecognizerPtr {
    return std::make_shared<GkPanRecognizer>(minCm);
  };
  g.add = [](const core::GestureSystem::RecognizerPtr& r) {
    // A handle of another type casts to null, which addGestureRecognizer ignores.
    addGestureRecognizer(std::dynamic_pointer_cast<GkRecognizer>(r));
  };
  g.remove = [](const core::GestureSystem::RecognizerPtr& r) {
    removeGestureRecognizer(std::dynamic_pointer_cast<GkRecognizer>(r));
  };
}

void GestureKit::ResetForTests() { System().reset(); }

namespace {
// The gesture system.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "camera::GestureKit", engine::reset_rank::kWorld, [] { GestureKit::ResetForTests(); }};
}  // namespace

}  // namespace camera
