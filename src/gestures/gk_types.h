#pragma once
// The small types of the gesture framework: the recognizer states, the
// pooled record of one finger, the screen rectangle authored in design
// units, and the multicast events through which recognizers report.
//
// Positions are screen pixels, origin at the lower-left corner, y up.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/math/math.h"

namespace gestures {

enum class GkGestureRecognizerState {
  Possible = 0,
  Began = 1,
  FailedOrEnded = 2,
  RecognizedAndStillRecognizing = 3,
  Recognized = 4,
};
const char* ToString(GkGestureRecognizerState s);

// The engine's phase name ("Began", "Moved", ...).
const char* ToString(engine::TouchPhase p);
// "(x, y)" with one decimal, the way gesture texts print points.
std::string ToString(const engine::Vector2& v);

// One finger. The hub keeps one record per finger id for its whole life and
// refreshes it each frame, so recognizers keep records and compare them by
// identity. A cancelled touch is stored as Ended.
class GkTouch {
 public:
  explicit GkTouch(int fingerId) : fingerId(fingerId) {}

  int fingerId;
  engine::Vector2 position{0.0f};
  engine::Vector2 startPosition{0.0f};  // where this touch began
  engine::Vector2 deltaPosition{0.0f};
  float deltaTime = 0.0f;
  int tapCount = 0;
  engine::TouchPhase phase = engine::TouchPhase::Ended;
  // The platform cancelled this touch (the system took the finger): its
  // phase reads Ended like any end, but the finger was never lifted.
  bool cancelled = false;

  engine::Vector2 previousPosition() const { return position - deltaPosition; }
  // Copies the platform's touch (startPosition on Began; Canceled kept as
  // Ended, with cancelled set).
  void populateWithTouch(const engine::Touch& touch);
  // "[GkTouch] fingerId: {0}, phase: {1}, position: {2}"
  std::string ToString() const;
};

using GkTouchRef = std::shared_ptr<GkTouch>;
using GkTouchList = std::vector<GkTouchRef>;

// A screen rectangle; x and y are its lower-left corner. The constructors
// take design-resolution units (320 x 180 by default) and scale them to the
// screen with the hub's runtime scale (which creates the hub when it does
// not exist yet). Pixels() takes screen pixels as they are.
struct GkRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  GkRect() = default;
  GkRect(float x, float y, float width, float height);
  GkRect(float width, float height, const engine::Vector2& center);
  // A rectangle in screen pixels, not scaled (a caller that measures in
  // Screen::width()/height() uses this one).
  static GkRect Pixels(float x, float y, float width, float height);
  // The whole screen, in pixels.
  static GkRect FullScreen();

  float xMin() const { return x; }
  float xMax() const { return x + width; }
  float yMin() const { return y; }
  float yMax() const { return y + height; }
  engine::Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
  // Every bound inclusive.
  bool contains(const engine::Vector2& p) const {
    return p.x >= xMin() && p.x <= xMax() && p.y >= yMin() && p.y <= yMax();
  }
  // Wider by horizontal and taller by vertical (design units) on each side.
  GkRect copyWithExpansion(float horizontal, float vertical) const;
  GkRect copyWithExpansion(float amount) const { return copyWithExpansion(amount, amount); }
  // "GkRect: x: {0}, xMax: {1}, y: {2}, yMax: {3}, width: {4}, height: {5}, center: {6}"
  std::string ToString() const;
};

namespace detail {
// One address per member function, so that a subscription can be told
// apart by target and method.
template <auto Method>
inline constexpr char kMethodTag = 0;
}  // namespace detail

// A multicast event: handlers run in subscription order and receive the
// sender. Removing takes the last subscription of the same target (and
// method). Handlers may subscribe and unsubscribe while it is raised: a
// removed handler is not called again, an added one waits for the next
// raise. Raising allocates nothing.
template <class Sender>
class GkEvent {
 public:
  using Handler = std::function<void(Sender&)>;

  // A handler keyed by its target (any address the caller owns).
  void Add(const void* target, Handler handler) { AddTagged(target, nullptr, std::move(handler)); }
  void Remove(const void* target) { RemoveTagged(target, nullptr); }
  // A member function of an object.
  template <auto Method, class C>
  void Add(C* object) {
    AddTagged(object, &detail::kMethodTag<Method>, [object](Sender& s) { (object->*Method)(s); });
  }
  template <auto Method, class C>
  void Remove(C* object) {
    RemoveTagged(object, &detail::kMethodTag<Method>);
  }

  void Raise(Sender& sender) {
    ++raising_;
    // The entries stay in place while any raise runs: additions wait in
    // pending_ and removals only mark, so a running handler is never moved.
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].live && entries_[i].handler) entries_[i].handler(sender);
    if (--raising_ == 0) Settle();
  }

  std::size_t size() const {
    std::size_t n = pending_.size();
    for (const auto& e : entries_) n += e.live ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }
  void Clear() {
    pending_.clear();
    if (raising_) {
      for (auto& e : entries_) e.live = false;
      dead_ = true;
    } else {
      entries_.clear();
    }
  }

 private:
  struct Entry {
    const void* target;
    const void* tag;
    Handler handler;
    bool live;
  };

  void AddTagged(const void* target, const void* tag, Handler h) {
    (raising_ ? pending_ : entries_).push_back({target, tag, std::move(h), true});
  }
  void RemoveTagged(const void* target, const void* tag) {
    auto matches = [&](const Entry& e) { return e.live && e.target == target && e.tag == tag; };
    for (std::size_t i = pending_.size(); i-- > 0;)
      if (matches(pending_[i])) {
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (!matches(entries_[i])) continue;
      if (raising_) {
        entries_[i].live = false;
        dead_ = true;
      } else {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return;
    }
  }
  void Settle() {
    if (dead_) std::erase_if(entries_, [](const Entry& e) { return !e.live; });
    dead_ = false;
    for (auto& e : pending_) entries_.push_back(std::move(e));
    pending_.clear();
  }

  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  int raising_ = 0;
  bool dead_ = false;
};

}  // namespace gestures
