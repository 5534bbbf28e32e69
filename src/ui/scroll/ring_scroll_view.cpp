#include "ui/scroll/ring_scroll_view.h"

#include <limits>

#include "lua/stack.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "script/delay_lua_fun.h"
#include "ui/lists/list_settings.h"

namespace ui {

void RingScrollView::InitScroll(const std::vector<std::string>& names, std::int32_t frontIndex) {
  canSlide_ = false;
  // The glides of a turn under way end first, every page on its slot: the
  // ring is arranged from where the pages stand, and no glide carries a
  // page off the arrangement afterwards. The turn's end is told as ever.
  for (const auto& item : scrollViewItems_)
    if (item) item->FinishMove();
  bool same = scrollViewItems_.size() == names.size();
  for (std::size_t i = 0; same && i < names.size(); ++i)
    same = scrollViewItems_[i] && scrollViewItems_[i]->gameObject()->name() == names[i];
  if (!same) {
    scrollViewItems_.clear();
    for (const std::string& name : names) {
      engine::Transform* child = nullptr;
      for (int c = 0; c < transform()->childCount() && !child; ++c)
        if (transform()->GetChild(c)->gameObject()->name() == name) child = transform()->GetChild(c);
      if (!child) return;  // the ring stays unlinked and turns stay off
      ScrollViewItem* item = child->gameObject()->GetComponent<ScrollViewItem>();
      if (!item) item = child->gameObject()->AddComponent<ScrollViewItem>();
      scrollViewItems_.emplace_back(item);
    }
  }
  const std::size_t n = scrollViewItems_.size();
  for (std::size_t i = 0; i < n; ++i) {
    ScrollViewItem* item = scrollViewItems_[i].get();
    if (!item) continue;
    ScrollViewItem* left = scrollViewItems_[(i + n - 1) % n].get();
    ScrollViewItem* right = scrollViewItems_[(i + 1) % n].get();
    item->neighbor.left = engine::Ref<engine::GameObject>(left ? left->gameObject() : nullptr);
    item->neighbor.right = engine::Ref<engine::GameObject>(right ? right->gameObject() : nullptr);
  }
  canSlide_ = true;
  ArrangeRing(frontIndex);
}

void RingScrollView::FindCenter() {
  const engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  const engine::Vector3 eye = cam->transform()->position();
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < scrollViewItems_.size(); ++i) {
    ScrollViewItem* item = scrollViewItems_[i].get();
    if (!item) continue;
    const float d = glm::length(item->transform()->position() - eye);
    if (d < best) {
      best = d;
      centerIndex = static_cast<std::int32_t>(i);
    }
  }
}

engine::GameObject* RingScrollView::GetCenterObj() {
  FindCenter();
  if (centerIndex < 0 || centerIndex >= static_cast<std::int32_t>(scrollViewItems_.size())) return nullptr;
  ScrollViewItem* item = scrollViewItems_[static_cast<std::size_t>(centerIndex)].get();
  return item ? item->gameObject() : nullptr;
}

void RingScrollView::ArrangeRing(std::int32_t frontIndex) {
  FindCenter();
  if (centerIndex == -1) return;
  const auto n = static_cast<std::int32_t>(scrollViewItems_.size());
  if (n == 0) return;
  // A front page past either end counts round the ring; the distance to it
  // is taken wide, as a script may name any int.
  const std::int64_t d = (static_cast<std::int64_t>(centerIndex) - frontIndex) % n;
  std::vector<ScrollViewItem::State> poses;
  poses.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const auto s = static_cast<std::int32_t>(((i + d) % n + n) % n);
    ScrollViewItem* item = scrollViewItems_[static_cast<std::size_t>(s)].get();
    poses.push_back(ScrollViewItem::PoseOf(item ? item->gameObject() : nullptr));
  }
  for (std::int32_t i = 0; i < n; ++i) {
    ScrollViewItem* item = scrollViewItems_[static_cast<std::size_t>(i)].get();
    if (item) ScrollViewItem::SetPose(item->gameObject(), poses[static_cast<std::size_t>(i)]);
  }
}

void RingScrollView::ReportCenter(bool finished) {
  if (!CenterFunc.IsAlive()) return;
  engine::GameObject* front = GetCenterObj();
  CenterFunc.Invoke(front, finished, centerIndex);
}

void RingScrollView::StartSliding(SlideType direction) {
  if (!canSlide_ || isSliding_) return;
  slideElapsed_ = 0.0f;
  // The turn is under way from here: a turn asked from the start report is
  // refused as any turn asked during a turn, and the report does not call
  // itself again.
  isSliding_ = true;
  ReportCenter(false);
  // The report's script ended the turn (it disabled the ring): nothing turns.
  if (!isSliding_) return;
  // Every glide still under way ends on its slot before any page reads its
  // target, so that no two pages head for one slot.
  for (const auto& item : scrollViewItems_)
    if (item) item->FinishMove();
  for (const auto& item : scrollViewItems_)
    if (item) item->StartMove(direction);
}

