/*
 * Places a panel beside a target by trying candidate positions in order and taking the first that
 * needs no correction along its tested axis. AdaptScreen measures the screen, then AdaptTo takes
 * the bounds of target and panel in the canvas scaler's space, lays a point of one on a point of
 * the other and asks GetClampOffset how far the result sticks out. The cached rectangle and root
 * are shared state: ScreenRect fills both, and a screen change clears only the rectangle.
 */
#include "ui/transitions/ui_screen_adapter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"

namespace ui {

using engine::Bounds;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

UIScreenAdapter::~UIScreenAdapter() {
  // The id stays 0 until ScreenRect has measured once, so an adapter that was never used has
  // nothing to remove.
  if (screenListener_) engine::Screen::RemoveChangeListener(screenListener_);
}

void UIScreenAdapter::AdaptScreen(engine::GameObject* target) {
  if (!target) throw std::invalid_argument("UIScreenAdapter.AdaptScreen: no target");
  const engine::Transform* t = target->transform();
  // This must come before AdaptTo, since the first measurement is also what sets root_.
  const Rect screen = ScreenRect();
  AdaptTo(t, screen);
}

Rect UIScreenAdapter::ScreenRect() {
  // An all-zero rectangle marks "not measured"; the listener below writes it back to force a new
  // measurement.
  if (screenRect_.x == 0.0f && screenRect_.y == 0.0f && screenRect_.width == 0.0f && screenRect_.height == 0.0f) {
    const engine::CanvasScaler* scaler = gameObject()->GetComponentInParent<engine::CanvasScaler>();
    if (!scaler) throw std::runtime_error("UIScreenAdapter: no CanvasScaler on " + name() + " or above it");
    root_ = engine::Ref<engine::Transform>(scaler->transform());
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const float x0 = static_cast<float>(-(w / 2)), y0 = static_cast<float>(-(h / 2));
    // Only a match value of exactly 1 scales by height; any other, 0.5 included, scales by width.
    // A 1920x1080 screen with a 1280x720 reference and match 1 gives about (-640, -360, 1280,
    // 720).
    const float s = scaler->matchWidthOrHeight == 1.0f ? scaler->referenceResolution.y / static_cast<float>(h)
                                                       : scaler->referenceResolution.x / static_cast<float>(w);
    screenRect_ = Rect{s * x0, s * y0, s * static_cast<float>(w), s * static_cast<float>(h)};
    // The rectangle is the screen's: a new size or a turn of the device
    // makes the next placement measure it again.
    if (!screenListener_) {
      // The listener holds a Ref instead of a bare this, so it can check that the adapter still
      // exists before writing to it.
      engine::Ref<UIScreenAdapter> self(this);
      screenListener_ = engine::Screen::AddChangeListener([self] {
        if (UIScreenAdapter* a = self.get()) a->screenRect_ = Rect{0.0f, 0.0f, 0.0f, 0.0f};
      });
    }
  }
  return screenRect_;
}

const std::vector<std::shared_ptr<UIScreenAdapter::AnchorData>>& UIScreenAdapter::AnchorList() {
  if (anchorList_.empty()) {
    using A = UIAnchorType;
    // Comparing with exactly 0 works because GetClampOffset leaves a component at 0 unless the box
    // crosses an edge on that axis.
    const VecAdapter h = [this](const Vector2& d) { return IsHorizontalFit(d); };
    const VecAdapter v = [this](const Vector2& d) { return IsVerticalFit(d); };
    const auto add = [this](A cur, std::vector<A> refer, VecAdapter test) {
      anchorList_.push_back(std::make_shared<AnchorData>(cur, std::move(refer), std::move(test)));
    };
    // The first value is the target's point, the list the panel's points to lay on it. Side
    // entries test x alone, so a vertical overflow is shifted away, not rejected.
    add(A::TopRight, {A::TopLeft, A::Left, A::BottomLeft}, h);
    add(A::Right, {A::TopLeft, A::Left, A::BottomLeft}, h);
    add(A::BottomRight, {A::TopLeft, A::Left, A::BottomLeft}, h);
    add(A::TopLeft, {A::TopRight, A::Right, A::BottomRight}, h);
    add(A::Left, {A::TopRight, A::Right, A::BottomRight}, h);
    add(A::BottomLeft, {A::TopRight, A::Right, A::BottomRight}, h);
    add(A::Top, {A::Bottom, A::BottomLeft, A::BottomRight}, v);
    add(A::Bottom, {A::Top, A::TopLeft, A::TopRight}, v);
  }
  return anchorList_;
}

Vector2 UIScreenAdapter::GetAnchorToCenter(const Bounds& box, UIAnchorType type) {
  const Vector3& e = box.extents;
  switch (type) {
    case UIAnchorType::Bottom: return {0.0f, e.y};
    case UIAnchorType::BottomLeft: return {e.x, e.y};
    case UIAnchorType::BottomRight: return {-e.x, e.y};
    case UIAnchorType::Left: return {e.x, 0.0f};
    case UIAnchorType::Right: return {-e.x, 0.0f};
    case UIAnchorType::Top: return {0.0f, -e.y};
    case UIAnchorType::TopLeft: return {e.x, -e.y};
    case UIAnchorType::TopRight: return {-e.x, -e.y};
  }
  return {0.0f, 0.0f};
}

Vector2 UIScreenAdapter::GetClampOffset(const Rect& r, const Bounds& b) {
  if (r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f) return {0.0f, 0.0f};
  float dx = 0.0f, dy = 0.0f;
  const float left = b.center.x - b.extents.x, right = b.center.x + b.extents.x;
  // The left edge is tested first, so a box wider than the screen is aligned left if it crosses
  // both edges.
  if (left < r.x)
    dx = std::fabs(left - r.x);
  else if (right > r.width * 0.5f)
    dx = -std::fabs(right + r.width * -0.5f);
  const float bottom = b.center.y - b.extents.y, top = b.center.y + b.extents.y;
  if (bottom < r.y)
    dy = std::fabs(bottom - r.y);
  else if (top > r.height * 0.5f)
    dy = -std::fabs(top + r.height * -0.5f);
  return {dx, dy};
}

Bounds UIScreenAdapter::RelativeBounds(const engine::Transform* relativeTo, const engine::Transform* child) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Inverted infinities let the first corner set both limits.
  Vector3 lo(inf), hi(-inf);
  bool any = false;
  for (engine::RectTransform* rt : child->gameObject()->GetComponentsInChildren<engine::RectTransform>(true)) {
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    for (const Vector3& c : corners) {
      const Vector3 p = relativeTo->InverseTransformPoint(c);
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    any = true;
  }
  Bounds out;
  // Without this guard, an object with no rectangles would get infinite bounds.
  if (any) out.SetMinMax(lo, hi);
  return out;
}

void UIScreenAdapter::AdaptTo(const engine::Transform* target, const Rect& screen) {
  engine::Transform* root = root_.get();
  if (!root) {
    engine::Debug::LogError("root is null");
    return;
  }
  const Bounds T = RelativeBounds(root, target);
  const Bounds S = RelativeBounds(root, transform());
  for (const auto& entry : AnchorList()) {
    // For a target centred at (0, -300) with extents 50, TopRight gives a = (50, -250).
    const Vector2 a = Vector2(T.center.x, T.center.y) - GetAnchorToCenter(T, entry->curType);
    for (UIAnchorType r : entry->referArray) {
      // With panel extents (100, 80), TopLeft gives the centre p = (150, -330).
      const Vector2 p = a + GetAnchorToCenter(S, r);
      Bounds b = S;
      b.center = Vector3(p.x, p.y, 0.0f);
      const Vector2 d = GetClampOffset(screen, b);
      if (!entry->adapter(d)) continue;
      auto* rect = dynamic_cast<engine::RectTransform*>(transform());
      if (!rect) throw std::runtime_error("UIScreenAdapter: " + name() + " has no RectTransform");
      // The tested component of d is 0 here, so only the other axis moves: on the 1280x720 screen
      // the bottom at -410 gives d.y = 50 and a final y of -280.
      rect->SetAnchoredPosition(Vector2(p.x + d.x, p.y + d.y));
      return;
    }
  }
}

}  // namespace ui
