#pragma once
// The snapping list: the direct children of its object stand in a ring of
// slots that the scene authors (slot s is where child s stood at InitItems:
// slots 0 and N-1 hold hidden spares, 1..N-2 are the view). A step moves
// every child one slot with short tweens of its anchored position and
// scale; the spare that enters is filled with the next data index of a ring
// of max(dataCount, 5) entries, and the selection callback hears which item
// leaves and which takes the selected view position. Steps come from swipes
// on a ReScrollRect, from OnButtonClicked and from clicks on an item (which
// bring it to the selected position, faster when that takes two steps).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"
#include "ui/text/re_scroll_rect.h"
#include "ui/tween/tween.h"

namespace ui {

class RingScrollView2D : public engine::Behaviour {
 public:
  enum class ViewMoveType : std::int32_t { Positive = 1, Negative = 2 };
  enum class ScrollDirType : std::int32_t { Horizontal = 1, Vertical = 2 };
  struct ScrollItem {
    std::int32_t id = 0;
    std::int32_t targetSibling = 0;
    std::int32_t viewIndex = -1;
    engine::Ref<engine::GameObject> mine;
    engine::Ref<engine::GameObject> leftNeighbor;
    engine::Ref<engine::GameObject> rightNeighbor;
    TweenPtr move, scale;
  };
  struct ScrollItemParams {
    engine::Vector2 anchorPos{0.0f};
    engine::Vector2 size{0.0f};
  };

  std::int32_t selectIndex = 0;
  lua::LuaFunction onInitializeItemLua;  // (self?, item, data index)
  lua::LuaFunction onItemSelectedLua;    // (self?, item, data index, selected)
  engine::UiRef<ReScrollRect> scrollRect;
  float mDuration = 0.3f;
  float mRate = 2.0f;
  bool shouldFilter = false;  // refuse Negative steps
  ScrollDirType m_dirType = ScrollDirType::Vertical;

  // Builds the ring from the current children (at least three); `count` is
  // the number of data entries. A move under way ends first, on the old ring.
  void InitItems(std::int32_t count);
  void SetSelf(lua::LuaTable t) { selfTable_ = std::move(t); }
  // One step forward (1) or back (2); another direction is refused with an error line.
  void OnButtonClicked(std::int32_t direction);
  void OnItemClicked(const std::string& name);
  bool GetMoveFlag() const { return isMoving_; }

  // ---- state (tests) ----
  const std::vector<ScrollItem>& allItems() const { return allItems_; }
  std::vector<engine::GameObject*> viewObjects() const;
  std::int32_t stepsToGo() const { return stepsToGo_; }
  void OnScrollPress();
  void OnScrollRelease();

  void Awake() override;
  void OnEnable() override { isMoving_ = false; }
  // A step under way ends with the disable, its tweens at their ends, as
  // its timer would have ended it (a move of several steps stops there):
  // left half done, the ring shown again showed its entering item beside
  // the others and its bookkeeping a step behind its items.
  void OnDisable() override;
  void Update() override;


 private:
  ScrollItem& Item(std::int32_t id) { return allItems_[static_cast<std::size_t>(id)]; }
  // The step's duration: shorter while a move takes several steps.
  float StepDuration() const { return mDuration / (stepsToGo_ < 2 ? 1.0f : mRate); }
  bool BeginStep(ViewMoveType dir);
  void FinishStep();
  // Ends the step under way, its tweens at their ends, and every step that
  // its end begins by itself (a move of several steps stops there).
  void EndStep();
  std::int32_t NextViewIndex(ViewMoveType dir) const;
  void NotifySelected(bool selected);
  void SnapToSlots();
  void SkipEmptyIndex();
  engine::Routine StepAfterFrame();
  void BindScrollRect();
  void Fill(engine::GameObject* go, std::int32_t index);
  static engine::Vector2 PointerPosition();
  // Where the swiping pointer stands, on the screen.
  engine::Vector2 SwipePosition() const;

  std::vector<ScrollItem> allItems_;
  std::vector<std::int32_t> viewItems_;  // ids of the shown items by view position
  std::vector<ScrollItemParams> slotParams_;
  std::int32_t headItem_ = -1, tailItem_ = -1;
  engine::Vector2 headPos_{0.0f}, tailPos_{0.0f};
  bool isMoving_ = false;
  // A step is beginning: its start is telling the scripts.
  bool starting_ = false;
  float moveTime_ = 0.0f;
  ViewMoveType moveType_ = ViewMoveType::Positive;
  std::int32_t dataCount_ = 8;
  static constexpr std::int32_t minRingSize = 5;
  engine::Vector2 pressPos_{0.0f}, releasePos_{0.0f};
  std::int32_t stepsToGo_ = 1;
  std::int32_t stepsDone_ = 0;
  engine::RoutineHandle nextStep_;  // the pause before a move's next step
  // Counts the builds of the ring: a selection callback that builds it anew
  // ends the step that told it.
  std::uint64_t ringsBuilt_ = 0;
  lua::LuaTable selfTable_;
};

}  // namespace ui