void RingScrollView::EndTurn() {
  isSliding_ = false;
  ReportCenter(true);
}

float RingScrollView::PlayTime() {
  return HeldListSetting(playTimeHeld_, playTime, kMostPlayTime, 0.3f, "RingScrollView", gameObject()->name(),
                         "playTime");
}

void RingScrollView::Update() {
  if (!isSliding_) return;
  slideElapsed_ += engine::Time::unscaledDeltaTime();
  // A length of no number would never be passed, and the turn never end.
  if (slideElapsed_ > PlayTime()) EndTurn();
}

// ---- gestures ------------------------------------------------------------------------

void RingScrollView::AddTapRecognizer() {
  if (tapRecognizer_) return;
  tapRecognizer_ = std::make_shared<gestures::GkTapRecognizer>(tapMaxDuration, tapMaxMoveCm);
  const engine::Ref<RingScrollView> self(this);
  tapRecognizer_->gestureRecognizedEvent.Add(this, [self](gestures::GkTapRecognizer& r) {
    if (self) self->OnTap(r);
  });
  gestures::GestureKit::addGestureRecognizer(tapRecognizer_);
}

void RingScrollView::AddPanRecognizer() {
  if (panRecognizer_) return;
  panRecognizer_ = std::make_shared<gestures::GkPanRecognizer>(0.5f);
  const engine::Ref<RingScrollView> self(this);
  panRecognizer_->gestureRecognizedEvent.Add(this, [self](gestures::GkPanRecognizer& r) {
    if (self) self->OnPanRecognized(r);
  });
  panRecognizer_->gestureCompleteEvent.Add(this, [self](gestures::GkPanRecognizer& r) {
    if (self) self->OnPanComplete(r);
  });
  panRecognizer_->set_minDistanceToPanCm(dragOffset);
  gestures::GestureKit::addGestureRecognizer(panRecognizer_);
}

void RingScrollView::RemoveTapRecognizer() {
  if (!tapRecognizer_) return;
  gestures::GestureKit::removeGestureRecognizer(tapRecognizer_);
  tapRecognizer_.reset();
}

void RingScrollView::RemovePanRecognizer() {
  if (!panRecognizer_) return;
  gestures::GestureKit::removeGestureRecognizer(panRecognizer_);
  panRecognizer_.reset();
}

void RingScrollView::OnPanRecognized(gestures::GkPanRecognizer&) { isPanning_ = true; }

void RingScrollView::OnPanComplete(gestures::GkPanRecognizer& pan) {
  isPanning_ = false;
  if (pan.isOnUI) return;
  StartSliding(pan.endPoint().x - pan.startPoint().x > 0.0f ? SlideType::Right : SlideType::Left);
}

void RingScrollView::OnTap(gestures::GkTapRecognizer& tap) {
  if (script::DelayLuaFun::IsInCountDown()) return;
  // An ignored tap leaves the shared debounce window alone.
  if (tap.isOnUI || isPanning_) return;
  script::DelayLuaFun::SetNow();
  const engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  const engine::Vector2 at = tap.touchLocation();
  const std::vector<engine::RaycastHit> hits =
      engine::Physics::RaycastAll(cam->ScreenPointToRay(engine::Vector3(at, 0.0f)), 1000.0f);
  if (hits.empty()) return;
  engine::GameObject* front = GetCenterObj();
  if (!front) return;
  // The nearest hit must be the front page itself (or a part of it).
  engine::Transform* hit = hits.front().transform();
  if (hit && hit->IsChildOf(front->transform()) && ClickFunc.IsAlive()) ClickFunc.Invoke(front);
}

void RingScrollView::SetPageGrayState(const std::string& pageName, bool gray) {
  for (int c = 0; c < transform()->childCount(); ++c) {
    engine::GameObject* child = transform()->GetChild(c)->gameObject();
    if (child->name() != pageName) continue;
    if (engine::Renderer* r = child->GetComponent<engine::Renderer>()) {
      if (auto m = r->sharedMaterial()) m->SetFloat("_Gray", gray ? 1.0f : 0.0f);
    }
    return;
  }
}

void RingScrollView::SetCollidersEnabled(bool enabled) {
  for (const auto& item : scrollViewItems_) {
    if (!item) continue;
    if (engine::Collider* c = item->gameObject()->GetComponent<engine::Collider>()) c->SetEnabled(enabled);
  }
}

void RingScrollView::OnEnable() {
  isPanning_ = false;
  AddTapRecognizer();
  AddPanRecognizer();
}

void RingScrollView::OnDisable() {
  isPanning_ = false;
  RemoveTapRecognizer();
  RemovePanRecognizer();
  // A turn under way ends now, its pages on their slots.
  if (isSliding_) {
    for (const auto& item : scrollViewItems_)
      if (item) item->FinishMove();
    EndTurn();
  }
}

void RingScrollView::OnDestroy() {
  canSlide_ = false;
  scrollViewItems_.clear();
  CenterFunc.Release();
  ClickFunc.Release();
}

}  // namespace ui
