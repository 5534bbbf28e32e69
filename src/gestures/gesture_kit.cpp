/*
 * Runs one gesture hub that copies the engine's touches into pooled records and hands them to the
 * registered recognizers. instance() finds or creates the hub and keeps it in a single static
 * reference; existing() only reads that reference, so removing a recognizer or asking for an
 * update never creates a hub, while adding one does. A pass fills frameTouches_ from the input, or
 * with lost touches once the input is empty, runs the recognizers and clears the list again.
 */
#include "gestures/gesture_kit.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"

namespace gestures {

namespace {

// A function-local static is built on first use, so it is ready whichever static initializer asks
// for it first.
engine::Ref<GestureKit>& Live() {
  static engine::Ref<GestureKit> hub;
  return hub;
}

}  // namespace

GestureKit::GestureKit() {
  recognizers_.reserve(5);
  frameTouches_.reserve(2);
  // A record's index is the finger id it stands for; processTouches looks records up that way.
  for (int i = 0; i < maxTouchesToProcess; ++i) touchPool_.push_back(std::make_shared<GkTouch>(i));
}

GestureKit::~GestureKit() = default;

GestureKit* GestureKit::existing() { return Live().get(); }

GestureKit& GestureKit::instance() {
  if (GestureKit* hub = Live().get()) return *hub;
  GestureKit* hub = engine::GameObject::FindObjectOfType<GestureKit>();
  if (!hub) {
    engine::GameObject* go = engine::GameObject::Create("GestureKit");
    hub = go->AddComponent<GestureKit>();
    engine::Object::DontDestroyOnLoad(go);
  }
  // Must be stored before the setup: for an orthographic camera the setup calls instance() again,
  // which without the reference would start another setup, and so on without end.
  Live() = engine::Ref<GestureKit>(hub);
  hub->setupAtCreation();
  return *hub;
}

void GestureKit::setupAtCreation() {
  if (engine::Camera::allCamerasCount() > 0) {
    const engine::Camera* cam = engine::Camera::main();
    // Without a main camera the first one is used. A perspective camera gets a multiplier of 1 on
    // both axes, since there is no fixed size per pixel.
    if (!cam) cam = engine::Camera::allCameras().front();
    if (cam->orthographic)
      setupPixelsToKyrelUnitsMultiplierWithCamera(cam);
    else
      pixelsToKyrelUnitsMultiplier_ = engine::Vector2(1.0f, 1.0f);
  }
  refreshRuntimeScale();
}

void GestureKit::set_designTimeResolution(const engine::Vector2& r) {
  designTimeResolution_ = r;
  refreshRuntimeScale();
}

void GestureKit::refreshRuntimeScale() {
  if (!autoScaleRectsAndDistances) {
    runtimeScaleModifier_ = engine::Vector2(1.0f, 1.0f);
    runtimeDistanceModifier_ = 1.0f;
    return;
  }
  runtimeScaleModifier_ = engine::Vector2(static_cast<float>(engine::Screen::width()) / designTimeResolution_.x,
                                          static_cast<float>(engine::Screen::height()) / designTimeResolution_.y);
  // Distances have no axis, so they scale by the mean: a screen twice as wide as designed and
  // equally high gives scales of 2 and 1 and a distance factor of 1.5.
  runtimeDistanceModifier_ = (runtimeScaleModifier_.x + runtimeScaleModifier_.y) * 0.5f;
}

float GestureKit::ScreenPixelsPerCm() const {
  const float dpi = engine::Screen::dpi();
  // A dpi of 0 would give a size of 0, so the default stands in.
  return dpi == 0.0f ? kDefaultPixelsPerCm : dpi / kInchesToCentimeters;
}

void GestureKit::setupPixelsToKyrelUnitsMultiplierWithCamera(const engine::Camera* cam) {
  GestureKit& hub = instance();
  if (!cam || !cam->orthographic) {
    engine::Debug::LogError("Attempting to setup kyrel pixel-to-units modifier with a non-orthographic camera");
    return;
  }
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  // orthographicSize is half the visible height: size 5 on 1000 pixels gives 2 * 5 / 1000 = 0.01
  // units per pixel.
  hub.pixelsToKyrelUnitsMultiplier_ =
      engine::Vector2(2.0f * cam->aspect() * cam->orthographicSize / w, 2.0f * cam->orthographicSize / h);
}

void GestureKit::addGestureRecognizer(const RecognizerPtr& r) {
  if (!r) return;
  auto& list = instance().recognizers_;
  list.push_back(r);
  // A zIndex of 0 or less is only appended; a positive one reorders the whole list.
  if (r->zIndex > 0) {
    std::sort(list.begin(), list.end(), [](const RecognizerPtr& a, const RecognizerPtr& b) { return a->CompareTo(*b) < 0; });
    std::reverse(list.begin(), list.end());
  }
}

void GestureKit::removeGestureRecognizer(const RecognizerPtr& r) {
  GestureKit* hub = existing();
  if (!hub) return;
  auto& list = hub->recognizers_;
  // A null recognizer counts as not found and ends in the warning with an empty name.
  const auto it = r ? std::find(list.begin(), list.end(), r) : list.end();
  if (it == list.end()) {
    // A second removal is harmless (owners often unregister on every
    // disable), so this is a warning rather than an error.
    engine::Debug::LogWarning("Trying to remove gesture recognizer that has not been added: " +
                              (r ? r->ToString() : std::string()));
    return;
  }
  r->resetRecognizer();
  list.erase(it);
}

void GestureKit::removeAllGestureRecognizers() {
  if (GestureKit* hub = existing()) hub->recognizers_.clear();
}

void GestureKit::updateTouches() {
  if (GestureKit* hub = existing()) hub->processTouches();
}

void GestureKit::Update() {
  if (shouldAutoUpdateTouches) processTouches();
}

void GestureKit::processTouches() {
  // A handler that asks for a pass from inside one gets none.
  if (processing_) return;
  processing_ = true;
  const auto& touches = engine::Input::touches();
  // The pool is made once; a larger maxTouchesToProcess set later cannot
  // reach past it.
  const int limit = std::min(maxTouchesToProcess, static_cast<int>(touchPool_.size()));
  if (touches.empty()) {
    // hadTouches_ limits the search for lost touches to the first empty pass after touches.
    if (hadTouches_) {
      endLostTouches();
      hadTouches_ = false;
    }
  } else {
    hadTouches_ = true;
    const int n = std::min(static_cast<int>(touches.size()), std::max(limit, 0));
    for (int i = 0; i < n; ++i) {
      const engine::Touch& t = touches[static_cast<std::size_t>(i)];
      // The finger id indexes the pool, so it is checked apart from the count: with a limit of 2,
      // fingers 0 and 3 yield only finger 0.
      if (t.fingerId < 0 || t.fingerId >= limit) continue;
      const GkTouchRef& record = touchPool_[static_cast<std::size_t>(t.fingerId)];
      record->populateWithTouch(t);
      frameTouches_.push_back(record);
    }
  }
  if (!frameTouches_.empty()) {
    // Handlers may add or remove recognizers: walk by index, re-reading the
    // length, keep the current one alive while it runs, and when the list
    // shifted under it start again from the front, skipping the ones this
    // pass has run, so that no recognizer misses the frame (and none, even
    // registered twice, gets it twice).
    ++pass_;
    for (std::size_t i = 0; i < recognizers_.size(); ++i) {
      const RecognizerPtr r = recognizers_[i];
      if (r->passStamp_ == pass_) continue;
      r->passStamp_ = pass_;
      r->processFrameTouches(frameTouches_);
      // The largest size_t wraps to 0 on the loop's ++i, which restarts the walk at the front.
      if (i >= recognizers_.size() || recognizers_[i] != r) i = static_cast<std::size_t>(-1);
    }
    frameTouches_.clear();
  }
  processing_ = false;
}

// Forces records still in progress to Ended and queues them, so recognizers see the end in this
// same pass.
void GestureKit::endLostTouches() {
  for (const auto& record : touchPool_) {
    if (record->phase == engine::TouchPhase::Ended) continue;
    engine::Debug::LogWarning(std::string("found touch Kyrel forgot to end with phase: ") + ToString(record->phase));
    record->phase = engine::TouchPhase::Ended;
    frameTouches_.push_back(record);
  }
}

void GestureKit::OnDestroy() {
  // A hub other than the remembered one must not drop the shared reference.
  if (Live().raw() != this) return;
  for (const auto& r : recognizers_) r->resetRecognizer();
  Live().reset();
}

void GestureKit::OnApplicationQuit() {
  if (Live().raw() != this) return;
  // Dropped before the destruction, so OnDestroy then returns at its first check.
  Live().reset();
  engine::Object::Destroy(gameObject());
}

void GestureKit::ResetForTests() {
  if (GestureKit* hub = existing()) {
    // Emptied first, so OnDestroy finds no recognizers to reset.
    hub->recognizers_.clear();
    engine::Object::DestroyImmediate(hub->gameObject());
  }
  Live().reset();
}

namespace {
// The hub and the UI modules its recognizers ignore.
[[maybe_unused]] const engine::ResetRegistration kReset{"gestures::GestureKit", engine::reset_rank::kWorld, [] {
                                                          GestureKit::ResetForTests();
                                                          GkAbstractGestureRecognizer::ResetSharedForTests();
                                                        }};
}  // namespace

}  // namespace gestures
