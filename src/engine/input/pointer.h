#pragma once
// Pointer events as the UI receives them: the per-pointer event record and
// the handler interfaces that components implement to receive them. The
// dispatcher (Input's frame step) sends each event to the components of the
// object that was hit, or of the nearest ancestor that has a handler.
#include <cstdint>

#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

// One pointer's state, handed to every handler. Object fields read null
// once the object has been destroyed.
class PointerEventData {
 public:
  int pointerId = 0;  // touches count from 0; the mouse buttons are -1, -2, -3
  InputButton button = InputButton::Left;
  Vector2 position{0.0f};
  Vector2 delta{0.0f};
  Vector2 pressPosition{0.0f};
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  float clickTime = 0.0f;  // unscaled time of the last press
  bool used = false;
  // The press ends in a cancel (the system took the touch away, or the
  // device placed the lift nowhere): set for the up and the exit of that
  // release only. A cancel clicks nothing; a handler that acts on the up
  // as on a short press reads this to do nothing either.
  bool canceled = false;

  GameObject* pointerEnter() const { return enter_.get(); }
  GameObject* pointerPress() const { return press_.get(); }
  GameObject* rawPointerPress() const { return rawPress_.get(); }
  GameObject* pointerDrag() const { return drag_.get(); }
  // What the pointer is over now, and what it was over when pressed.
  GameObject* pointerCurrentRaycast() const { return current_.get(); }
  GameObject* pointerPressRaycast() const { return pressRaycast_.get(); }
  // The objects that have had an enter and no exit yet, innermost first.
  const std::vector<Ref<GameObject>>& hovered() const { return hovered_; }

  void set_pointerEnter(GameObject* g) { enter_ = Ref<GameObject>(g); }
  void set_pointerPress(GameObject* g) { press_ = Ref<GameObject>(g); }
  void set_rawPointerPress(GameObject* g) { rawPress_ = Ref<GameObject>(g); }
  void set_pointerDrag(GameObject* g) { drag_ = Ref<GameObject>(g); }
  void set_pointerCurrentRaycast(GameObject* g) { current_ = Ref<GameObject>(g); }
  void set_pointerPressRaycast(GameObject* g) { pressRaycast_ = Ref<GameObject>(g); }
  std::vector<Ref<GameObject>>& mutable_hovered() { return hovered_; }

  bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
  void Use() { used = true; }

 private:
  Ref<GameObject> enter_, press_, rawPress_, drag_, current_, pressRaycast_;
  std::vector<Ref<GameObject>> hovered_;
};

struct IEventSystemHandler {
  virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
// The confirm notification (a key or a passed click on a control).
struct ISubmitHandler : virtual IEventSystemHandler {
  virtual void OnSubmit(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler : virtual IEventSystemHandler {
  virtual void OnDrop(PointerEventData& e) = 0;
};
// The event system made the object its selected object (a press on a
// selectable control does), or moved the selection away from it.
struct ISelectHandler : virtual IEventSystemHandler {
  virtual void OnSelect() = 0;
};
struct IDeselectHandler : virtual IEventSystemHandler {
  virtual void OnDeselect() = 0;
};

// Sending one event to an object's handlers.
namespace ExecuteEvents {

// Whether a component takes events now: a behaviour must be active and
// enabled; other components take them while their object is active.
bool ShouldSend(const Component* c);

// Calls `fn` on every component of `go` that implements H; true when one did.
// Components added while this runs are not called; destroyed ones are skipped.
template <class H, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
  if (!go || !go->activeInHierarchy()) return false;
  const Ref<GameObject> keep(go);
  bool any = false;
  const std::size_t n = go->componentCount();
  for (std::size_t i = 0; i < n && keep && i < go->componentCount(); ++i) {
    Component* c = go->GetComponentAt(i);
    if (!c || !ShouldSend(c)) continue;
    if (H* h = dynamic_cast<H*>(c)) {
      any = true;
      fn(*h);
    }
  }
  return any;
}

// The object itself when it has a live H, else the nearest ancestor that has one.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
  for (GameObject* g = go; g;) {
    const std::size_t n = g->componentCount();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = g->GetComponentAt(i);
      if (c && ShouldSend(c) && dynamic_cast<H*>(c)) return g;
    }
    Transform* p = g->transform() ? g->transform()->parent() : nullptr;
    g = p ? p->gameObject() : nullptr;
  }
  return nullptr;
}

// Sends to the first object from `go` upwards that handles H; returns it (or null).
template <class H, class Fn>
GameObject* ExecuteHierarchy(GameObject* go, Fn&& fn) {
  GameObject* target = GetEventHandler<H>(go);
  if (target) Execute<H>(target, fn);
  return target;
}

}  // namespace ExecuteEvents

}  // namespace engine
