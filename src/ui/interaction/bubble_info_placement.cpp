// BubbleInfo's placement each frame: the anchor (its own object, a given
// transform or the head mark), the view test, the canvas's camera, and the
// UI object's place, turn and scale.
#include <cmath>

#include <glm/glm.hpp>

#include "engine/render/camera.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/bubble_info_shared.h"

namespace ui {

using namespace bubble_detail;

engine::Transform* BubbleInfo::anchor() const {
  engine::Transform* a = AnchorTrans.get();
  return a ? a : transform();
}

void BubbleInfo::SetCustomTrans(engine::Transform* t) {
  AnchorTrans = engine::Ref<engine::Transform>(t);
  headMarkAnchor_ = false;
  headMarkRechecked_ = false;
}

void BubbleInfo::SetTransToHeadMarkPos(bool on) {
  headMarkRechecked_ = false;
  if (on) {
    HeadMarkPending = true;
    return;
  }
  HeadMarkPending = false;
  AnchorTrans.reset();
  headMarkAnchor_ = false;
}

void BubbleInfo::Set3DUIShowState(bool show) {
  ShowState = show;
  if (GameObject* go = ui_.get()) go->SetActive(show);
}

void BubbleInfo::ResolveHeadMark() {
  // The head mark followed goes with its model: a doll that puts on another
  // model, or lets its model go, destroys it or gives it back to its pool,
  // where it hangs unseen (or over whoever takes that model next). A mark
  // gone or unseen is let go and looked for once more: the new model's
  // mark, or the same one when only the model is hidden.
  if (headMarkAnchor_ && !HeadMarkPending) {
    engine::Transform* mark = AnchorTrans.get();
    if (mark && mark->gameObject()->activeInHierarchy()) {
      headMarkRechecked_ = false;
    } else if (!headMarkRechecked_) {
      headMarkRechecked_ = true;
      AnchorTrans.reset();
      HeadMarkPending = true;
    }
  }
  if (!HeadMarkPending) return;
  // A character whose model is still on its way has no head mark yet: the
  // request waits for the model rather than settling on the object itself.
  if (hooks().headMarkComing && hooks().headMarkComing(gameObject())) return;
  HeadMarkPending = false;
  engine::Transform* node = hooks().headMark ? hooks().headMark(gameObject()) : nullptr;
  if (node) {
    AnchorTrans = engine::Ref<engine::Transform>(node);
    headMarkAnchor_ = true;
  } else if (headMarkRechecked_) {
    // The character has no model now: the bubble stands on the character.
    headMarkAnchor_ = false;
  }
}

void BubbleInfo::CheckMainCameraCanView() {
  if (CheckCameraCanViewLength <= 0.0f) {
    CanViewByCamera = true;
    return;
  }
  engine::Camera* cam = hooks().currentCamera ? hooks().currentCamera() : nullptr;
  if (!cam) cam = engine::Camera::main();
  if (!cam) return;
  // The bubble is tested where it is drawn: at its anchor (a head mark
  // included), raised by the offset.
  const engine::Vector3 p = anchor()->position() + UIOffset;
  const engine::Transform* ct = cam->transform();
  const engine::Vector3 r = ct->right();
  const engine::Vector3 l = cam->WorldToViewportPoint(p - r * CheckCameraCanViewBound);
  const engine::Vector3 rr = cam->WorldToViewportPoint(p + r * CheckCameraCanViewBound);
  const engine::Vector3 toP = p - ct->position();
  const float len = glm::length(toP);
  CanViewByCamera = false;
  if (!(len > 0.0f)) return;
  if (glm::dot(ct->forward(), toP / len) <= 0.0f) return;
  const auto inside = [](const engine::Vector3& v) { return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f; };
  if (!inside(l) && !inside(rr)) return;
  if (len > CheckCameraCanViewLength) return;
  CanViewByCamera = true;
}

void BubbleInfo::Place3DUI() {
  GameObject* go = ui_.get();
  if (!go) return;
  engine::Camera* cam = hooks().currentCamera ? hooks().currentCamera() : nullptr;
  if (!cam || !engine::Camera::main()) return;
  ResolveHeadMark();
  engine::Transform* at = anchor();
  CheckMainCameraCanView();
  engine::Transform* t = go->transform();
  const bool seen = ShowState && CanViewByCamera;
  if (seen && !go->activeInHierarchy()) {
    if (S().canvasShow)
      if (GameObject* c = S().canvasObj.get()) c->SetActive(true);
    go->SetActive(true);
  } else if (!seen && go->activeInHierarchy()) {
    go->SetActive(false);
  }
  if (engine::Canvas* canvas = S().canvas.get(); canvas && S().canvasObj) {
    engine::Camera* held = canvas->worldCamera();
    if (!held || !held->gameObject()->activeSelf()) canvas->set_worldCamera(cam);
  }
  t->SetPosition(at->position() + UIOffset);
  if (!RotateSameCamera) {
    t->SetLocalScale(UIScale);
    t->SetLocalEulerAngles(at->localEulerAngles() + UIRotation);
    return;
  }
  const engine::Transform* ct = cam->transform();
  t->SetRotation(ct->rotation());
  if (!IsAutoSize) {
    t->SetLocalScale(UIScale);
    return;
  }
  const engine::Vector3 n = glm::normalize(ct->forward());
  const float d = std::fabs(glm::dot(n, t->position() - ct->position()));
  t->SetLocalScale(UIScale * (d * AutoSizeFactor));
}

}  // namespace ui
