#pragma once
// The base of every gesture recognizer: its state machine, the finger
// records it tracks, the routing of each frame's touch phases to its three
// touch handlers, an optional boundary rectangle, the ordering key of the
// hub, and the test whether a gesture began over the UI.
//
// A recognizer's move and end handlers run only for the fingers it tracks
// (every finger with forwardAllTouches): another finger's move or end never
// drives a recognizer that does not own it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/input_manager.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "gestures/gk_types.h"

namespace gestures {

class GestureKit;

class GkAbstractGestureRecognizer : public core::IGestureRecognizer {
 public:
  GkAbstractGestureRecognizer();
  ~GkAbstractGestureRecognizer() override;

  bool enabled = true;
  // When set, only touches that begin inside it can start this recognizer.
  std::optional<GkRect> boundaryFrame;
  // Higher first in the hub; a non-zero value also lets the recognizer
  // consume the touch starts it accepts.
  std::uint32_t zIndex = 0;
  // The last gesture start found its finger over a UI element, and which.
  // Only a finger that joins the gesture sets them: one going down beside a
  // gesture under way, which this recognizer does not follow, leaves them.
  bool isOnUI = false;
  engine::Ref<engine::GameObject> isOnUI_Obj;
  // Stationary touches go to the moved handler as well.
  bool MoveIsCheckStationary = false;
  // The records this recognizer follows (pool records, by identity).
  GkTouchList trackedTouches;

  GkGestureRecognizerState state() const { return state_; }
  // Storing Recognized or RecognizedAndStillRecognizing raises the
  // recognizer's event; FailedOrEnded or Recognized (as left by the
  // handlers) then resets it.
  void set_state(GkGestureRecognizerState s);

  // Mean position (and start position) of the tracked records; (0, 0) when none.
  engine::Vector2 touchLocation() const;
  engine::Vector2 startTouchLocation() const;

  // UI modules (names of the objects carrying a UI raycaster, as a rule
  // canvases) whose elements the UI test does not report in isOnUI_Obj.
  static void AddExcludeUIModuleList(const std::string& moduleName);
  static const std::vector<std::string>& excludedUIModules();
  // The topmost UI element under a screen point, none where there is none
  // or its raycaster's module is excluded: what a touch there is over when
  // nothing is selected.
  static engine::GameObject* TopUIElementAt(const engine::Vector2& screen);

  int CompareTo(const GkAbstractGestureRecognizer& other) const;
  // "[{0}] state: {1}, location: {2}, zIndex: {3}"
  virtual std::string ToString() const;
  virtual const char* ClassName() const = 0;

  // Called by the hub: one frame of touches (the hub's list, which a
  // consuming recognizer may shorten), and the reset at unregistering.
  void processFrameTouches(GkTouchList& frameTouches);
  void resetRecognizer();

  // Inside its own frame pass or event: a restart now would pull the state
  // from under the handler that is running.
  bool busy() const { return running_ > 0; }

  static void ResetSharedForTests();

 protected:
  virtual bool handleTouchesBegan(GkTouchList& frameTouches);
  virtual void handleTouchesMoved(GkTouchList& touches);
  virtual void handleTouchesEnded(GkTouchList& touches);
  virtual void fireGestureEvent() = 0;

  // For core::IGestureRecognizer: the concrete recognizers map Recognized
  // and Complete onto their own events (nothing where they have none).
  template <class T>
  static void AddCoreHandler(GkEvent<T>* event, const void* owner, Handler handler) {
    if (event && handler) event->Add(owner, [h = std::move(handler)](T& r) { h(r); });
  }
  template <class T>
  static void RemoveCoreHandler(GkEvent<T>* event, const void* owner) {
    if (event) event->Remove(owner);
  }

  bool isInsideBoundary(const GkTouch& touch) const;
  bool isTracked(const GkTouch* touch) const;
  void untrack(const GkTouch* touch);

  bool forwardAllTouches = false;

  // Back to what the constructor leaves (the settings and the state, no
  // tracked fingers, not yet run in any pass), keeping the lists' room: the
  // base of the concrete recognizers' Restart.
  void restartBase();

 private:
  friend class GestureKit;
  enum class Group { Moved, Ended };
  bool collectHandlerTouches(const GkTouchList& frameTouches, Group group);
  // One of the tracked records is a touch that began in this frame.
  bool followsAStartOfThisFrame() const;
  void detectPointerOverUI(const GkTouch& touch);

  GkGestureRecognizerState state_ = GkGestureRecognizerState::Possible;
  GkTouchList handlerTouches_;
  bool sentTouchesBegan_ = false, sentTouchesMoved_ = false, sentTouchesEnded_ = false;
  std::uint64_t passStamp_ = 0;  // the hub's last pass that ran this recognizer
  int running_ = 0;               // nesting of its frame passes and events
};

}  // namespace gestures
