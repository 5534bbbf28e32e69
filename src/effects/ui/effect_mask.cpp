#include "effects/ui/effect_mask.h"

#include "engine/animation/animation.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphics.h"

namespace effects {

void EffectMask::OnEnable() { Unapply(); }

void EffectMask::Unapply() {
  applied_ = false;
  scaledObjects_.clear();
  maskHolder_ = {};
  parent_ = {};
}

void EffectMask::Update() {
  if (applied_ && MovedAway()) {
    // Masked again where it now is, as a fresh enabling would.
    RestoreScales();
    Unapply();
  }
  if (!applied_) {
    Apply();
    return;
  }
  FollowMask();
}

// The element hangs elsewhere than at the application: under another parent,
// or no longer under the mask's object (an object above it moved).
bool EffectMask::MovedAway() const {
  engine::Transform* parent = transform()->parent();
  if ((parent ? parent->gameObject() : nullptr) != parent_.get()) return true;
  engine::GameObject* holder = maskHolder_.get();
  if (!holder) return false;
  for (engine::Transform* t = parent; t; t = t->parent())
    if (t->gameObject() == holder) return false;
  return true;
}

// The mask's rectangle in the root canvas's space.
engine::Rect EffectMask::ClipOf(engine::GameObject* maskHolder) {
  engine::RectTransform* mrt = maskHolder->rectTransform();
  if (!mrt) return {};
  engine::Canvas* canvas = engine::Canvas::NearestTo(maskHolder);
  engine::Transform* root = canvas ? canvas->rootCanvas()->transform() : nullptr;
  const engine::Rect r = mrt->rect();
  const engine::Matrix4x4 toRoot =
      (root ? root->worldToLocalMatrix() : engine::Matrix4x4(1.0f)) * mrt->localToWorldMatrix();
  const engine::Vector4 a = toRoot * engine::Vector4(r.xMin(), r.yMin(), 0.0f, 1.0f);
  const engine::Vector4 b = toRoot * engine::Vector4(r.xMax(), r.yMax(), 0.0f, 1.0f);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void EffectMask::ClipGraphics() {
  for (engine::Graphic* g : gameObject()->GetComponentsInChildren<engine::Graphic>(true))
    g->SetClipRect(clip_, clipping_);
}

// Once applied, the graphics below keep to the mask as the mask itself
// keeps UI graphics: clipped where it stands now, and not at all once it
// is disabled or removed. The rectangle is written again only when it
// changed.
void EffectMask::FollowMask() {
  if (!maskHolder_.raw()) return;  // no mask above at the application
  engine::GameObject* holder = maskHolder_.get();
  auto* mask = holder ? holder->GetComponent<engine::RectMask2D>() : nullptr;
  const bool on = mask && mask->enabled();
  const engine::Rect clip = on ? ClipOf(holder) : engine::Rect{};
  if (on == clipping_ && clip.x == clip_.x && clip.y == clip_.y && clip.width == clip_.width &&
      clip.height == clip_.height)
    return;
  clipping_ = on;
  clip_ = clip;
  ClipGraphics();
}

void EffectMask::Apply() {
  engine::Transform* parent = transform()->parent();
  if (!parent) return;
  engine::RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  const float width = rt->rect().width;
  // A zero width would scale the particles to nothing, past undoing.
  if (!(width > 0.0f)) return;
  iconScale_ = width / kReferenceWidth;
  engine::GameObject* maskHolder = nullptr;
  engine::Animator* animator = nullptr;
  for (engine::Transform* t = parent; t; t = t->parent()) {
    engine::GameObject* go = t->gameObject();
    if (!maskHolder && go->GetComponent<engine::RectMask2D>()) maskHolder = go;
    if (!animator) animator = go->GetComponent<engine::Animator>();
  }
  engine::GameObject* canvasObject = engine::GameObject::Find("UICanvas");
  if (!canvasObject || !canvasObject->GetComponent<engine::Canvas>()) return;
  if (!canvasObject->transform()->Find("UICamera")) return;
  if (animator && animator->enabled() && animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1.0f) return;
  applied_ = true;
  const bool masked = maskHolder != nullptr;
  std::vector<engine::GameObject*> handled;
  for (engine::ParticleSystem* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
    engine::GameObject* go = ps->gameObject();
    if (auto* r = go->GetComponent<engine::Renderer>()) {
      if (auto m = r->material()) {
        m->SetFloat("_StencilComp", masked ? 4.0f : 8.0f);
        m->SetFloat("_Stencil", masked ? 2.0f : 0.0f);
      }
    }
    bool seen = false;
    for (engine::GameObject* h : handled) seen = seen || h == go;
    if (seen) continue;
    handled.push_back(go);
    if (maskMode == MaskMode::ICON) {
      go->transform()->SetLocalScale(go->transform()->localScale() * iconScale_);
      scaledObjects_.emplace_back(go);
    }
  }
  maskHolder_ = engine::Ref<engine::GameObject>(maskHolder);
  parent_ = engine::Ref<engine::GameObject>(parent->gameObject());
  clipping_ = masked;
  clip_ = masked ? ClipOf(maskHolder) : engine::Rect{};
  ClipGraphics();
  if (masked) {
    auto* image = maskHolder->GetComponent<engine::Image>();
    if (!image) {
      image = maskHolder->AddComponent<engine::Image>();
      image->raycastTarget = false;
    }
    image->set_material(engine::Resources::Load<engine::Material>("Material/UI_PSMask"));
  }
}

void EffectMask::OnDisable() { RestoreScales(); }

void EffectMask::RestoreScales() {
  if (maskMode == MaskMode::OTHER || !(iconScale_ > 0.0f)) return;
  for (const auto& ref : scaledObjects_)
    if (engine::GameObject* go = ref.get()) go->transform()->SetLocalScale(go->transform()->localScale() / iconScale_);
}

}  // namespace effects
