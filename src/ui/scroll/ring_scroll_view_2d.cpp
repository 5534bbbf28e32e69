#include "ui/scroll/ring_scroll_view_2d.h"

#include <algorithm>

#include "lua/stack.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/objects/transform.h"
#include "ui/text/re_scroll_rect.h"

namespace ui {

using engine::Vector2;
using engine::Vector3;

void RingScrollView2D::Awake() { BindScrollRect(); }

void RingScrollView2D::BindScrollRect() {
  ReScrollRect* sr = scrollRect.get(this);
  if (!sr) return;
  const engine::Ref<RingScrollView2D> self(this);
  sr->OnPointerDown.Assign([self] {
    if (self) self->OnScrollPress();
  });
  sr->OnPointerUp.Assign([self] {
    if (self) self->OnScrollRelease();
  });
}

void RingScrollView2D::Fill(engine::GameObject* go, std::int32_t index) {
  if (!onInitializeItemLua.IsAlive()) return;
  if (selfTable_.IsAlive()) onInitializeItemLua.Invoke(selfTable_, go, index);
  else onInitializeItemLua.Invoke(go, index);
}

void RingScrollView2D::InitItems(std::int32_t count) {
  // A move under way ends on the ring it began on: the items stand on their
  // slots when the new ring records them, and no step of that move is taken
  // over the new ring.
  EndStep();
  StopRoutine(nextStep_);
  nextStep_ = {};
  stepsToGo_ = 1;
  stepsDone_ = 0;
  moveTime_ = 0.0f;
  for (ScrollItem& item : allItems_) {
    if (item.move) item.move->Kill(false);
    if (item.scale) item.scale->Kill(false);
  }
  allItems_.clear();
  viewItems_.clear();
  slotParams_.clear();
  headItem_ = tailItem_ = -1;
  dataCount_ = count;
  ++ringsBuilt_;
  const int n = transform()->childCount();
  // A ring needs a spare at each end and one shown item between them.
  if (n < 3) return;
  for (int i = 0; i < n; ++i) {
    ScrollItem item;
    item.id = i;
    item.viewIndex = (i == 0 || i == n - 1) ? -1 : n - 2 - i;
    item.mine = engine::Ref<engine::GameObject>(transform()->GetChild(i)->gameObject());
    item.leftNeighbor = engine::Ref<engine::GameObject>(transform()->GetChild(i == 0 ? n - 1 : i - 1)->gameObject());
    item.rightNeighbor = engine::Ref<engine::GameObject>(transform()->GetChild(i == n - 1 ? 0 : i + 1)->gameObject());
    allItems_.push_back(item);
    if (item.viewIndex != -1) {
      // A spare of an earlier ring may stand in a view slot now.
      item.mine->SetActive(true);
      viewItems_.push_back(i);
      const std::uint64_t built = ringsBuilt_;
      Fill(item.mine.get(), item.viewIndex);
      // A fill that built the ring anew has left it whole: this build is over.
      if (ringsBuilt_ != built) return;
    }
  }
  std::reverse(viewItems_.begin(), viewItems_.end());
  for (const std::int32_t id : viewItems_) {
    const engine::RectTransform* rt = Item(id).mine->rectTransform();
    slotParams_.push_back({rt ? rt->anchoredPosition() : Vector2(0.0f), rt ? rt->sizeDelta() : Vector2(0.0f)});
  }
  tailItem_ = n - 1;
  if (engine::RectTransform* rt = Item(tailItem_).mine->rectTransform()) tailPos_ = rt->anchoredPosition();
  Item(tailItem_).mine->SetActive(false);
  headItem_ = 0;
  if (engine::RectTransform* rt = Item(headItem_).mine->rectTransform()) headPos_ = rt->anchoredPosition();
  Item(headItem_).mine->SetActive(false);
  // Told once the ring is whole: the callback may step it or build it anew.
  NotifySelected(true);
}

std::vector<engine::GameObject*> RingScrollView2D::viewObjects() const {
  std::vector<engine::GameObject*> out;
  for (const std::int32_t id : viewItems_) out.push_back(allItems_[static_cast<std::size_t>(id)].mine.get());
  return out;
}

std::int32_t RingScrollView2D::NextViewIndex(ViewMoveType dir) const {
  const std::int32_t ring = std::max(dataCount_, minRingSize);
  if (viewItems_.empty()) return 0;
  if (dir == ViewMoveType::Negative) {
    const std::int32_t v = allItems_[static_cast<std::size_t>(viewItems_.front())].viewIndex;
    return v > 0 ? v - 1 : ring - 1;
  }
  if (dir == ViewMoveType::Positive) {
    const std::int32_t v = allItems_[static_cast<std::size_t>(viewItems_.back())].viewIndex;
    return v >= ring - 1 ? 0 : v + 1;
  }
  return 0;
}

void RingScrollView2D::NotifySelected(bool selected) {
  if (!onItemSelectedLua.IsAlive()) return;
  if (selectIndex < 0 || selectIndex >= static_cast<std::int32_t>(viewItems_.size())) return;
  const ScrollItem& item = allItems_[static_cast<std::size_t>(viewItems_[static_cast<std::size_t>(selectIndex)])];
  if (selfTable_.IsAlive()) onItemSelectedLua.Invoke(selfTable_, item.mine.get(), item.viewIndex, selected);
  else onItemSelectedLua.Invoke(item.mine.get(), item.viewIndex, selected);
}

bool RingScrollView2D::BeginStep(ViewMoveType dir) {
  // A ring still being built (a fill of InitItems asks) has no spares yet.
  if (isMoving_ || allItems_.empty() || headItem_ < 0 || tailItem_ < 0) return false;
  if (dir == ViewMoveType::Negative && shouldFilter) return false;
  moveType_ = dir;
  const std::int32_t entering = dir == ViewMoveType::Positive ? headItem_ : tailItem_;
  // The step is under way from here: the scripts told below (the entering
  // item's fill, the deselection) may ask for a step, which is refused, or
  // build the ring anew or hide it, which ends this step before it moves.
  isMoving_ = true;
  starting_ = true;
  const std::uint64_t built = ringsBuilt_;
  Fill(Item(entering).mine.get(), NextViewIndex(dir));
  if (isMoving_ && ringsBuilt_ == built) NotifySelected(false);
  starting_ = false;
  if (!isMoving_ || ringsBuilt_ != built) return false;
  const float d = StepDuration();
  for (ScrollItem& item : allItems_) {
    engine::GameObject* go = item.mine.get();
    if (!go) continue;
    if (item.id == entering) go->SetActive(true);
    engine::GameObject* target = (dir == ViewMoveType::Positive ? item.rightNeighbor : item.leftNeighbor).get();
    engine::RectTransform* rt = go->rectTransform();
    if (!target || !rt) continue;
    const engine::RectTransform* trt = target->rectTransform();
    const Vector2 p = trt ? trt->anchoredPosition() : Vector2(0.0f);
    // The target's scale whole, its depth scale included.
    const Vector3 s = target->transform()->localScale();
    if (item.move) item.move->Kill(false);
    if (item.scale) item.scale->Kill(false);
    const engine::Ref<engine::RectTransform> ref(rt);
    item.move = Tweens::DOVector(
        [ref] { return ref ? Vector3(ref->anchoredPosition(), 0.0f) : Vector3(0.0f); },
        [ref](const Vector3& v) {
          if (ref) ref->SetAnchoredPosition(Vector2(v));
        },
        Vector3(p, 0.0f), d);
    // The glides keep the step's own clock, the unscaled one: on the game's
    // time scale a step ended by its timer would leave them short (or not
    // begun, the game held at a scale of 0), and the next step reads the
    // slots' scales from where they stood.
    item.move->SetEase(Ease::Linear);
    item.move->SetUpdate(true);
    item.scale = Tweens::DOVector([ref] { return ref ? ref->localScale() : Vector3(1.0f); },
                                  [ref](const Vector3& v) {
                                    if (ref) ref->SetLocalScale(v);
                                  },
                                  s, d);
    item.scale->SetEase(Ease::Linear);
    item.scale->SetUpdate(true);
  }
  return true;
}

void RingScrollView2D::Update() {
  if (!isMoving_) return;
  moveTime_ += engine::Time::unscaledDeltaTime();
  if (moveTime_ > StepDuration()) FinishStep();
}

void RingScrollView2D::FinishStep() {
  isMoving_ = false;
  ++stepsDone_;
  moveTime_ = 0.0f;
  const auto n = static_cast<std::int32_t>(allItems_.size());
  // A ring built again on too few items while the step ran has nothing to step.
  if (n == 0) {
    stepsToGo_ = 1;
    stepsDone_ = 0;
    return;
  }
  auto wrap = [n](std::int32_t i) { return ((i % n) + n) % n; };
  const std::int32_t shift = moveType_ == ViewMoveType::Positive ? -1 : 1;
  tailItem_ = wrap(tailItem_ + shift);
  headItem_ = wrap(headItem_ + shift);
  if (engine::GameObject* go = Item(tailItem_).mine.get()) go->SetActive(false);
  Item(tailItem_).viewIndex = -1;
  if (engine::GameObject* go = Item(headItem_).mine.get()) go->SetActive(false);
  Item(headItem_).viewIndex = -1;
  // An item whose object a script destroyed keeps its place in the ring:
  // it counts as shown where it stands in a view slot.
  bool tellSelected = false;
  auto shown = [this](const ScrollItem& item) {
    if (const engine::GameObject* go = item.mine.get()) return go->activeSelf();
    return item.id != tailItem_ && item.id != headItem_;
  };
  for (ScrollItem& item : allItems_) {
    engine::GameObject* go = item.mine.get();
    if (go) {
      const int sibling = go->transform()->GetSiblingIndex();
      item.targetSibling = moveType_ == ViewMoveType::Positive ? wrap(sibling + 1) : wrap(sibling - 1);
    }
    if (shown(item) && item.viewIndex == -1) {
      item.viewIndex = NextViewIndex(moveType_);
      if (shown(allItems_[static_cast<std::size_t>(viewItems_.front())])) {
        viewItems_.pop_back();
        viewItems_.insert(viewItems_.begin(), item.id);
      } else {
        viewItems_.erase(viewItems_.begin());
        viewItems_.push_back(item.id);
      }
      tellSelected = stepsToGo_ == stepsDone_;
    }
  }
  for (ScrollItem& item : allItems_)
    if (engine::GameObject* go = item.mine.get()) go->transform()->SetSiblingIndex(item.targetSibling);
  // Every item's sibling index is its target now, whatever order they were set in.
  for (int pass = 0; pass < n; ++pass) {
    bool settled = true;
    for (ScrollItem& item : allItems_) {
      engine::GameObject* go = item.mine.get();
      if (go && go->transform()->GetSiblingIndex() != item.targetSibling) {
        go->transform()->SetSiblingIndex(item.targetSibling);
        settled = false;
      }
    }
    if (settled) break;
  }
  SnapToSlots();
  if (stepsDone_ < stepsToGo_) {
    nextStep_ = StartRoutine(StepAfterFrame());
    return;
  }
  stepsToGo_ = 1;
  stepsDone_ = 0;
  // The selection is told once the ring stands on its slots, the step over.
  // The callback may build the ring anew or begin a step of its own: the
  // ring is its then, and this step goes no further.
  if (tellSelected) {
    const std::uint64_t built = ringsBuilt_;
    NotifySelected(true);
    if (ringsBuilt_ != built || isMoving_) return;
  }
  SkipEmptyIndex();
}

void RingScrollView2D::OnDisable() { EndStep(); }

void RingScrollView2D::EndStep() {
  // Ended while its start tells the scripts: nothing has moved yet, and the
  // step is dropped with the steps it was one of.
  if (starting_) {
    isMoving_ = false;
    stepsToGo_ = 1;
    stepsDone_ = 0;
    return;
  }
  // A finished step may begin the next over an empty entry: each is
  // finished in turn, at most once for each item of the ring.
  for (std::size_t guard = 0; isMoving_ && guard <= allItems_.size(); ++guard) {
    for (ScrollItem& item : allItems_) {
      if (item.move) item.move->Kill(true);
      if (item.scale) item.scale->Kill(true);
    }
    stepsToGo_ = stepsDone_ + 1;
    FinishStep();
  }
  isMoving_ = false;
}

void RingScrollView2D::SnapToSlots() {
  auto rectOf = [this](std::int32_t id) {
    engine::GameObject* go = Item(id).mine.get();
    return go ? go->rectTransform() : nullptr;
  };
  if (engine::RectTransform* rt = rectOf(tailItem_)) rt->SetAnchoredPosition(tailPos_);
  if (engine::RectTransform* rt = rectOf(headItem_)) rt->SetAnchoredPosition(headPos_);
  for (std::size_t k = 0; k < viewItems_.size() && k < slotParams_.size(); ++k) {
    ScrollItem& item = allItems_[static_cast<std::size_t>(viewItems_[k])];
    if (item.move) item.move->Kill(false);
    if (engine::RectTransform* rt = rectOf(item.id)) {
      rt->SetAnchoredPosition(slotParams_[k].anchorPos);
      rt->SetSizeDelta(slotParams_[k].size);
    }
  }
}

void RingScrollView2D::SkipEmptyIndex() {
  // Without data there is no real entry to come to rest on: the list stops.
  if (dataCount_ <= 0 || viewItems_.empty()) return;
  if (allItems_[static_cast<std::size_t>(viewItems_.front())].viewIndex >= dataCount_) BeginStep(moveType_);
}

engine::Routine RingScrollView2D::StepAfterFrame() {
  co_await engine::EndOfFrame{};
  BeginStep(moveType_);
}

void RingScrollView2D::OnButtonClicked(std::int32_t direction) {
  // A direction of no step would be taken for a step back that no filter
  // holds, bringing in entry 0 whatever stands beside the shown entries.
  if (direction != static_cast<std::int32_t>(ViewMoveType::Positive) &&
      direction != static_cast<std::int32_t>(ViewMoveType::Negative)) {
    engine::Debug::LogError("[RingScrollView2D] " + gameObject()->name() + ": no step direction " +
                            std::to_string(direction) + " (1 forward, 2 back)");
    return;
  }
  BeginStep(static_cast<ViewMoveType>(direction));
}

void RingScrollView2D::OnItemClicked(const std::string& name) {
  if (isMoving_) return;
  // No item can be brought to a selected position past the shown items: the
  // steps to it would run on for as far as it lies (up to the int's reach).
  const auto shown = static_cast<std::int32_t>(viewItems_.size());
  if (shown > 0 && (selectIndex < 0 || selectIndex >= shown)) {
    engine::Debug::LogError("[RingScrollView2D] " + gameObject()->name() + ": no selected position " +
                            std::to_string(selectIndex) + " among the " + std::to_string(shown) + " shown items");
    return;
  }
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(viewItems_.size()); ++k) {
    const ScrollItem& item = allItems_[static_cast<std::size_t>(viewItems_[static_cast<std::size_t>(k)])];
    if (!item.mine || item.mine->name() != name || k == selectIndex) continue;
    const bool forward = k > selectIndex;
    stepsToGo_ = forward ? k - selectIndex : selectIndex - k;
    // A refused move leaves no steps waiting for the next one.
    if (!BeginStep(forward ? ViewMoveType::Positive : ViewMoveType::Negative)) stepsToGo_ = 1;
    return;
  }
}

