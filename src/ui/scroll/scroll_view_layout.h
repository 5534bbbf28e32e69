#pragma once
// Snapping scroll layout: sits on a scroll view and makes its content come
// to rest with one child on a mark (the anchor object). While the player
// drags it only notes the drag (and tells startDragFunc); once released and
// nearly still, each late step pulls the content one smoothing step so that
// the child nearest the anchor lands on it, and calls refreshFunc when the
// pull has settled. Scripts create the items (copies of itemPrefab or of an
// object they pass) and jump to an item at once. World space throughout.
#include <cstdint>

#include "engine/core/routine.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"

namespace ui {

class ScrollViewLayout : public engine::Behaviour,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler {
 public:
  enum class LerpType : std::int32_t { Horizontal = 0, Vertical = 1, Grid = 2 };

  engine::UiRef<engine::Transform> itemPrefab;
  engine::UiRef<engine::Transform> LayoutParent;
  engine::UiRef<engine::ScrollRect> scroll;
  engine::UiRef<engine::Transform> anchorObject;
  bool CanLerp = false;
  LerpType lerpType = LerpType::Grid;
  std::int32_t anchorIndex = 0;
  std::int32_t lerpTargetIndex = 0;
  std::int32_t currentSelectIndex = 0;  // kept for scripts
  lua::LuaFunction startDragFunc;
  lua::LuaFunction onDraggingFunc;  // called on each drag movement
  lua::LuaFunction refreshFunc;

  // A copy of itemPrefab at the end of LayoutParent's children, handed to onCreated.
  void Create(const lua::LuaFunction& onCreated);
  // A copy of `source` at the front, handed to onCreated; then the content
  // scrolls to the top and jumps to lerpTargetIndex 0.05 s later.
  void CreateWithGameobject(engine::GameObject* source, const lua::LuaFunction& onCreated);
  engine::Routine Reposition();
  // Moves the content at once so that child `index` sits on the anchor
  // (on the layout's axes); an index outside the children is refused.
  void LerpToIndex(std::int32_t index);
  std::int32_t getClosestIndex() const;
  void SetRefreshFunc(lua::LuaFunction fn) { refreshFunc = std::move(fn); }

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  // A layout disabled or hidden mid-drag gets no end of the drag (the
  // finger's up reaches no inactive object): the drag ends here, and the
  // layout shown again pulls its nearest item onto the mark.
  void OnDisable() override;
  void Start() override;
  void LateUpdate() override;

  bool isDragging() const { return isDragging_; }
  bool isSettling() const { return isSettling_; }

 private:
  engine::RectTransform* Content() const;
  // The nearest child's index and its offset to the anchor.
  std::int32_t Nearest(engine::Vector3& offset) const;
  void LerpToAnchor(engine::Vector3 offset);
  engine::GameObject* MakeItem(engine::GameObject* source, bool first);

  // Drops what the last pull step did: the next step has none to judge by.
  void ForgetPull() {
    pulled_ = false;
    heldSteps_ = 0;
  }
  // Whether the view took back more than half of the last pull step, the
  // content standing at `at` now: an end of the view holds it.
  bool PullHeld(const engine::Vector3& at) const;

  engine::Vector3 contentPos_{0.0f}, lastContentPos_{0.0f}, contentDelta_{0.0f};
  // Where the last pull step took the content from and to.
  engine::Vector3 pulledFrom_{0.0f}, pulledTo_{0.0f};
  bool pulled_ = false;
  // Pull steps in a row that the view took back (a script's one move of the
  // content is no hold).
  int heldSteps_ = 0;
  bool isDragging_ = false;
  bool isSettling_ = false;
};

}  // namespace ui
