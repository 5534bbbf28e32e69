#pragma once
// The engine's scroll view with drag reports: after its own handling of a
// drag's begin, each movement and its end (and of the pointer leaving it,
// which the base ignores) it calls two slots, one whose targets take no
// argument and then one whose targets get the pointer event. Owners assign
// a slot (replacing its targets) or add to it; a slot calls its targets in
// the order they were added.
#include <functional>
#include <memory>
#include <utility>

#include "engine/ui/event.h"
#include "engine/ui/ui.h"

namespace ui {

// A slot of targets: an event whose Assign replaces every target. A target
// assigned from a script keeps the script's value beside it, to be read back
// while that target is still held.
template <class... A>
class ScrollSlot : public engine::Event<A...> {
 public:
  engine::ListenerId Assign(typename engine::Event<A...>::Fn fn) {
    this->Clear();
    return this->AddListener(std::move(fn));
  }
  bool IsSet() const { return this->ListenerCount() > 0; }
  void AssignScript(typename engine::Event<A...>::Fn fn, std::shared_ptr<void> value) {
    scriptId_ = Assign(std::move(fn));
    script_ = std::move(value);
  }
  // The script's value of the target it assigned, while that target is held.
  std::shared_ptr<void> ScriptValue() const {
    return script_ && this->Contains(scriptId_) ? script_ : nullptr;
  }

 private:
  engine::ListenerId scriptId_ = 0;
  std::shared_ptr<void> script_;
};

class ReScrollRect : public engine::ScrollRect, public engine::IPointerExitHandler {
 public:
  using OnScrollBeginDrag = ScrollSlot<>;
  using OnScrollBeginDragWithParam = ScrollSlot<engine::PointerEventData&>;
  using OnScrollEndDrag = ScrollSlot<>;
  using OnScrollEndDragWithParam = ScrollSlot<engine::PointerEventData&>;
  using OnScrollDrag = ScrollSlot<>;
  using OnScrollDragWithParam = ScrollSlot<engine::PointerEventData&>;
  using OnScrollExit = ScrollSlot<>;
  using OnScrollExitWithParam = ScrollSlot<engine::PointerEventData&>;

  OnScrollBeginDrag OnPointerDown;                // a drag begins
  OnScrollBeginDragWithParam OnPointerDownWithParam;
  OnScrollEndDrag OnPointerUp;                    // a drag ends
  OnScrollEndDragWithParam OnPointerUpWithParam;
  OnScrollDrag OnPointerDrag;                     // each drag movement
  OnScrollDragWithParam OnPointerDragWithParam;
  OnScrollExit OnExit;                            // the pointer leaves the rectangle
  OnScrollExitWithParam OnExitWithParam;

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  // A view disabled or hidden mid-drag gets no end of the drag from the
  // finger: the base ends its drag here, and the end-drag slots hear of it
  // as of a cancelled release where the drag last was, so that no owner
  // waits for an end that never comes. The end of the same drag that comes
  // later (the view shown again before the lift) is not told again.
  void OnDisable() override;

  // Where the pointer of the drag under way (or of the last drag) stands on
  // the screen: at its begin, after each movement and at its end, as the
  // slots are told.
  engine::Vector2 dragPosition() const { return dragAt_.position; }

  // Registers the component kind for templates (idempotent).
  static void Register();

 private:
  // Where the drag under way is (its pointer, press and last place).
  engine::PointerEventData dragAt_;
  bool endTold_ = false;  // the disable told this drag's end
};

}  // namespace ui
