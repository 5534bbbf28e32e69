#include "gestures/gk_recognizer.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace gestures {

namespace {

using engine::TouchPhase;
using State = GkGestureRecognizerState;

std::vector<std::string>& Excluded() {
  static std::vector<std::string> names;
  return names;
}

bool InGroupMoved(TouchPhase p, bool stationaryToo) {
  return p == TouchPhase::Moved || (stationaryToo && p == TouchPhase::Stationary);
}
bool InGroupEnded(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

// The object that carries the UI raycaster drawing `element` (its UI module).
const engine::GameObject* ModuleOf(const engine::GameObject* element) {
  for (const engine::Transform* t = element ? element->transform() : nullptr; t; t = t->parent())
    if (t->gameObject()->GetComponent<engine::GraphicRaycaster>()) return t->gameObject();
  return nullptr;
}

engine::Vector2 MeanOf(const GkTouchList& touches, engine::Vector2 GkTouch::*field) {
  if (touches.empty()) return engine::Vector2(0.0f);
  double x = 0.0, y = 0.0;
  for (const auto& t : touches) {
    x += static_cast<double>(((*t).*field).x);
    y += static_cast<double>(((*t).*field).y);
  }
  const double n = static_cast<double>(touches.size());
  return engine::Vector2(static_cast<float>(x / n), static_cast<float>(y / n));
}

}  // namespace

GkAbstractGestureRecognizer::GkAbstractGestureRecognizer() {
  trackedTouches.reserve(4);
  handlerTouches_.reserve(4);
}

GkAbstractGestureRecognizer::~GkAbstractGestureRecognizer() = default;

void GkAbstractGestureRecognizer::set_state(State s) {
  state_ = s;
  if (s == State::RecognizedAndStillRecognizing || s == State::Recognized) {
    ++running_;
    fireGestureEvent();
    --running_;
  }
  // A handler may have changed the state.
  if (state_ == State::FailedOrEnded || state_ == State::Recognized) resetRecognizer();
}

void GkAbstractGestureRecognizer::resetRecognizer() {
  state_ = State::Possible;
  trackedTouches.clear();
}

void GkAbstractGestureRecognizer::restartBase() {
  enabled = true;
  boundaryFrame.reset();
  zIndex = 0;
  isOnUI = false;
  isOnUI_Obj.reset();
  MoveIsCheckStationary = false;
  trackedTouches.clear();
  forwardAllTouches = false;
  state_ = State::Possible;
  handlerTouches_.clear();
  sentTouchesBegan_ = sentTouchesMoved_ = sentTouchesEnded_ = false;
  passStamp_ = 0;
}

// The mean is summed in double: fingers reported far outside the screen (a
// device's slip) add up past any float, and their mean would be infinite
// where every finger stands at a number. A mean of floats is a float again.
engine::Vector2 GkAbstractGestureRecognizer::touchLocation() const {
  return MeanOf(trackedTouches, &GkTouch::position);
}

engine::Vector2 GkAbstractGestureRecognizer::startTouchLocation() const {
  return MeanOf(trackedTouches, &GkTouch::startPosition);
}

void GkAbstractGestureRecognizer::AddExcludeUIModuleList(const std::string& moduleName) {
  auto& v = Excluded();
  if (std::find(v.begin(), v.end(), moduleName) == v.end()) v.push_back(moduleName);
}

const std::vector<std::string>& GkAbstractGestureRecognizer::excludedUIModules() { return Excluded(); }

void GkAbstractGestureRecognizer::ResetSharedForTests() { Excluded().clear(); }

int GkAbstractGestureRecognizer::CompareTo(const GkAbstractGestureRecognizer& other) const {
  return zIndex < other.zIndex ? -1 : zIndex > other.zIndex ? 1 : 0;
}

std::string GkAbstractGestureRecognizer::ToString() const {
  return std::string("[") + ClassName() + "] state: " + gestures::ToString(state_) +
         ", location: " + gestures::ToString(touchLocation()) + ", zIndex: " + std::to_string(zIndex);
}

bool GkAbstractGestureRecognizer::handleTouchesBegan(GkTouchList&) { return false; }
void GkAbstractGestureRecognizer::handleTouchesMoved(GkTouchList&) {}
void GkAbstractGestureRecognizer::handleTouchesEnded(GkTouchList&) {}

bool GkAbstractGestureRecognizer::isInsideBoundary(const GkTouch& touch) const {
  return !boundaryFrame || boundaryFrame->contains(touch.position);
}

bool GkAbstractGestureRecognizer::followsAStartOfThisFrame() const {
  for (const auto& t : trackedTouches)
    if (t->phase == TouchPhase::Began) return true;
  return false;
}

bool GkAbstractGestureRecognizer::isTracked(const GkTouch* touch) const {
  for (const auto& t : trackedTouches)
    if (t.get() == touch) return true;
  return false;
}

void GkAbstractGestureRecognizer::untrack(const GkTouch* touch) {
  for (auto it = trackedTouches.begin(); it != trackedTouches.end(); ++it)
    if (it->get() == touch) {
      trackedTouches.erase(it);
      return;
    }
}

// Only the records of the phase group that triggered the handler, and of
// those only the ones this recognizer tracks (all with forwardAllTouches):
// a finger this recognizer does not own never drives its handlers.
bool GkAbstractGestureRecognizer::collectHandlerTouches(const GkTouchList& frame, Group group) {
  handlerTouches_.clear();
  for (const auto& t : frame) {
    const bool inGroup = group == Group::Moved ? InGroupMoved(t->phase, MoveIsCheckStationary) : InGroupEnded(t->phase);
    if (inGroup && (forwardAllTouches || isTracked(t.get()))) handlerTouches_.push_back(t);
  }
  return !handlerTouches_.empty();
}

void GkAbstractGestureRecognizer::processFrameTouches(GkTouchList& frame) {
  if (!enabled || state_ == State::FailedOrEnded || state_ == State::Recognized) return;
  struct Running {
    int& n;
    explicit Running(int& c) : n(c) { ++n; }
    ~Running() { --n; }
  } running(running_);
  sentTouchesBegan_ = sentTouchesMoved_ = sentTouchesEnded_ = false;
  for (int i = static_cast<int>(frame.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(frame.size())) continue;
    GkTouch& touch = *frame[static_cast<std::size_t>(i)];
    switch (touch.phase) {
      case TouchPhase::Stationary:
        if (!MoveIsCheckStationary) break;
        [[fallthrough]];
      case TouchPhase::Moved:
        if (!sentTouchesMoved_ && collectHandlerTouches(frame, Group::Moved)) {
          handleTouchesMoved(handlerTouches_);
          sentTouchesMoved_ = true;
        }
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        if (!sentTouchesEnded_ && collectHandlerTouches(frame, Group::Ended)) {
          handleTouchesEnded(handlerTouches_);
          sentTouchesEnded_ = true;
        }
        break;
      case TouchPhase::Began: {
        if (sentTouchesBegan_ || !isInsideBoundary(touch)) break;
        // A finger this recognizer follows that lifted in this frame ends its
        // gesture first: a finger landing as another lifts (two fingers by
        // turns) starts a gesture of its own instead of finding the
        // recognizer still busy with the one that is over.
        if (!sentTouchesEnded_ && collectHandlerTouches(frame, Group::Ended)) {
          handleTouchesEnded(handlerTouches_);
          sentTouchesEnded_ = true;
        }
        // The UI flags are those of the gesture's own fingers: a finger that
        // goes down without joining the gesture under way (a second finger
        // beside a tap) leaves the flags its start found, or a tap begun on a
        // button would be the scene's, and one on the scene the UI's.
        const bool wasOnUI = isOnUI;
        engine::Ref<engine::GameObject> wasOnUIObj = isOnUI_Obj;
        detectPointerOverUI(touch);
        const bool accepted = handleTouchesBegan(frame);
        if (!followsAStartOfThisFrame()) {
          isOnUI = wasOnUI;
          isOnUI_Obj = std::move(wasOnUIObj);
        }
        if (accepted && zIndex != 0) {
          // Consumed: the recognizers after this one never see these starts.
          int removed = 0;
          for (std::size_t j = frame.size(); j-- > 0;)
            if (frame[j]->phase == TouchPhase::Began) {
              frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(j));
              ++removed;
            }
          i = i - removed + 1;  // the loop's decrement lands on i - removed
        }
        sentTouchesBegan_ = true;
        break;
      }
    }
  }
  handlerTouches_.clear();
}

// The UI test at a gesture start asks about the finger that starts the
// gesture, at that finger's own position.
void GkAbstractGestureRecognizer::detectPointerOverUI(const GkTouch& touch) {
  const engine::EventSystem* es = engine::EventSystem::current();
  if (!es) return;
  isOnUI = false;
  isOnUI_Obj.reset();
  if (!es->IsPointerOverGameObject(touch.fingerId)) return;
  // The selected element wins; else the topmost UI element under the finger
  // unless its module is excluded.
  isOnUI_Obj = es->currentSelectedGameObject();
  if (!isOnUI_Obj) isOnUI_Obj = TopUIElementAt(touch.position);
  isOnUI = true;
}

engine::GameObject* GkAbstractGestureRecognizer::TopUIElementAt(const engine::Vector2& screen) {
  engine::GameObject* top = engine::Input::RaycastUI(screen);
  if (!top) return nullptr;
  const engine::GameObject* module = ModuleOf(top);
  const auto& ex = Excluded();
  if (module && std::find(ex.begin(), ex.end(), module->name()) != ex.end()) return nullptr;
  return top;
}

}  // namespace gestures
