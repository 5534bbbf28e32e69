#pragma once
// The input manager ("UserInput"): owns one tap and one pan recognizer of
// the gesture system, switches each on and off by registering it with the
// gesture system, and forwards their gestures to any number of receivers.
//
// The gesture system belongs to the camera and touch layer above the core;
// it plugs in through GestureSystem (installed at start-up), and its
// recognizers implement IGestureRecognizer. Without an installed system the
// manager keeps its switches and receivers but has no recognizers.
#include <functional>
#include <memory>
#include <vector>

#include "core/base.h"

namespace core {

class IGestureRecognizer {
 public:
  enum class Event { Recognized, Complete };
  using Handler = std::function<void(IGestureRecognizer&)>;
  virtual ~IGestureRecognizer() = default;
  // Subscribes a handler under an owner key; handlers run in subscription order.
  virtual void AddHandler(Event event, const void* owner, Handler handler) = 0;
  virtual void RemoveHandler(Event event, const void* owner) = 0;
};

struct GestureSystem {
  using RecognizerPtr = std::shared_ptr<IGestureRecognizer>;
  // GkTapRecognizer(maxDuration, maxDeltaMovement), GkPanRecognizer(minDistanceCm).
  std::function<RecognizerPtr(float maxDuration, float maxDeltaMovement)> makeTap;
  std::function<RecognizerPtr(float minDistanceCm)> makePan;
  // GestureKit.addGestureRecognizer / removeGestureRecognizer.
  std::function<void(const RecognizerPtr&)> add;
  std::function<void(const RecognizerPtr&)> remove;
};
GestureSystem& GetGestureSystem();

class InputManager : public Manager {
 public:
  class IInputReceiver {
   public:
    virtual ~IInputReceiver() = default;
    virtual void OnGestureTap(IGestureRecognizer& tap) = 0;
    virtual void OnGesturePan(IGestureRecognizer& pan) = 0;
    virtual void OnGesturePanComplete(IGestureRecognizer& pan) = 0;
  };

  // Read each time the recognizers are made.
  static float TapMaxDuration;       // 0.5
  static float TapMaxDeltaMovement;  // 5
  static float PanMinDistance;       // 0.5 cm

  void Awake() override;
  void OnDestroy() override;

  bool EnableTap() const { return tapEnabled_; }
  void SetEnableTap(bool on);
  bool EnablePan() const { return panEnabled_; }
  void SetEnablePan(bool on);
  void AddReceiver(IInputReceiver* receiver);
  void RemoveReceiver(IInputReceiver* receiver);
  // New recognizers (the old ones leave the gesture system); the switches
  // keep their values and the new recognizers are not registered here.
  void ResetInputManager();

  const std::shared_ptr<IGestureRecognizer>& tapRecognizer() const { return tap_; }
  const std::shared_ptr<IGestureRecognizer>& panRecognizer() const { return pan_; }
  std::size_t ReceiverCount() const { return receivers_.size(); }

 private:
  void Subscribe(IInputReceiver* r);
  void Unsubscribe(IInputReceiver* r);
  std::shared_ptr<IGestureRecognizer> tap_;
  std::shared_ptr<IGestureRecognizer> pan_;
  bool tapEnabled_ = false;
  bool panEnabled_ = false;
  std::vector<IInputReceiver*> receivers_;
};

}  // namespace core
