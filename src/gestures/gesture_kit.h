#pragma once
// The gesture hub: a scene component, one live instance (created on first
// use on an object "GestureKit" kept across scene loads, or adopted from a
// loaded scene). Once per frame it copies the engine's touches into pooled
// records (one per finger id, below maxTouchesToProcess), hands the frame's
// records to every registered recognizer in list order and empties the
// list. It owns the screen-scale figures that recognizers and rectangles
// use. A processing pass allocates nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/component.h"
#include "gestures/gk_recognizer.h"
#include "gestures/gk_types.h"

namespace engine {
class Camera;
}

namespace gestures {

class GestureKit : public engine::Behaviour {
 public:
  using RecognizerPtr = std::shared_ptr<GkAbstractGestureRecognizer>;

  GestureKit();
  ~GestureKit() override;

  // The live hub, created (or adopted) on first use.
  static GestureKit& instance();
  // The live hub, or null; creates nothing.
  static GestureKit* existing();

  // Appends (creating the hub); a recognizer with a non-zero zIndex re-sorts
  // the list, higher zIndex first. Adding twice registers twice.
  static void addGestureRecognizer(const RecognizerPtr& recognizer);
  // Resets and unregisters the first registration. Without a live hub it
  // does nothing; a recognizer that is not registered (or none) gets the
  // warning "Trying to remove gesture recognizer that has not been added: "
  // and its text.
  static void removeGestureRecognizer(const RecognizerPtr& recognizer);
  // Unregisters every recognizer without resetting it.
  static void removeAllGestureRecognizers();
  // One processing pass now (for a hub whose shouldAutoUpdateTouches is off).
  static void updateTouches();
  static void setupPixelsToKyrelUnitsMultiplierWithCamera(const engine::Camera* camera);

  bool autoScaleRectsAndDistances = true;
  bool shouldAutoUpdateTouches = true;
  int maxTouchesToProcess = 2;

  const engine::Vector2& designTimeResolution() const { return designTimeResolution_; }
  void set_designTimeResolution(const engine::Vector2& r);
  const engine::Vector2& runtimeScaleModifier() const { return runtimeScaleModifier_; }
  float runtimeDistanceModifier() const { return runtimeDistanceModifier_; }
  const engine::Vector2& pixelsToKyrelUnitsMultiplier() const { return pixelsToKyrelUnitsMultiplier_; }
  // Screen dpi / 2.54, or the 160-dpi figure when the screen reports none.
  float ScreenPixelsPerCm() const;
  static constexpr float kInchesToCentimeters = 2.54f;
  static constexpr float kDefaultPixelsPerCm = 62.99212646484375f;

  const std::vector<RecognizerPtr>& recognizers() const { return recognizers_; }
  const GkTouchList& touchPool() const { return touchPool_; }
  bool hadTouches() const { return hadTouches_; }

  void Update() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  // Drops the hub (its object and every registration) for a fresh start.
  static void ResetForTests();

 private:
  void processTouches();
  void endLostTouches();
  void refreshRuntimeScale();
  void setupAtCreation();

  engine::Vector2 designTimeResolution_{320.0f, 180.0f};
  engine::Vector2 runtimeScaleModifier_{1.0f, 1.0f};
  float runtimeDistanceModifier_ = 1.0f;
  engine::Vector2 pixelsToKyrelUnitsMultiplier_{1.0f, 1.0f};
  std::vector<RecognizerPtr> recognizers_;
  GkTouchList touchPool_;
  GkTouchList frameTouches_;
  bool hadTouches_ = false;
  bool processing_ = false;
  std::uint64_t pass_ = 0;
};

}  // namespace gestures