Vector2 RingScrollView2D::PointerPosition() {
  if (engine::Input::touchCount() > 0) return engine::Input::GetTouch(0).position;
  return Vector2(engine::Input::mousePosition());
}

Vector2 RingScrollView2D::SwipePosition() const {
  // The finger whose drag the scroll view reports: another finger resting
  // on the screen meanwhile says nothing of the swipe.
  if (const ReScrollRect* sr = scrollRect.get(this)) return sr->dragPosition();
  return PointerPosition();
}

void RingScrollView2D::OnScrollPress() { pressPos_ = SwipePosition(); }

void RingScrollView2D::OnScrollRelease() {
  // A ring that is hidden steps nothing: a swipe cut off by the hide ends
  // here, and a step begun now would be dropped half done at the enable.
  if (!isActiveAndEnabled()) {
    pressPos_ = releasePos_ = Vector2(0.0f);
    return;
  }
  releasePos_ = SwipePosition();
  if (pressPos_ != Vector2(0.0f) && releasePos_ != Vector2(0.0f)) {
    if (m_dirType == ScrollDirType::Vertical) {
      const float dy = releasePos_.y - pressPos_.y;
      if (dy > 10.0f) BeginStep(ViewMoveType::Positive);
      if (dy < -10.0f) BeginStep(ViewMoveType::Negative);
    } else {
      const float dx = releasePos_.x - pressPos_.x;
      if (dx > 10.0f) BeginStep(ViewMoveType::Negative);
      if (dx < -10.0f) BeginStep(ViewMoveType::Positive);
    }
  }
  pressPos_ = releasePos_ = Vector2(0.0f);
}

}  // namespace ui
