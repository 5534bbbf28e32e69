#include "ui/scroll/scroll_view_item.h"

#include "engine/objects/transform.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace ui {

namespace {
engine::Renderer* RendererOf(engine::GameObject* go) { return go ? go->GetComponent<engine::Renderer>() : nullptr; }
}  // namespace

ScrollViewItem::State ScrollViewItem::PoseOf(engine::GameObject* page) {
  State s;
  if (!page) return s;
  s.position = page->transform()->position();
  s.rotation = page->transform()->rotation();
  if (engine::Renderer* r = RendererOf(page)) {
    if (auto m = r->material()) s.color = m->GetColor(kColorKey);
  }
  return s;
}

void ScrollViewItem::SetPose(engine::GameObject* page, const State& pose) {
  if (!page) return;
  page->transform()->SetPositionAndRotation(pose.position, pose.rotation);
  if (engine::Renderer* r = RendererOf(page)) {
    if (auto m = r->material()) m->SetColor(kColorKey, pose.color);
  }
}

void ScrollViewItem::FinishMove() {
  if (!isMoving_) return;
  for (TweenPtr* t : {&position_, &rotation_, &color_}) {
    if (*t) (*t)->Kill(false);
    t->reset();
  }
  SetPose(gameObject(), targetState_);
  isMoving_ = false;
}

void ScrollViewItem::StartMove(SlideType direction) {
  if (direction == SlideType::Right) moveTarget_ = neighbor.right;
  else if (direction == SlideType::Left) moveTarget_ = neighbor.left;
  else return;  // the carousel turns only sideways
  engine::GameObject* target = moveTarget_.get();
  if (!target) return;
  // A glide under way ends on its slot first. The target's pose is read as
  // it stands: the carousel ends every glide before it asks the pages in
  // turn, and no glide advances before the next frame.
  FinishMove();
  const State to = PoseOf(target);
  targetState_ = to;
  isMoving_ = true;
  engine::Transform* t = transform();
  // The glides keep the carousel's clock, the unscaled one, by which it
  // times the turn and tells its end: on the game's time scale a turn told
  // as ended would find its pages part way (or not yet moved, the game held
  // at a scale of 0), and name the page that stood in front before it.
  position_ = Tweens::DOMove(t, to.position, 0.3f);
  position_->SetEase(Ease::Linear);
  position_->SetUpdate(true);
  rotation_ = Tweens::DORotateQuaternion(t, to.rotation, 0.3f);
  rotation_->SetEase(Ease::Linear);
  rotation_->SetUpdate(true);
  // The colour of this page's own material copy, along with the glide.
  engine::Renderer* r = RendererOf(gameObject());
  std::shared_ptr<engine::Material> material = r ? r->material() : nullptr;
  if (!material) material = std::make_shared<engine::Material>();
  color_ = Tweens::DOColor(material, to.color, 0.3f, kColorKey);
  color_->SetEase(Ease::Linear);
  color_->SetUpdate(true);
  const engine::Ref<ScrollViewItem> me(this);
  color_->OnComplete([me] {
    if (me) me->isMoving_ = false;
  });
}

void ScrollViewItem::OnDestroy() {
  for (TweenPtr* t : {&position_, &rotation_, &color_}) {
    if (*t) (*t)->Kill(false);
    t->reset();
  }
}

}  // namespace ui
