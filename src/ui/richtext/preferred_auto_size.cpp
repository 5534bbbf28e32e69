/*
 * Adds up the sizes of the images and texts below the object and sets its rect from the sum.
 * Collect fills the lists from Awake and ForceUpdate, and UpdateSize only reads them, so an
 * element added later is not measured until ForceUpdate.
 */
#include "ui/richtext/preferred_auto_size.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "ui/tween/tween.h"

namespace ui {

void PreferredAutoSize::Collect() {
  selfRect_ = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  if (FindImage) {
    images_.clear();
    for (engine::Image* i : gameObject()->GetComponentsInChildren<engine::Image>()) images_.emplace_back(i);
  }
  if (FindText) {
    texts_.clear();
    for (engine::Text* t : gameObject()->GetComponentsInChildren<engine::Text>()) texts_.emplace_back(t);
  }
  collected_ = true;
}

void PreferredAutoSize::Awake() { Collect(); }

void PreferredAutoSize::OnEnable() {
  if (!collected_) Collect();
  UpdateSize();
  if (!DelayUpdate) return;
  // The delayed call may come after the component is gone; the Ref then tests false.
  const engine::Ref<PreferredAutoSize> self(this);
  Tweens::DelayedCall(
      0.0f,
      [self] {
        if (self) self->UpdateSize();
      },
      true);
}

void PreferredAutoSize::ForceUpdate() {
  Collect();
  // Called directly, so with DelayUpdate this queues a second pass as well.
  OnEnable();
}

void PreferredAutoSize::Update() {
  if (NeedUpdate) UpdateSize();
}

void PreferredAutoSize::UpdateSize() {
  engine::RectTransform* rt = selfRect_.get();
  if (!rt) return;
  engine::Vector2 sum(0.0f);
  for (const auto& ref : images_) {
    engine::Image* i = ref.get();
    // A destroyed or hidden element counts nothing, nor one on this object.
    if (!i || !i->isActiveAndEnabled() || i->gameObject() == gameObject()) continue;
    // Both axes add up: 30x20 and 50x10 give 80x30, not a bounding box.
    if (const engine::RectTransform* r = i->rectTransform()) sum += r->sizeDelta();
  }
  for (const auto& ref : texts_) {
    engine::Text* t = ref.get();
    if (!t || !t->isActiveAndEnabled() || t->gameObject() == gameObject()) continue;
    sum += engine::Vector2(t->preferredWidth(), t->preferredHeight());
  }
  if (!FindImage && !FindText && rt->childCount() > 0)
    if (auto* first = dynamic_cast<engine::RectTransform*>(rt->GetChild(0))) sum = first->sizeDelta();
  // With a sum of 80, DefaultSize 100 and Offset 10, the width is 90 with ApplyWidth and 110
  // without.
  const float w = (ApplyWidth ? sum.x : DefaultSize.x) + Offset.x;
  const float h = (ApplyHeight ? sum.y : DefaultSize.y) + Offset.y;
  rt->SetSizeDelta(engine::Vector2(w, h));
}

}  // namespace ui
