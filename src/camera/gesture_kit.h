#pragma once
// Tap and pan recognizers and the gesture system that feeds them touches.
// A tap is a touch that ends within maxDuration seconds having moved at most
// maxDeltaMovement pixels; a pan starts once one or two touches have
// travelled minDistanceToPanCm (at the screen's dpi) and reports each move
// until the touches end.
#include <memory>
#include <vector>

#include "core/input_manager.h"
#include "engine/math.h"

namespace camera {

class GkRecognizer : public core::IGestureRecognizer {
 public:
  void AddHandler(Event event, const void* owner, Handler handler) override;
  void RemoveHandler(Event event, const void* owner) override;
  // Touches of this frame (positions in pixels), as the gesture system reads them.
  virtual void Process(const std::vector<engine::Vector2>& touches, float dt) = 0;
  std::size_t HandlerCount(Event event) const;

 protected:
  void Raise(Event event);

 private:
  struct Entry {
    Event event;
    const void* owner;
    Handler handler;
  };
  std::vector<Entry> handlers_;
};

class GkTapRecognizer : public GkRecognizer {
 public:
  GkTapRecognizer(float maxDuration, float maxDeltaMovement)
      : maxDuration_(maxDuration), maxDeltaMovement_(maxDeltaMovement) {}
  void Process(const std::vector<engine::Vector2>& touches, float dt) override;
  engine::Vector2 position() const { return start_; }

 private:
  float maxDuration_, maxDeltaMovement_;
  bool down_ = false, failed_ = false;
  float held_ = 0.0f;
  engine::Vector2 start_{0.0f}, last_{0.0f};
};

class GkPanRecognizer : public GkRecognizer {
 public:
  explicit GkPanRecognizer(float minDistanceToPanCm) : minDistanceToPanCm(minDistanceToPanCm) {}
  void Process(const std::vector<engine::Vector2>& touches, float dt) override;
  float minDistanceToPanCm;
  engine::Vector2 deltaTranslation() const { return delta_; }
  bool panning() const { return panning_; }

 private:
  bool tracking_ = false, panning_ = false;
  engine::Vector2 start_{0.0f}, last_{0.0f}, delta_{0.0f};
};

class GestureKit {
 public:
  static void addGestureRecognizer(const std::shared_ptr<GkRecognizer>& r);
  static void removeGestureRecognizer(const std::shared_ptr<GkRecognizer>& r);
  static bool Exists();
  static std::size_t RecognizerCount();
  // Feeds this frame's touches to every registered recognizer, in order.
  static void Process(const std::vector<engine::Vector2>& touches, float dt);
  // Plugs the recognizers into the core's input manager.
  static void InstallGestureSystem();
  static void ResetForTests();
};

}  // namespace camera
